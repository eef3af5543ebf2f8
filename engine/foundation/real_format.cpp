#include "engine/foundation/real_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Precisions beyond this add only zeros; the cap keeps the buffers bounded.
constexpr int kMaxPrecision = 512;

// Widens the exponent of an %e-style text to at least three digits, in place.
void WidenExponent(std::string& text) {
  std::size_t e = text.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= text.size()) return;
  std::size_t digits = e + 1;
  if (text[digits] == '+' || text[digits] == '-') ++digits;
  std::size_t count = text.size() - digits;
  if (count < 3) text.insert(digits, 3 - count, '0');
}

// Rounds the digit string of a special value to keep digits, as the runtime rounds mantissa
// digits: the next character at or above '5' raises the last kept one. The spellings hold no
// '9', so no carry runs further.
std::string SpecialDigits(const char* mantissa, int keep) {
  std::string digits;
  std::size_t length = std::strlen(mantissa);
  for (int i = 0; i < keep; ++i) {
    digits.push_back(static_cast<std::size_t>(i) < length ? mantissa[i] : '0');
  }
  char next = static_cast<std::size_t>(keep) < length ? mantissa[keep] : '0';
  if (keep > 0 && next >= '5') digits.back() = static_cast<char>(digits.back() + 1);
  return digits;
}

// The body (without sign) of an infinity or NaN. The runtime treats the spelling as a mantissa
// "1#INF" with the decimal point behind its first character, then formats it like digits.
std::string SpecialBody(const char* mantissa, const RealFormatSpec& spec, int precision) {
  char conversion = spec.conversion;
  std::string body;
  if (conversion == 'g' || conversion == 'G') {
    int significant = precision == 0 ? 1 : precision;
    std::string digits = SpecialDigits(mantissa, significant);
    body.push_back(digits[0]);
    if (significant > 1 || spec.alternate) body.push_back('.');
    body.append(digits, 1, std::string::npos);
    if (!spec.alternate) {
      std::size_t point = body.find('.');
      if (point != std::string::npos) {
        std::size_t last = body.find_last_not_of('0');
        body.erase(last + 1);
        if (body.back() == '.') body.pop_back();
      }
    }
    return body;
  }
  std::string digits = SpecialDigits(mantissa, precision + 1);
  body.push_back(digits[0]);
  if (precision > 0 || spec.alternate) body.push_back('.');
  body.append(digits, 1, std::string::npos);
  if (conversion == 'e' || conversion == 'E') {
    body.push_back(conversion);
    body += "+000";
  }
  return body;
}

const char* SpecialMantissa(double value) {
  if (std::isinf(value)) return "1#INF";
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kQuietBit = 0x0008000000000000ull;
  constexpr std::uint64_t kFraction = 0x000FFFFFFFFFFFFFull;
  bool negative = (bits >> 63) != 0;
  if ((bits & kQuietBit) == 0) return "1#SNAN";
  if (negative && (bits & kFraction) == kQuietBit) return "1#IND";  // the processor's default NaN
  return "1#QNAN";
}

// The body (without sign) of a finite magnitude; locale-independent, digits exact.
std::string FiniteBody(double magnitude, char conversion, int precision, bool alternate) {
  char buffer[1200];  // the widest case: %f of the largest real at the largest precision
  auto put = [&](std::chars_format format, int digits) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, digits);
    return std::string(buffer, result.ptr);
  };
  bool upper = conversion == 'E' || conversion == 'G';
  std::string body;
  if (conversion == 'f') {
    body = put(std::chars_format::fixed, precision);
    if (alternate && precision == 0) body.push_back('.');
  } else if (conversion == 'e' || conversion == 'E') {
    body = put(std::chars_format::scientific, precision);
    if (alternate && precision == 0) body.insert(1, 1, '.');
  } else {
    // %g: scientific when the exponent is below -4 or not below the precision, else fixed with
    // precision - 1 - exponent digits after the point.
    int significant = precision == 0 ? 1 : precision;
    std::string scientific = put(std::chars_format::scientific, significant - 1);
    std::size_t e = scientific.find('e');
    int exponent = std::atoi(scientific.c_str() + e + 1);
    body = (exponent < -4 || exponent >= significant)
               ? scientific
               : put(std::chars_format::fixed, significant - 1 - exponent);
    std::size_t mantissa_end = body.find('e');
    if (mantissa_end == std::string::npos) mantissa_end = body.size();
    std::size_t point = body.find('.');
    if (!alternate) {
      if (point != std::string::npos && point < mantissa_end) {
        std::size_t last = body.find_last_not_of('0', mantissa_end - 1);
        if (last == point) --last;
        body.erase(last + 1, mantissa_end - last - 1);
      }
    } else if (point == std::string::npos || point > mantissa_end) {
      body.insert(mantissa_end, 1, '.');
    }
  }
  if (conversion != 'f') WidenExponent(body);
  if (upper) {
    for (char& c : body) {
      if (c == 'e') c = 'E';
    }
  }
  return body;
}

}  // namespace

void AppendReal(std::string& out, double value, const RealFormatSpec& spec) {
  RealFormatSpec s = spec;
  if (s.conversion == 'F') s.conversion = 'f';
  int precision = s.precision < 0 ? 6 : (s.precision > kMaxPrecision ? kMaxPrecision : s.precision);

  std::string sign;
  std::string body;
  if (std::isfinite(value)) {
    body = FiniteBody(std::fabs(value), s.conversion, precision, s.alternate);
  } else {
    body = SpecialBody(SpecialMantissa(value), s, precision);
  }
  if (std::signbit(value)) {
    sign = "-";
  } else if (s.plus_sign) {
    sign = "+";
  } else if (s.space_sign) {
    sign = " ";
  }

  std::size_t length = sign.size() + body.size();
  std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
  std::size_t pad = width > length ? width - length : 0;
  if (s.left_justify) {
    out += sign;
    out += body;
    out.append(pad, ' ');
  } else if (s.zero_pad) {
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
    std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}
