// CRefString: the player's byte string. Copies share one counted buffer; a buffer is copied only
// when a string that shares it is about to change (copy on write).
//
// The string is one pointer to its text. In front of the text lies a 12-byte header of three
// signed 32-bit fields {reference count, length, capacity}; the block holds the header, capacity
// bytes and a terminating NUL. The text may hold NUL bytes inside its length: length, slices,
// appending and ReplaceChar work on all length bytes, while comparison, search, case conversion
// and trimming see the text only up to its first NUL.
//
// Every empty string points at one shared empty text whose count is -1: it is never counted,
// freed or written. Reference counts change with interlocked operations, so copies of one string
// may be made and dropped on different threads; one string object is used by one thread at a time.
//
// String operations do not fail: when a buffer cannot be allocated they throw std::bad_alloc.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/base/win_types.h"

struct CRefStringHeader {
  std::int32_t refs;      // reference count; negative: never shared (the shared empty string)
  std::int32_t length;    // bytes of text, without the terminator
  std::int32_t capacity;  // bytes available for text, without the terminator
};
static_assert(sizeof(CRefStringHeader) == 12, "the string header is three 32-bit fields");

class CRefString {
 public:
  // The shared empty string.
  CRefString() noexcept;
  CRefString(const CRefString& other);
  CRefString(CRefString&& other) noexcept;
  // A copy of a NUL-terminated text; null or "" gives the empty string. A non-null pointer whose
  // value is below 0x10000 is a string-resource id and loads that resource.
  CRefString(const char* text);  // NOLINT: implicit, texts convert freely to strings
  // A copy of count bytes (which may include NUL bytes).
  CRefString(const char* bytes, std::int32_t count);
  ~CRefString();

  CRefString& operator=(const CRefString& other);
  CRefString& operator=(CRefString&& other) noexcept;
  CRefString& operator=(const char* text);

  // A copy of a NUL-terminated text of unsigned bytes, without the resource-id test.
  static CRefString FromBytes(const unsigned char* text);
  // The text of string resource id (empty when there is none).
  static CRefString FromResource(std::uint32_t id);

  // Buffer handling.
  CRefStringHeader* Header() const;
  void Release();  // drop the reference and become the empty string
  void Clear() { Release(); }
  // Gives the string a private buffer when it shares one.
  void Unshare();
  // Makes room for n bytes without keeping the text: a shared or too small buffer is replaced.
  void PrepareWrite(std::int32_t n);
  // A pointer for writing at least n bytes (plus the terminator), the text kept. Valid until the
  // next operation that changes the string; finish with CommitBuffer.
  char* WritableBuffer(std::int32_t n);
  // Sets the length after writing through WritableBuffer; -1 takes the strlen of the text.
  void CommitBuffer(std::int32_t n);

  // Assignment and appending.
  void Assign(const CRefString& other);
  void AssignText(const char* text);
  void AssignBytes(std::int32_t n, const void* bytes);
  void AppendBytes(std::int32_t n, const void* bytes);
  void AppendText(const char* text);
  void AppendChar(char c);
  void Append(const CRefString& other);
  CRefString& operator+=(const CRefString& other) {
    Append(other);
    return *this;
  }
  CRefString& operator+=(const char* text) {
    AppendText(text);
    return *this;
  }

  // Case and replacement, in place.
  void ToUpper();
  void ToLower();
  // Replaces every byte old of the length by new; answers the number replaced.
  int ReplaceChar(char old_char, char new_char);
  // Replaces every occurrence of old_text (null new_text counts as ""); answers the number replaced.
  int ReplaceText(const char* old_text, const char* new_text);
  void TrimRight();
  void TrimLeft();

  // Slices. Results share the buffer when they are the whole string.
  CRefString Mid(std::int32_t first, std::int32_t count) const;
  CRefString MidFrom(std::int32_t first) const;
  CRefString Left(std::int32_t n) const;
  CRefString Right(std::int32_t n) const;
  // The part before the first byte that is in set.
  CRefString LeftUntilAny(const char* set) const;

  // Search: positions, or -1.
  std::int32_t Find(const char* sub) const { return FindFrom(sub, 0); }
  std::int32_t FindFrom(const char* sub, std::int32_t start) const;
  std::int32_t FindLastChar(char c) const;

  // printf-style formatting into the string.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // String resources. The module whose resources are read is recorded once at start-up.
  static void SetResourceModule(win::HANDLE module);
  // Where resource texts come from (by default the platform's string table of that module);
  // answers the source it replaces. Null restores the default.
  using ResourceLoader = int (*)(std::uint32_t id, char* buffer, int size);
  static ResourceLoader SetResourceLoader(ResourceLoader loader);
  // Loads resource id; answers 1 when it exists and is not empty, else 0 (the string is then empty).
  int LoadFromResource(std::uint32_t id);
  // Copies resource id into buffer (an empty text when there is none); answers the characters copied.
  static int LoadResourceText(std::uint32_t id, char* buffer, int size);

  // Queries.
  std::int32_t Length() const { return Header()->length; }
  bool IsEmpty() const { return Length() == 0; }
  const char* CStr() const { return m_text; }
  char CharAt(std::int32_t i) const { return m_text[i]; }  // no range check: callers check
  // Byte-wise comparison as unsigned bytes with a NUL-terminated text: -1, 0 or 1.
  int Compare(const char* text) const;
  // Case-insensitive comparison in the player's character table: negative, 0 or positive.
  int CompareNoCase(const char* text) const;

 private:
  static CRefStringHeader* HeaderOf(const char* text);
  bool IsSharedEmpty() const;
  std::int32_t Refs() const;
  // A new buffer of capacity and length n; the old buffer is not released.
  void AllocBuffer(std::int32_t n);
  void InitEmpty();
  // Shares other's buffer (or copies it when its count is negative); the own buffer is not released.
  void ShareFrom(const CRefString& other);
  static void ReleaseHeader(CRefStringHeader* header);
  static void FreeHeader(CRefStringHeader* header);
  // dest gets count + extra bytes whose first count come from this string at start.
  void CopySliceTo(CRefString& dest, std::int32_t count, std::int32_t start, std::int32_t extra) const;
  void SetConcat(std::int64_t count1, const char* bytes1, std::int64_t count2, const char* bytes2);

  friend CRefString ConcatStrings(const CRefString& left, const CRefString& right);
  friend CRefString ConcatStringText(const CRefString& left, const char* text);

  char* m_text;
};

CRefString ConcatStrings(const CRefString& left, const CRefString& right);
CRefString ConcatStringText(const CRefString& left, const char* text);
inline CRefString operator+(const CRefString& left, const CRefString& right) { return ConcatStrings(left, right); }
inline CRefString operator+(const CRefString& left, const char* right) { return ConcatStringText(left, right); }

// 1 when the texts are byte-equal (Compare gives 0).
int StringsEqual(const CRefString& a, const CRefString& b);
int StringEqualsText(const CRefString& a, const char* text);
// strlen, 0 for a null pointer.
std::int32_t SafeStrlen(const char* text);

inline bool operator==(const CRefString& a, const CRefString& b) { return StringsEqual(a, b) != 0; }
inline bool operator==(const CRefString& a, const char* text) { return StringEqualsText(a, text) != 0; }
