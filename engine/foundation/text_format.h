// printf-style formatting for the player's texts. It reads the runtime's format syntax (flags,
// '*' widths and precisions, the size prefixes h, hh, l, ll, L, j, z, t, I, I32, I64 and the
// ignored F and N) and writes reals through AppendReal, so every formatted real has the same
// form as the player's other number texts. Unknown conversion letters are written as themselves;
// %n is accepted but never writes through its pointer.
#pragma once

#include <cstdarg>
#include <string>

void AppendFormatV(std::string& out, const char* format, va_list args);
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
