// Reading numbers from text. Every part of the player that turns text into a real (the String
// class, value conversions, real literals of the compiler) reads it with ReadNumberText, so they
// all accept the same spellings. The decimal point is always '.', whatever the host's locale.
#pragma once

#include <cstdint>

// Reads the decimal number at text: leading white space, an optional sign, decimal digits with an
// optional '.', then an optional exponent (letter E, e, D or d, optional sign, digits). There are
// no hexadecimal reals, no "inf" and no "nan". Answers 0 when no number starts the text; *end,
// when given, receives the first byte behind the number (text itself when there is none).
// Values beyond the range of a real read as an infinity, values too small as 0.
double ReadNumberText(const char* text, const char** end = nullptr);

// Hexadecimal (0-9, A-F, a-f) and binary digits into an unsigned 32-bit value. Digits are taken
// while the value still holds them: the first digit that would not fit, or the first byte that is
// not a digit of the base, ends the number. *end, when given, receives the first byte not taken.
std::uint32_t ParseHexDigits(const char* text, const char** end = nullptr);
std::uint32_t ParseBinaryDigits(const char* text, const char** end = nullptr);

// The number that a text spells: "0x" or "0X" and hexadecimal digits, "0b" or "0B" and binary
// digits (both taken as a signed 32-bit value, so 0xFFFFFFFF is -1), else ReadNumberText.
// A null text is 0.
double ParseNumberText(const char* text);
