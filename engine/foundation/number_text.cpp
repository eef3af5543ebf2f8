/*
 * Turns text into reals and 32-bit integers without the host's locale. ReadNumberText scans the
 * text by hand into a digit string and a decimal exponent, rebuilds them in one plain form and
 * lets std::from_chars do the conversion. ParseNumberText looks at the prefix and picks the
 * hexadecimal, binary or decimal reader.
 */
#include "engine/foundation/number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/foundation/case_fold.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exponents beyond this are far outside the range of a real whatever the digits; capping them
// keeps the arithmetic in range for texts of any length.
constexpr std::int64_t kExponentCap = 1000000;

}  // namespace

double ReadNumberText(const char* text, const char** end) {
  // Set first, so that the early exits without a number leave *end at text, even after white space
  // or a sign was skipped.
  if (end != nullptr) *end = text;
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (IsSpaceChar(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }

  // Significant digits without leading zeros; the exponent counts the digits after the point.
  std::string digits;
  // For 0.00125 the digits become 125 and the exponent -5, as each of the five places after the
  // point lowers it, zeros included.
  std::int64_t exponent = 0;
  bool any_digit = false;
  for (; IsDigit(*p); ++p) {
    any_digit = true;
    if (digits.empty() && *p == '0') continue;
    digits.push_back(*p);
  }
  if (*p == '.') {
    const char* q = p + 1;
    // A point belongs to the number when a digit stands on either side: "5." and ".5" are taken, a
    // lone "." is not.
    if (any_digit || IsDigit(*q)) {
      p = q;
      for (; IsDigit(*p); ++p) {
        any_digit = true;
        --exponent;
        if (digits.empty() && *p == '0') continue;
        digits.push_back(*p);
      }
    }
  }
  if (!any_digit) return 0.0;

  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    const char* q = p + 1;
    bool exponent_negative = false;
    if (*q == '+' || *q == '-') {
      exponent_negative = *q == '-';
      ++q;
    }
    // A letter without digits behind it is no exponent: "12em" reads as 12 and ends at the e.
    if (IsDigit(*q)) {
      std::int64_t written = 0;
      for (; IsDigit(*q); ++q) {
        if (written < kExponentCap) written = written * 10 + (*q - '0');
      }
      exponent += exponent_negative ? -written : written;
      p = q;
    }
  }
  if (end != nullptr) *end = p;

  double value = 0.0;
  if (!digits.empty()) {
    // Position of the decimal point relative to the first significant digit decides between
    // overflow and underflow when the value is out of range.
    std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size());
    if (magnitude > kExponentCap) {
      value = std::numeric_limits<double>::infinity();
    } else if (magnitude < -kExponentCap) {
      value = 0.0;
    } else {
      std::string normal = digits;
      normal.push_back('e');
      normal += std::to_string(exponent);
      auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
      if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports both directions with one code: 1e400 has magnitude 401 and becomes
        // infinity, 1e-400 has -399 and becomes 0.
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
      } else if (result.ec != std::errc()) {
        value = 0.0;
      }
    }
  }
  return negative ? -value : value;
}

std::uint32_t ParseHexDigits(const char* text, const char** end) {
  std::uint32_t value = 0;
  const char* p = text;
  if (p != nullptr) {
    for (; HexValue(*p) >= 0; ++p) {
      // Above 0x0FFFFFFF another digit would shift bits out, so 123456789 stops before the 9;
      // leading zeros cost nothing.
      if (value > (UINT32_MAX >> 4)) break;
      value = (value << 4) | static_cast<std::uint32_t>(HexValue(*p));
    }
  }
  if (end != nullptr) *end = p;
  return value;
}

std::uint32_t ParseBinaryDigits(const char* text, const char** end) {
  std::uint32_t value = 0;
  const char* p = text;
  if (p != nullptr) {
    for (; *p == '0' || *p == '1'; ++p) {
      // Stops once the top bit is set, so at most 32 significant digits are taken.
      if (value > (UINT32_MAX >> 1)) break;
      value = (value << 1) | static_cast<std::uint32_t>(*p - '0');
    }
  }
  if (end != nullptr) *end = p;
  return value;
}

double ParseNumberText(const char* text) {
  if (text == nullptr) return 0.0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return static_cast<double>(static_cast<std::int32_t>(ParseHexDigits(text + 2)));
  }
  if (text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    return static_cast<double>(static_cast<std::int32_t>(ParseBinaryDigits(text + 2)));
  }
  return ReadNumberText(text);
}
