// Upper and lower case and white space of Windows-1252 text as the "English" locale classifies
// it: the one character table of the player. The script engine's string functions and the
// layer's own name comparisons (profile sections and keys, registry names, file patterns) use
// it, so that they always agree whatever locale the host runs in.
#pragma once

#include <string_view>

namespace platform {

unsigned char UpperCase1252(unsigned char c);
unsigned char LowerCase1252(unsigned char c);

// Tab, line feed, vertical tab, form feed, carriage return, blank and the no-break space 0xA0.
bool IsSpace1252(unsigned char c);

// Byte by byte on the lower-case letters: negative, 0 or positive.
int CompareNoCase1252(std::string_view a, std::string_view b);
inline bool EqualNoCase1252(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase1252(a, b) == 0;
}

}  // namespace platform
