/*
 * Splits a command line in a single pass that serves both to fetch a word and to count words.
 * Nothing is stored between calls, so each one scans from the start of the text.
 */
#include "engine/foundation/command_line_words.h"

#include <cstddef>
#include <cstring>

namespace {

void StoreWord(char* buffer, int size, const char* word, std::size_t length) {
  if (buffer == nullptr || size <= 0) return;
  std::size_t room = static_cast<std::size_t>(size) - 1;
  if (length > room) length = room;
  std::memcpy(buffer, word, length);
  buffer[length] = '\0';
}

}  // namespace

int GetCommandLineWord(char* buffer, int size, const char* text, int n) {
  if (text == nullptr) {
    StoreWord(buffer, size, "", 0);
    return 0;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int index = 0;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    // Blanks and tabs are already skipped, so this catches the terminating NUL as well as control
    // characters.
    if (*p < 0x20) break;
    const unsigned char* start = p;
    unsigned char end_mark = ' ';
    if (*p == '"' || *p == '\'') {
      end_mark = *p;
      start = ++p;
    }
    while (*p != '\0' && *p != end_mark) ++p;
    // Without a buffer no word matches, so the scan runs on and index ends as the count.
    if (buffer != nullptr && index == n) {
      StoreWord(buffer, size, reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
      return n;
    }
    ++index;
    // Also ends a quoted word with no closing quote; stepping on would read past the NUL.
    if (*p == '\0') break;
    ++p;  // past the closing quote or the blank
  }
  StoreWord(buffer, size, "", 0);
  return index;
}

int CountCommandLineWords(const char* text) {
  if (text == nullptr) return 0;
  return GetCommandLineWord(nullptr, 0, text, -1);
}
