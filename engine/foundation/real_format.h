// Text of reals as the player has always shown them: printf's %e, %E, %f, %g and %G as the
// original C runtime wrote them. A real is first taken as 17 significant decimal digits; the
// precision then rounds that digit string half up (so 0.125 at "%.2f" reads "0.13" and digits
// beyond the 17th read as 0); the exponent has at least three digits ("1e+008"); infinities and
// NaNs are spelled as the digit strings "1#INF", "1#QNAN", "1#SNAN" and "1#IND" and formatted and
// rounded like digits: "%g" gives "1.#INF", "-1.#INF", "1.#QNAN", "-1.#IND"; "%f" gives "1.#INF00".
// Nothing depends on the host's locale: the decimal point is always '.'.
#pragma once

#include <cstddef>
#include <string>

struct RealFormatSpec {
  char conversion = 'g';      // 'e', 'E', 'f', 'g' or 'G' ('F' counts as 'f')
  int width = 0;
  int precision = -1;         // -1: the default, 6
  bool left_justify = false;  // '-'
  bool plus_sign = false;     // '+'
  bool space_sign = false;    // ' '
  bool alternate = false;     // '#'
  bool zero_pad = false;      // '0'
};

// Appends the text of value under spec to out.
void AppendReal(std::string& out, double value, const RealFormatSpec& spec);

// The "%g" text of value into buffer (cut to size - 1 bytes and terminated); answers its full length.
std::size_t FormatRealG(double value, char* buffer, std::size_t size);
