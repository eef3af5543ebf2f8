/*
 * Keeps one process-wide store of handles by format behind the clipboard calls and exchanges text
 * with an optional system clipboard. A thread opens the store, then empties, sets or reads it
 * under the store's lock. Text goes out when CF_TEXT is set and comes in when a format is read or
 * asked about. The change count last seen decides whether outside text is news.
 */
#include "platform/system/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/atom_table.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"

namespace platform::clipboard {
namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr std::uint32_t kHighCharacters[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// From 0xA0 up a byte is its own character number. 0x80 gives 0x20AC, while the undefined 0x81
// gives 0, which the caller must replace.
std::uint32_t CharacterOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighCharacters[byte - 0x80];
  return byte;
}

// The inverse of CharacterOf: 0x20AC gives 0x80. The control characters 0x80 to 0x9F are not in
// the table and end as '?'.
char ByteOf(std::uint32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
  for (int i = 0; i < 32; ++i) {
    if (kHighCharacters[i] == character && character != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Three bytes are the longest form written, enough for the table's characters: 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The fields are read and changed with lock held. The system clipboard is not owned, so it must
// live until another, or null, is installed.
struct Store {
  std::mutex lock;
  win::DWORD opener = 0;  // the thread that has it open, 0 when closed
  win::HWND owner = nullptr;
  std::map<win::UINT, win::HGLOBAL> blocks;
  SystemClipboard* system = nullptr;
  // The change count already dealt with; a differing count means new outside text.
  std::uint64_t system_seen = 0;
  std::map<win::UINT, HandleReleaser> releasers;  // formats of other handles
};

// Allocated once and never destroyed, so that calls made while static objects are torn down still
// find it.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// The caller holds the store's lock, and a releaser runs under it, so a releaser must not call a
// function that takes that lock again.
void ReleaseLocked(Store& s, win::UINT format, win::HANDLE handle) {
  auto it = s.releasers.find(format);
  if (it != s.releasers.end()) it->second(handle);
  else win::GlobalFree(handle);
}

void FreeAllLocked(Store& s) {
  for (auto& [format, block] : s.blocks) ReleaseLocked(s, format, block);
  s.blocks.clear();
}

// The extra byte holds the terminating NUL. The block is answered unlocked and belongs to the
// caller.
win::HGLOBAL TextBlock(const std::string& text) {
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
  if (!block) return nullptr;
  auto* bytes = static_cast<char*>(win::GlobalLock(block));
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  win::GlobalUnlock(block);
  return block;
}

// Text another program put on the system clipboard since the store last looked replaces the
// store's contents, as taking the clipboard empties it.
void FollowSystemLocked(Store& s) {
  if (!s.system) return;
  const std::uint64_t count = s.system->ChangeCount();
  if (count == s.system_seen) return;
  s.system_seen = count;
  // The new block is made before the old ones are freed, so a failed allocation leaves the
  // contents as they were.
  win::HGLOBAL block = TextBlock(Utf8ToWindows1252Lines(s.system->Text()));
  if (!block) return;
  FreeAllLocked(s);
  s.owner = nullptr;
  s.blocks[win::CF_TEXT] = block;
}

// The length is bounded by the block's size, so text without a NUL is not read past its end. A
// handle that cannot be locked gives an empty string.
std::string CopyText(win::HGLOBAL block) {
  const std::size_t size = win::GlobalSize(block);
  const auto* bytes = static_cast<const char*>(win::GlobalLock(block));
  if (!bytes) return {};
  std::string text(bytes, strnlen(bytes, size));
  win::GlobalUnlock(block);
  return text;
}

}  // namespace

std::string Windows1252ToUtf8Lines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Drops a CR only when an LF follows: CR LF becomes LF, and a lone CR stays.
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    const std::uint32_t c = CharacterOf(byte);
    AppendUtf8(&out, c == 0 ? '?' : c);
  }
  return out;
}

// Decodes one sequence a turn: C3 A9 gives 0xE9. A stray or broken sequence becomes 0xFFFD, which
// ByteOf turns into '?', and decoding goes on after it.
std::string Utf8ToWindows1252Lines(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t c = 0;
    std::size_t extra = 0;
    if (lead < 0x80) c = lead;
    else if ((lead & 0xE0) == 0xC0) c = lead & 0x1F, extra = 1;
    else if ((lead & 0xF0) == 0xE0) c = lead & 0x0F, extra = 2;
    else if ((lead & 0xF8) == 0xF0) c = lead & 0x07, extra = 3;
    else c = 0xFFFD;
    std::size_t j = 1;
    for (; j <= extra && i + j < utf8.size(); ++j) {
      const auto next = static_cast<unsigned char>(utf8[i + j]);
      // The byte that breaks a sequence is not consumed: E2 41 gives '?' and then 'A'.
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    if (j <= extra) c = 0xFFFD;  // a broken sequence
    i += j;
    if (c == '\n') {
      // An LF that already follows a CR gets no second one, so CR LF input passes unchanged.
      if (out.empty() || out.back() != '\r') out.push_back('\r');
      out.push_back('\n');
    } else if (c == 0) {
      // CF_TEXT ends at its first NUL, so nothing after one could be seen.
      break;
    } else {
      out.push_back(ByteOf(c));
    }
  }
  return out;
}

void SetSystemClipboard(SystemClipboard* system) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  s.system = system;
  // Any count other than 0 from the new system clipboard now reads as a change, so its text is
  // taken at the next look.
  s.system_seen = 0;
}

// Handles are let go by the rule in force at that moment, not the one in force when they were
// stored. Install the releaser before handles of the format arrive, and keep it until they are
// gone.
void SetHandleReleaser(win::UINT format, HandleReleaser releaser) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (releaser) s.releasers[format] = releaser;
  else s.releasers.erase(format);
}

// Closes the clipboard whichever thread has it open; the releasers and the system clipboard stay
// installed.
void ResetClipboard() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  FreeAllLocked(s);
  s.opener = 0;
  s.owner = nullptr;
}

}  // namespace platform::clipboard

namespace win {

BOOL OpenClipboard(HWND owner) {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  const DWORD self = GetCurrentThreadId();
  // The thread that has it open may open it again. Opens are not counted, so a single
  // CloseClipboard ends them all.
  if (s.opener != 0 && s.opener != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.opener = self;
  s.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.opener != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  s.opener = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.opener != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  platform::clipboard::FreeAllLocked(s);
  // Outside text from before the emptying counts as seen, or the next read would bring it back.
  if (s.system) s.system_seen = s.system->ChangeCount();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.opener != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  const bool other_handle = s.releasers.count(format) != 0;
  // Handles of a format with a releaser are not global blocks, so GlobalSize cannot check them.
  // For the rest, an unknown handle and a block of size 0 are both refused.
  if (format == 0 || !block || (!other_handle && GlobalSize(block) == 0)) {
    // GlobalSize reports an unknown handle as ERROR_INVALID_HANDLE, and that more exact code is
    // kept.
    if (GetLastError() != ERROR_INVALID_HANDLE) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = s.blocks.find(format);
  // Setting the same handle again must not release it, or the store would keep a dead handle.
  if (it != s.blocks.end() && it->second != block) platform::clipboard::ReleaseLocked(s, format, it->second);
  // Ownership passes here; after the null returns above the block is still the caller's.
  s.blocks[format] = block;
  if (format == CF_TEXT && s.system) {
    s.system->OfferText(platform::clipboard::Windows1252ToUtf8Lines(platform::clipboard::CopyText(block)));
    // Read after the offer, so that changes up to now do not replace the block just stored.
    s.system_seen = s.system->ChangeCount();
  }
  return block;
}

HANDLE GetClipboardData(UINT format) {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.opener != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // New outside text frees every stored handle, so one answered earlier is good only until the
  // contents are next replaced.
  platform::clipboard::FollowSystemLocked(s);
  auto it = s.blocks.find(format);
  return it == s.blocks.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  // The caller need not have the clipboard open. Looking outside first lets text just copied
  // elsewhere count as CF_TEXT.
  platform::clipboard::FollowSystemLocked(s);
  return s.blocks.count(format) ? TRUE : FALSE;
}

UINT RegisterClipboardFormatA(const CHAR* name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GlobalAddAtom(name);
}

HWND GetClipboardOwner() {
  auto& s = platform::clipboard::TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.owner;
}

}  // namespace win
