/*
 * Implements a copy-on-write byte string whose object is a single pointer to text inside a counted
 * heap block. Copies and assignments either take another reference through ShareFrom or fill a
 * fresh block from NewBlock, and ReleaseHeader gives references back. Before bytes change, count
 * and capacity decide the path: an own block that is large enough is written in place, otherwise a
 * new block is built and the old reference dropped. The resource module and loader are
 * process-wide state read without a lock, so they have to be set before strings load resources.
 */
#include "engine/foundation/ref_string.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/memory.h"
#include "engine/foundation/text_format.h"
#include "platform/base/interlocked.h"
#include "platform/base/string_resources.h"

namespace {

// Laid out like a heap block, header then text, so HeaderOf and Length work on the shared empty
// string without a special case.
struct EmptyBlock {
  CRefStringHeader header;
  char text[4];
};
static_assert(offsetof(EmptyBlock, text) == sizeof(CRefStringHeader));

// Capacity 0 steers writers away from this block, since a request for even 1 byte exceeds it;
// ReleaseHeader recognises it by address.
alignas(16) EmptyBlock g_empty = {{-1, 0, 0}, {0, 0, 0, 0}};

win::HANDLE g_resource_module = nullptr;

int LoadFromStringTable(std::uint32_t id, char* buffer, int size) {
  return win::LoadString(g_resource_module, id, buffer, size);
}

// Never null, because SetResourceLoader turns null back into the default, so LoadResourceText
// calls it without a test.
CRefString::ResourceLoader g_resource_loader = LoadFromStringTable;

// What a block needs beyond its text: 12 header bytes and the NUL make 13, so a text of 5 bytes
// takes 18.
constexpr std::int64_t kHeaderAndTerminator = static_cast<std::int64_t>(sizeof(CRefStringHeader)) + 1;
// The longest text (its block size also fits the header's 32-bit fields).
constexpr std::int64_t kMaxLength = static_cast<std::int64_t>(MAX_TEXT_LENGTH);

char* TextOf(CRefStringHeader* header) { return reinterpret_cast<char*>(header) + sizeof(CRefStringHeader); }

// A new block with capacity and length n (n > 0) and its terminator; the text bytes are unset.
char* NewBlock(std::int64_t n) {
  // The check is made in 64 bits, which covers callers that add two lengths, and has to precede
  // the casts to 32-bit fields below.
  if (n <= 0 || n > kMaxLength) throw std::bad_alloc();
  CRefStringHeader* header = nullptr;
  if (!AllocMemory(static_cast<std::size_t>(n + kHeaderAndTerminator), &header)) throw std::bad_alloc();
  header->refs = 1;
  // Length starts at the full capacity; WritableBuffer, which may ask for more than the text
  // needs, lowers it afterwards.
  header->length = static_cast<std::int32_t>(n);
  header->capacity = static_cast<std::int32_t>(n);
  char* text = TextOf(header);
  text[n] = '\0';
  return text;
}

}  // namespace

// ---- buffer handling ------------------------------------------------------------------------

CRefStringHeader* CRefString::HeaderOf(const char* text) {
  return reinterpret_cast<CRefStringHeader*>(const_cast<char*>(text) - sizeof(CRefStringHeader));
}

CRefStringHeader* CRefString::Header() const { return HeaderOf(m_text); }

// Tests the address, not the length: a string can also have length 0 in a block of its own, for
// instance after AssignBytes with n = 0, and such a block must still be released.
bool CRefString::IsSharedEmpty() const { return m_text == g_empty.text; }

// The acquire load keeps later reads and writes of the text from moving ahead of the count check
// on which writing in place depends.
std::int32_t CRefString::Refs() const {
  return std::atomic_ref<std::int32_t>(Header()->refs).load(std::memory_order_acquire);
}

void CRefString::InitEmpty() { m_text = g_empty.text; }

void CRefString::AllocBuffer(std::int32_t n) {
  if (n <= 0) {
    InitEmpty();
    return;
  }
  m_text = NewBlock(n);
}

void CRefString::FreeHeader(CRefStringHeader* header) { FreeMemory(&header); }

void CRefString::ReleaseHeader(CRefStringHeader* header) {
  if (header == &g_empty.header) return;
  // Decrement and test use one atomic result, so of two threads dropping the last two references
  // just one sees 0 and frees. A private block with a negative count is freed by its first
  // release.
  if (win::InterlockedDecrement(&header->refs) <= 0) FreeHeader(header);
}

void CRefString::Release() {
  ReleaseHeader(Header());
  InitEmpty();
}

void CRefString::ShareFrom(const CRefString& other) {
  if (other.Refs() < 0) {
    // Never shared: a private copy (for the shared empty string, the shared empty string).
    std::int32_t n = other.Length();
    AllocBuffer(n);
    if (n > 0) std::memcpy(m_text, other.m_text, static_cast<std::size_t>(n));
    return;
  }
  win::InterlockedIncrement(&other.Header()->refs);
  m_text = other.m_text;
}

void CRefString::Unshare() {
  if (Refs() < 2) return;
  CRefStringHeader* old = Header();
  std::int32_t n = old->length;
  if (n > 0) {
    // The copy is exactly as long as the text, so spare capacity is lost here. If NewBlock throws,
    // the string still owns its old block.
    char* text = NewBlock(n);
    std::memcpy(text, m_text, static_cast<std::size_t>(n));
    m_text = text;
  } else {
    InitEmpty();
  }
  // Comes after the copy: other threads may have dropped their references meanwhile, which makes
  // this the release that frees the old bytes.
  ReleaseHeader(old);
}

void CRefString::PrepareWrite(std::int32_t n) {
  if (n < 0) n = 0;
  if (Refs() > 1 || Header()->capacity < n) {
    // Releasing first leaves a valid empty string if the allocation throws. A new block has length
    // n, whereas a block that is kept retains its old length.
    Release();
    AllocBuffer(n);
  }
}

char* CRefString::WritableBuffer(std::int32_t n) {
  if (n < 0) n = 0;
  CRefStringHeader* old = Header();
  if (!IsSharedEmpty() && Refs() <= 1 && old->capacity >= n) return m_text;
  // The shared empty text is never written, so even a request for 0 bytes gets a buffer.
  std::int32_t length = old->length;
  // Never below the current length, so the text survives a smaller request: with length 3, n = 10
  // gives capacity 10 and n = 2 gives capacity 3.
  std::int32_t capacity = n > length ? n : length;
  if (capacity == 0) capacity = 1;
  char* text = NewBlock(capacity);
  std::memcpy(text, m_text, static_cast<std::size_t>(length) + 1);
  // NewBlock set the length to the capacity; the real one is put back so that Length stays right
  // until CommitBuffer.
  HeaderOf(text)->length = length;
  m_text = text;
  ReleaseHeader(old);
  return m_text;
}

void CRefString::CommitBuffer(std::int32_t n) {
  Unshare();
  if (IsSharedEmpty()) return;
  CRefStringHeader* header = Header();
  std::size_t capacity = static_cast<std::size_t>(header->capacity);
  // Both branches keep n within the capacity, so the NUL lands at most on the extra byte NewBlock
  // reserved: capacity 10 and n = 12 give length 10.
  if (n < 0) {
    n = static_cast<std::int32_t>(strnlen(m_text, capacity));
  } else if (static_cast<std::size_t>(n) > capacity) {
    n = static_cast<std::int32_t>(capacity);
  }
  header->length = n;
  m_text[n] = '\0';
}

void CRefString::CopySliceTo(CRefString& dest, std::int32_t count, std::int32_t start, std::int32_t extra) const {
  // The pointer in dest is overwritten without a release, so dest must not hold a counted block on
  // entry.
  std::int64_t total = static_cast<std::int64_t>(count) + extra;
  if (total <= 0) {
    dest.InitEmpty();
    return;
  }
  char* text = NewBlock(total);
  if (count > 0) std::memcpy(text, m_text + start, static_cast<std::size_t>(count));
  dest.m_text = text;
}

void CRefString::SetConcat(std::int64_t count1, const char* bytes1, std::int64_t count2, const char* bytes2) {
  std::int64_t total = count1 + count2;
  // An empty result leaves m_text alone and nothing is ever released here, so m_text must already
  // be the shared empty text, as it is in the constructors and in a fresh result.
  if (total <= 0) return;
  char* text = NewBlock(total);
  if (count1 > 0) std::memcpy(text, bytes1, static_cast<std::size_t>(count1));
  if (count2 > 0) std::memcpy(text + count1, bytes2, static_cast<std::size_t>(count2));
  m_text = text;
}

// ---- construction ---------------------------------------------------------------------------

CRefString::CRefString() noexcept : m_text(g_empty.text) {}

CRefString::CRefString(const CRefString& other) : m_text(g_empty.text) { ShareFrom(other); }

// The reference moves without touching the count; other then points at the empty text, so its
// destructor frees nothing.
CRefString::CRefString(CRefString&& other) noexcept : m_text(other.m_text) { other.InitEmpty(); }

CRefString::CRefString(const char* text) : m_text(g_empty.text) {
  if (text == nullptr) return;
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(text);
  if (value < 0x10000) {
    LoadFromResource(static_cast<std::uint32_t>(value));
    return;
  }
  SetConcat(static_cast<std::int64_t>(std::strlen(text)), text, 0, nullptr);
}

CRefString::CRefString(const char* bytes, std::int32_t count) : m_text(g_empty.text) {
  if (bytes != nullptr && count > 0) SetConcat(count, bytes, 0, nullptr);
}

CRefString::~CRefString() { ReleaseHeader(Header()); }

CRefString CRefString::FromBytes(const unsigned char* text) {
  CRefString result;
  if (text != nullptr) {
    const char* chars = reinterpret_cast<const char*>(text);
    result.SetConcat(static_cast<std::int64_t>(std::strlen(chars)), chars, 0, nullptr);
  }
  return result;
}

CRefString CRefString::FromResource(std::uint32_t id) {
  CRefString result;
  result.LoadFromResource(id);
  return result;
}

CRefString& CRefString::operator=(const CRefString& other) {
  Assign(other);
  return *this;
}

CRefString& CRefString::operator=(CRefString&& other) noexcept {
  // Without this test a self-move would drop the block and leave the string empty.
  if (this != &other) {
    ReleaseHeader(Header());
    m_text = other.m_text;
    other.InitEmpty();
  }
  return *this;
}

CRefString& CRefString::operator=(const char* text) {
  AssignText(text);
  return *this;
}

// ---- assignment and appending -----------------------------------------------------------------

void CRefString::Assign(const CRefString& other) {
  // Equal pointers mean self-assignment or two strings already on one block; either way there is
  // nothing to do.
  if (m_text == other.m_text) return;
  // Blocks with a negative count are copied, not shared. The shared empty text comes this way too,
  // which lets an unshared target keep its capacity and just take length 0.
  if ((Refs() < 0 && !IsSharedEmpty()) || other.Refs() < 0) {
    AssignBytes(other.Length(), other.m_text);
    return;
  }
  CRefStringHeader* old = Header();
  ShareFrom(other);
  ReleaseHeader(old);
}

void CRefString::AssignText(const char* text) { AssignBytes(SafeStrlen(text), text); }

void CRefString::AssignBytes(std::int32_t n, const void* bytes) {
  if (n < 0 || bytes == nullptr) n = 0;
  CRefStringHeader* old = Header();
  if (Refs() > 1 || old->capacity < n) {
    // The new buffer is filled before the old one goes, so the bytes may come from it.
    if (n == 0) {
      Release();
      return;
    }
    char* text = NewBlock(n);
    std::memcpy(text, bytes, static_cast<std::size_t>(n));
    m_text = text;
    ReleaseHeader(old);
    return;
  }
  if (IsSharedEmpty()) return;  // n is 0 here
  // memmove, because bytes may point into this very text, as when a string is assigned its own
  // tail.
  std::memmove(m_text, bytes, static_cast<std::size_t>(n));
  old->length = n;
  m_text[n] = '\0';
}

void CRefString::AppendBytes(std::int32_t n, const void* bytes) {
  if (n <= 0 || bytes == nullptr) return;
  CRefStringHeader* old = Header();
  std::int64_t length = old->length;
  std::int64_t total = length + n;
  if (total > kMaxLength) throw std::bad_alloc();
  // With capacity 8 and length 5, appending 3 bytes fits in place (total 8), while appending 4
  // gets a new block of exactly 9. No slack is added, so a full string reallocates on each append.
  if (Refs() <= 1 && old->capacity >= total) {
    std::memmove(m_text + length, bytes, static_cast<std::size_t>(n));
    old->length = static_cast<std::int32_t>(total);
    m_text[total] = '\0';
    return;
  }
  char* text = NewBlock(total);
  std::memcpy(text, m_text, static_cast<std::size_t>(length));
  std::memcpy(text + length, bytes, static_cast<std::size_t>(n));
  m_text = text;
  // Released last because bytes may point into the old block.
  ReleaseHeader(old);
}

void CRefString::AppendText(const char* text) { AppendBytes(SafeStrlen(text), text); }

void CRefString::AppendChar(char c) { AppendBytes(1, &c); }

void CRefString::Append(const CRefString& other) {
  // Appending a string to itself: hold a reference so the bytes outlive a reallocation.
  CRefString keep(other);
  // When other shares this counted block, keep raises the count to at least 2, so AppendBytes
  // builds a new block instead of writing in place.
  AppendBytes(keep.Length(), keep.m_text);
}

CRefString ConcatStrings(const CRefString& left, const CRefString& right) {
  CRefString result;
  result.SetConcat(left.Length(), left.m_text, right.Length(), right.m_text);
  return result;
}

CRefString ConcatStringText(const CRefString& left, const char* text) {
  CRefString result;
  // A null text counts as 0 bytes and SetConcat then copies nothing for it, so the result holds
  // just the bytes of left.
  result.SetConcat(left.Length(), left.m_text, SafeStrlen(text), text);
  return result;
}

// ---- case, replacement, trimming --------------------------------------------------------------

void CRefString::ToUpper() {
  // Detaches first, or the other strings on this block would change case as well.
  Unshare();
  if (!IsSharedEmpty()) UpperCaseText(m_text);
}

void CRefString::ToLower() {
  Unshare();
  if (!IsSharedEmpty()) LowerCaseText(m_text);
}

int CRefString::ReplaceChar(char old_char, char new_char) {
  if (old_char == new_char) return 0;
  // Detaches even when old_char turns out to be absent. The shared empty text has length 0, so the
  // loop never writes to it.
  Unshare();
  std::int32_t length = Length();
  int count = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    if (m_text[i] == old_char) {
      m_text[i] = new_char;
      ++count;
    }
  }
  return count;
}

int CRefString::ReplaceText(const char* old_text, const char* new_text) {
  if (old_text == nullptr || *old_text == '\0') return 0;
  // Copies, since either text may lie inside this string.
  const std::string old_copy(old_text);
  const std::string new_copy(new_text != nullptr ? new_text : "");
  const std::int64_t old_length = static_cast<std::int64_t>(old_copy.size());
  const std::int64_t new_length = static_cast<std::int64_t>(new_copy.size());

  // Occurrences, left to right and without overlap, in each NUL-separated segment of the length.
  std::vector<std::int64_t> found;
  const std::int64_t length = Length();
  // strstr stops at a NUL, so the search restarts behind each one. For "ab", NUL, "ab" (length 5)
  // and old text "ab", the segments start at 0 and 3, the matches are 0 and 3, and segment 6 ends
  // the loop.
  for (std::int64_t segment = 0; segment < length;) {
    const char* p = m_text + segment;
    while (const char* hit = std::strstr(p, old_copy.c_str())) {
      found.push_back(hit - m_text);
      p = hit + old_length;
    }
    segment += static_cast<std::int64_t>(std::strlen(m_text + segment)) + 1;
  }
  // Returning before Unshare lets a string without a match go on sharing its block.
  if (found.empty()) return 0;

  // The matches are kept as offsets, not pointers, so they stay valid when this moves the text to
  // another block.
  Unshare();
  const std::int64_t total = length + (new_length - old_length) * static_cast<std::int64_t>(found.size());
  if (total > kMaxLength) throw std::bad_alloc();
  CRefStringHeader* old = Header();
  const std::size_t count = found.size();

  if (old->capacity < total || Refs() > 1) {
    char* text = NewBlock(total);
    std::int64_t from = 0;
    std::int64_t to = 0;
    // Each round copies the gap before a match and then the replacement; from runs through the old
    // text and to through the new one.
    for (std::int64_t at : found) {
      std::memcpy(text + to, m_text + from, static_cast<std::size_t>(at - from));
      to += at - from;
      std::memcpy(text + to, new_copy.data(), static_cast<std::size_t>(new_length));
      to += new_length;
      from = at + old_length;
    }
    std::memcpy(text + to, m_text + from, static_cast<std::size_t>(length - from));
    m_text = text;
    ReleaseHeader(old);
  } else if (new_length <= old_length) {
    // Shrinking in place: everything moves towards the front.
    std::int64_t to = found[0];
    // For "a--b--c" with "--" replaced by "+", matches 1 and 4: "+" goes to 1, "b" to 2, "+" to 3
    // and "c" to 4, giving length 5. The write position never passes the unread bytes.
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(m_text + to, new_copy.data(), static_cast<std::size_t>(new_length));
      to += new_length;
      std::int64_t from = found[i] + old_length;
      std::int64_t next = i + 1 < count ? found[i + 1] : length;
      std::memmove(m_text + to, m_text + from, static_cast<std::size_t>(next - from));
      to += next - from;
    }
  } else {
    // Growing in place: everything moves towards the back, so work from the end.
    std::int64_t source_end = length;
    std::int64_t dest_end = total;
    // For "a-b-c" with "-" replaced by "++", total is 7: "c" moves to 6, "++" goes to 4, "b" moves
    // to 3 and "++" goes to 1. Starting at the front would overwrite bytes not yet moved.
    for (std::size_t i = count; i-- > 0;) {
      std::int64_t tail = source_end - (found[i] + old_length);
      std::memmove(m_text + dest_end - tail, m_text + found[i] + old_length, static_cast<std::size_t>(tail));
      dest_end -= tail + new_length;
      std::memcpy(m_text + dest_end, new_copy.data(), static_cast<std::size_t>(new_length));
      source_end = found[i];
    }
  }
  // The header is fetched again because the text may now be in a new block and old already freed.
  Header()->length = static_cast<std::int32_t>(total);
  m_text[total] = '\0';
  return static_cast<int>(count);
}

void CRefString::TrimRight() {
  Unshare();
  if (IsSharedEmpty()) return;
  std::size_t text_length = std::strlen(m_text);
  std::size_t end = text_length;
  while (end > 0 && IsSpaceChar(static_cast<unsigned char>(m_text[end - 1]))) --end;
  if (end == text_length) return;
  Header()->length = static_cast<std::int32_t>(end);
  m_text[end] = '\0';
}

void CRefString::TrimLeft() {
  Unshare();
  if (IsSharedEmpty()) return;
  std::int32_t skip = 0;
  while (IsSpaceChar(static_cast<unsigned char>(m_text[skip]))) ++skip;
  if (skip == 0) return;
  std::int32_t length = Length();
  // The extra byte carries the terminator along: "  ab" has skip 2 and length 4, so 3 bytes move
  // and the length becomes 2.
  std::memmove(m_text, m_text + skip, static_cast<std::size_t>(length - skip) + 1);
  Header()->length = length - skip;
}

// ---- slices and search ------------------------------------------------------------------------

CRefString CRefString::Mid(std::int32_t first, std::int32_t count) const {
  // 64-bit values keep start + n from overflowing. With length 5, Mid(3, 10) is cut to 2 bytes; a
  // negative first becomes 0 without shortening count, so Mid(-2, 3) gives the first 3 bytes.
  std::int64_t length = Length();
  std::int64_t start = first < 0 ? 0 : first;
  std::int64_t n = count < 0 ? 0 : count;
  if (start > length) {
    n = 0;
  } else if (start + n > length) {
    n = length - start;
  }
  if (start == 0 && n == length) return *this;
  CRefString result;
  CopySliceTo(result, static_cast<std::int32_t>(n), static_cast<std::int32_t>(n > 0 ? start : 0), 0);
  return result;
}

CRefString CRefString::MidFrom(std::int32_t first) const {
  // With length 5, first = 7 gives -2, which becomes a count of 0 and an empty result; a negative
  // first gives the whole string.
  std::int64_t count = static_cast<std::int64_t>(Length()) - first;
  if (first < 0) count = Length();
  return Mid(first, static_cast<std::int32_t>(count < 0 ? 0 : count));
}

CRefString CRefString::Left(std::int32_t n) const {
  if (n < 0) n = 0;
  if (n >= Length()) return *this;
  return CRefString(m_text, n);
}

CRefString CRefString::Right(std::int32_t n) const {
  if (n < 0) n = 0;
  std::int32_t length = Length();
  if (n >= length) return *this;
  return CRefString(m_text + (length - n), n);
}

CRefString CRefString::LeftUntilAny(const char* set) const {
  // strcspn also stops at the terminator, so without a hit, or with a null set, the result is the
  // text up to its first NUL.
  return Left(static_cast<std::int32_t>(std::strcspn(m_text, set != nullptr ? set : "")));
}

std::int32_t CRefString::FindFrom(const char* sub, std::int32_t start) const {
  // A start equal to the length is allowed and lands on the terminator, where only an empty sub
  // matches.
  if (start > Length()) return -1;
  if (start < 0) start = 0;
  const char* hit = std::strstr(m_text + start, sub != nullptr ? sub : "");
  return hit != nullptr ? static_cast<std::int32_t>(hit - m_text) : -1;
}

std::int32_t CRefString::FindLastChar(char c) const {
  // strrchr counts the terminator as part of the text, so searching for NUL gives the position of
  // the first NUL, not -1.
  const char* hit = std::strrchr(m_text, c);
  return hit != nullptr ? static_cast<std::int32_t>(hit - m_text) : -1;
}

// ---- formatting, resources, comparison --------------------------------------------------------

void CRefString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CRefString::FormatV(const char* format, va_list args) {
  std::string text;
  // Formatting goes to a separate buffer first, so arguments may point into this string's own
  // text, which is untouched until AssignBytes.
  AppendFormatV(text, format, args);
  // As with any C text, the length ends at the first NUL that a conversion wrote.
  std::size_t length = std::strlen(text.c_str());
  if (static_cast<std::int64_t>(length) > kMaxLength) throw std::bad_alloc();
  AssignBytes(static_cast<std::int32_t>(length), text.data());
}

void CRefString::SetResourceModule(win::HANDLE module) { g_resource_module = module; }

CRefString::ResourceLoader CRefString::SetResourceLoader(ResourceLoader loader) {
  ResourceLoader previous = g_resource_loader;
  g_resource_loader = loader != nullptr ? loader : LoadFromStringTable;
  return previous;
}

int CRefString::LoadResourceText(std::uint32_t id, char* buffer, int size) {
  int n = g_resource_loader(id, buffer, size);
  // Callers read the buffer as C text, so it needs a terminator even when the loader delivered
  // nothing.
  if (n == 0 && buffer != nullptr && size > 0) buffer[0] = '\0';
  return n;
}

int CRefString::LoadFromResource(std::uint32_t id) {
  char local[256];
  int n = LoadResourceText(id, local, static_cast<int>(sizeof local));
  // Up to 253 characters count as complete; 254 or more may be a cut text and lead to the loop
  // below.
  if (256 - n > 2) {
    AssignText(local);
    return n > 0 ? 1 : 0;
  }
  // The text may have been cut: read again into ever larger buffers until it fits with room.
  int size = 256;
  for (;;) {
    // The terminator is not part of the request: the first round asks for 511 bytes and lets the
    // loader fill 512, the next 767 and 768.
    char* buffer = WritableBuffer(size + 255);
    size += 256;
    n = LoadResourceText(id, buffer, size);
    if (size - n > 2) break;
  }
  CommitBuffer(-1);
  return n > 0 ? 1 : 0;
}

int CRefString::Compare(const char* text) const {
  if (text == nullptr) text = "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_text);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  for (;; ++a, ++b) {
    // Bytes compare unsigned, so 0x80 sorts after "z". A shorter text sorts first: "ab" against
    // "abc" meets NUL against "c" and gives -1.
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// The leading :: selects the global function; the bare name would find this member.
int CRefString::CompareNoCase(const char* text) const { return ::CompareNoCase(m_text, text); }

int StringsEqual(const CRefString& a, const CRefString& b) { return a.Compare(b.CStr()) == 0 ? 1 : 0; }

int StringEqualsText(const CRefString& a, const char* text) { return a.Compare(text) == 0 ? 1 : 0; }

std::int32_t SafeStrlen(const char* text) {
  if (text == nullptr) return 0;
  std::size_t length = std::strlen(text);
  // Clamped rather than wrapped, so an overlong text cannot turn into a negative or small count.
  return length > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(length);
}
