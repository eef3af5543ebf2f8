// The player's one character table: upper and lower case and white space of Windows-1252 text as
// the "English" locale classifies it. Case conversion of strings, case-insensitive comparison of
// names and the hashing of identifiers all go through it, so that they always agree, whatever
// locale the host system runs in.
#pragma once

#include <cstddef>

unsigned char ToUpperChar(unsigned char c);
unsigned char ToLowerChar(unsigned char c);

// The form in which names are compared and hashed ignoring case (the lower-case letter).
inline unsigned char FoldChar(unsigned char c) { return ToLowerChar(c); }

// White space: tab, line feed, vertical tab, form feed, carriage return, blank and the no-break
// space 0xA0.
bool IsSpaceChar(unsigned char c);

// Converts a NUL-terminated text in place.
void UpperCaseText(char* text);
void LowerCaseText(char* text);

// Compares two NUL-terminated texts ignoring case, byte by byte on the folded bytes: negative,
// 0 or positive. Null counts as "".
int CompareNoCase(const char* a, const char* b);
// The same over at most count bytes.
int CompareNoCaseN(const char* a, const char* b, std::size_t count);
