// Text of reals as the player has always shown them: printf's %e, %E, %f, %g and %G, with the
// exponent written with at least three digits ("1e+008") and infinities and NaNs spelled
// "1.#INF", "-1.#INF", "1.#QNAN", "-1.#IND" (and, at other precisions, the forms that follow
// from rounding those spellings as if they were digits, such as "1.#INF00" for %f).
#pragma once

#include <cstddef>
#include <string>

struct RealFormatSpec {
  char conversion = 'g';  // 'e', 'E', 'f', 'g' or 'G' ('F' counts as 'f')
  int width = 0;
  int precision = -1;     // -1: the default, 6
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
