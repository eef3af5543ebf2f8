/*
 * Formats a real in two stages: its magnitude becomes a string of digits with a decimal point
 * position, then Body rounds that string and lays it out in exponent or fixed style. Infinities
 * and NaNs enter as digit strings too and take the same path. AppendReal adds the sign and padding
 * last, since the digits carry no sign. FormatRealG runs the same path with default settings and
 * copies the text into a caller's buffer.
 */
#include "engine/foundation/real_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Precisions beyond this add only zeros; the cap keeps the texts bounded.
constexpr int kMaxPrecision = 512;
constexpr int kSignificantDigits = 17;

// A magnitude as a digit string with the decimal point decpt places behind its first character:
// value = 0.D1D2D3... x 10^decpt.
struct Digits {
  std::string mantissa;
  int decpt = 1;
};

Digits FiniteDigits(double magnitude) {
  Digits d;
  if (magnitude == 0.0) {
    d.mantissa = "0";
    d.decpt = 1;
    return d;
  }
  char buffer[64];
  // Seventeen digits with point and exponent need at most 23 characters, so the buffer always
  // holds them.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                              kSignificantDigits - 1);
  std::string text(buffer, result.ptr);  // d.dddddddddddddddde+XX
  std::size_t e = text.find('e');
  // Drops the point; the printed exponent plus one is decpt, so 0.125, printed as 1.25...e-01,
  // gets decpt 0.
  d.mantissa.push_back(text[0]);
  d.mantissa.append(text, 2, e - 2);
  d.decpt = std::atoi(text.c_str() + e + 1) + 1;
  return d;
}

Digits SpecialDigits(double value) {
  Digits d;
  d.decpt = 1;
  if (std::isinf(value)) {
    d.mantissa = "1#INF";
    return d;
  }
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kQuietBit = 0x0008000000000000ull;
  constexpr std::uint64_t kFraction = 0x000FFFFFFFFFFFFFull;
  bool negative = (bits >> 63) != 0;
  // A clear quiet bit marks a signaling NaN; infinities have already left above.
  if ((bits & kQuietBit) == 0) {
    d.mantissa = "1#SNAN";
  } else if (negative && (bits & kFraction) == kQuietBit) {
    d.mantissa = "1#IND";  // the processor's default NaN
  } else {
    d.mantissa = "1#QNAN";
  }
  return d;
}

// Keeps count characters of the digit string (missing ones read as '0') and rounds half up on the
// next one; a carry out of the first digit makes the string "1000..." and moves the point.
// A negative count keeps nothing and cannot round up.
std::string Round(const Digits& in, int count, int& decpt) {
  decpt = in.decpt;
  // Happens in fixed style when the value lies far below the last place shown: 0.07 at "%.0f" has
  // decpt -1 and so count -1.
  if (count < 0) return std::string();
  std::string kept;
  kept.reserve(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    kept.push_back(static_cast<std::size_t>(i) < in.mantissa.size() ? in.mantissa[static_cast<std::size_t>(i)] : '0');
  }
  // Letters compare above '5', so cutting a special string rounds up as well: infinity at "%.2f"
  // keeps 1#I, which becomes 1#J.
  char next = static_cast<std::size_t>(count) < in.mantissa.size() ? in.mantissa[static_cast<std::size_t>(count)] : '0';
  if (next >= '5') {
    int i = count - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {
      // All kept digits were 9, or none were kept: 9.996 at "%.2f" turns 999 into 1000 with decpt
      // 2, giving 10.00.
      kept.insert(kept.begin(), '1');
      ++decpt;
    }
  }
  return kept;
}

// The digit at position index of the rounded string, '0' outside it.
char DigitAt(const std::string& digits, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= digits.size()) return '0';
  return digits[static_cast<std::size_t>(index)];
}

std::string ExponentStyle(const std::string& digits, int decpt, int decimals, bool alternate, char letter) {
  std::string body;
  body.push_back(DigitAt(digits, 0));
  if (decimals > 0 || alternate) body.push_back('.');
  for (int i = 1; i <= decimals; ++i) body.push_back(DigitAt(digits, i));
  int exponent = digits.empty() || digits[0] == '0' ? 0 : decpt - 1;
  body.push_back(letter);
  body.push_back(exponent < 0 ? '-' : '+');
  char number[16];
  std::snprintf(number, sizeof number, "%03d", std::abs(exponent));
  body += number;
  return body;
}

std::string FixedStyle(const std::string& digits, int decpt, int decimals, bool alternate) {
  std::string body;
  if (decpt <= 0) {
    body.push_back('0');
  } else {
    for (int i = 0; i < decpt; ++i) body.push_back(DigitAt(digits, i));
  }
  if (decimals > 0 || alternate) body.push_back('.');
  // A negative index reads as '0', which supplies the zeros after the point: 0.015625 at "%.4f"
  // has decpt -1 and digits 156, giving 0.0156.
  for (int i = 0; i < decimals; ++i) body.push_back(DigitAt(digits, decpt + i));
  return body;
}

// Trailing zeros of the fraction go, and the point with them when nothing follows it.
void CropZeros(std::string& body) {
  std::size_t point = body.find('.');
  if (point == std::string::npos) return;
  // The fraction ends at an exponent letter, so the exponent's own zeros stay: 1.50000e+010
  // becomes 1.5e+010.
  std::size_t end = body.find_first_of("eE", point);
  if (end == std::string::npos) end = body.size();
  std::size_t last = end - 1;
  while (last > point && body[last] == '0') --last;
  if (last == point) --last;
  body.erase(last + 1, end - last - 1);
}

std::string Body(const Digits& digits, char conversion, int precision, bool alternate) {
  int decpt = 0;
  if (conversion == 'e' || conversion == 'E') {
    std::string kept = Round(digits, precision + 1, decpt);
    return ExponentStyle(kept, decpt, precision, alternate, conversion);
  }
  if (conversion == 'f') {
    // Digits before the point count too, so decpt is added to the precision.
    std::string kept = Round(digits, precision + digits.decpt, decpt);
    return FixedStyle(kept, decpt, precision, alternate);
  }
  int significant = precision == 0 ? 1 : precision;
  std::string kept = Round(digits, significant, decpt);
  // The style is chosen from the exponent after rounding: 999999.5 at six digits rounds up to
  // exponent 6, and so reads 1e+006 rather than 1000000.
  int exponent = (kept.empty() || kept[0] == '0') ? 0 : decpt - 1;
  char letter = conversion == 'G' ? 'E' : 'e';
  std::string body = (exponent < -4 || exponent >= significant)
                         ? ExponentStyle(kept, decpt, significant - 1, alternate, letter)
                         : FixedStyle(kept, decpt, significant - decpt, alternate);
  if (!alternate) CropZeros(body);
  return body;
}

}  // namespace

void AppendReal(std::string& out, double value, const RealFormatSpec& spec) {
  char conversion = spec.conversion == 'F' ? 'f' : spec.conversion;
  int precision = spec.precision < 0 ? 6 : (spec.precision > kMaxPrecision ? kMaxPrecision : spec.precision);
  Digits digits = std::isfinite(value) ? FiniteDigits(std::fabs(value)) : SpecialDigits(value);
  std::string body = Body(digits, conversion, precision, spec.alternate);

  const char* sign = "";
  // signbit also catches negative zero and negative NaNs, which a comparison with 0 would miss.
  if (std::signbit(value)) {
    sign = "-";
  } else if (spec.plus_sign) {
    sign = "+";
  } else if (spec.space_sign) {
    sign = " ";
  }
  std::size_t length = std::strlen(sign) + body.size();
  std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  std::size_t pad = width > length ? width - length : 0;
  if (spec.left_justify) {
    out += sign;
    out += body;
    out.append(pad, ' ');
  } else if (spec.zero_pad) {
    // Zeros go between sign and digits: -1.5 in width 8 reads -00001.5.
    out += sign;
    out.append(pad, '0');
    out += body;
  } else {
    out.append(pad, ' ');
    out += sign;
    out += body;
  }
}

std::size_t FormatRealG(double value, char* buffer, std::size_t size) {
  std::string text;
  AppendReal(text, value, RealFormatSpec{});
  if (buffer != nullptr && size > 0) {
    // Keeps one byte for the terminator; an answer of size or more tells the caller that the text
    // was cut.
    std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}
