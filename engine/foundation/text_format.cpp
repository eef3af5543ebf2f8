/*
 * Expands a printf-style format into text appended to the caller's string. AppendFormat wraps its
 * arguments in a va_list for AppendFormatV, which copies literal runs and parses each '%' in a
 * fixed order (flags, width, precision, size prefixes, letter) into a fresh Conversion. The letter
 * then picks the route: integers are rebuilt as a C format for snprintf, characters, strings and
 * pointers go through Pad, and reals go to AppendReal. One va_list is shared along the way, so
 * each conversion must take its argument with the right type, or later ones read the wrong data.
 */
#include "engine/foundation/text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/foundation/real_format.h"

namespace {

// Widths and precisions beyond this are taken as this; no text of the player comes near it.
constexpr int kMaxWidth = 1 << 20;

enum class Size { Default, Char, Short, Long, LongLong, Pointer, Max, SizeT, PtrDiff, Int32, LongDouble, Wide };

// What was parsed between '%' and the letter. Width is held non-negative, a negative one having
// become 'left'. Precision -1 means none was given, which differs from 0: "%.0s" prints nothing,
// "%s" the whole string.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::Default;
};

// Reads digits and leaves p on the first character after them; with no digits the answer is 0, so
// "%.f" means precision 0. Once the value reaches the limit, further digits are skipped but not
// added, so a long run cannot overflow: 9999999 stops growing there and is answered as 1048576.
int ReadDecimal(const char*& p) {
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < kMaxWidth) value = value * 10 + (*p - '0');
    ++p;
  }
  return value > kMaxWidth ? kMaxWidth : static_cast<int>(value);
}

// Text longer than the width is kept whole. Zeros are only put in front: "ab" gives "000ab" for
// "%05s", but with '-' the fill is spaces at the end.
void Pad(std::string& out, const Conversion& c, const char* text, std::size_t length) {
  std::size_t width = static_cast<std::size_t>(c.width);
  std::size_t pad = width > length ? width - length : 0;
  if (!c.left) out.append(pad, c.zero ? '0' : ' ');
  out.append(text, length);
  if (c.left) out.append(pad, ' ');
}

// Integers go through the C library's own formatting, which does not depend on the locale.
void AppendInteger(std::string& out, const Conversion& c, char letter, bool is_signed, long long s,
                   unsigned long long u) {
  char format[32];
  int n = 0;
  format[n++] = '%';
  if (c.left) format[n++] = '-';
  if (c.plus) format[n++] = '+';
  if (c.space) format[n++] = ' ';
  if (c.alternate) format[n++] = '#';
  if (c.zero) format[n++] = '0';
  // Width and precision are passed as '*' arguments, where C takes a precision of -1 as none
  // given. The value arrives already widened, so the size is fixed at "ll": "%-8hd" becomes
  // "%-*.*lld".
  format[n++] = '*';
  format[n++] = '.';
  format[n++] = '*';
  format[n++] = 'l';
  format[n++] = 'l';
  format[n++] = letter;
  format[n] = '\0';
  // The first call only measures. The value is passed as s or u because the type must match the
  // letter in the rebuilt format.
  int length = is_signed ? std::snprintf(nullptr, 0, format, c.width, c.precision, s)
                         : std::snprintf(nullptr, 0, format, c.width, c.precision, u);
  // Covers a failed call and an empty result, such as the value 0 with "%.0d".
  if (length <= 0) return;
  std::size_t old = out.size();
  // One byte more than the text, since snprintf also writes a terminator; the last resize cuts it
  // off again.
  out.resize(old + static_cast<std::size_t>(length) + 1);
  if (is_signed) {
    std::snprintf(out.data() + old, static_cast<std::size_t>(length) + 1, format, c.width, c.precision, s);
  } else {
    std::snprintf(out.data() + old, static_cast<std::size_t>(length) + 1, format, c.width, c.precision, u);
  }
  out.resize(old + static_cast<std::size_t>(length));
}

// The list comes by reference so that the caller's position moves on with each read. Char and
// short arguments arrive promoted to int, so they are read as int and then cut down: 300 with
// "%hhd" gives 44.
long long SignedArgument(Size size, va_list& args) {
  switch (size) {
    case Size::Char: return static_cast<signed char>(va_arg(args, int));
    case Size::Short: return static_cast<short>(va_arg(args, int));
    case Size::Long: return va_arg(args, long);
    case Size::LongLong: return va_arg(args, long long);
    case Size::Pointer:
    case Size::PtrDiff: return va_arg(args, std::ptrdiff_t);
    case Size::Max: return va_arg(args, std::intmax_t);
    case Size::SizeT: return static_cast<long long>(va_arg(args, std::size_t));
    case Size::Int32: return va_arg(args, std::int32_t);
    default: return va_arg(args, int);
  }
}

// Cutting to the unsigned type keeps sign bits out of the result: -1 with "%hhx" gives ff, not
// ffffffff.
unsigned long long UnsignedArgument(Size size, va_list& args) {
  switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Size::Long: return va_arg(args, unsigned long);
    case Size::LongLong: return va_arg(args, unsigned long long);
    case Size::Pointer:
    case Size::SizeT: return va_arg(args, std::size_t);
    case Size::PtrDiff: return static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
    case Size::Max: return va_arg(args, std::uintmax_t);
    case Size::Int32: return va_arg(args, std::uint32_t);
    default: return va_arg(args, unsigned);
  }
}

// A wide character as one byte of text: the Latin-1 range as it is, anything else as '?'.
char NarrowChar(std::wint_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }

}  // namespace

// Appends to what the string already holds; a null format adds nothing.
void AppendFormatV(std::string& out, const char* format, va_list args) {
  if (format == nullptr) return;
  va_list ap;
  // Reads from a copy, which va_end below must release on the single way out of the loop.
  va_copy(ap, args);
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* run = p;
      while (*p != '\0' && *p != '%') ++p;
      out.append(run, static_cast<std::size_t>(p - run));
      continue;
    }
    ++p;
    Conversion c;
    // Flags may come in any order and repeat. A leading zero is taken here, before the width:
    // "%08d" sets 'zero' and then reads width 8.
    for (;; ++p) {
      if (*p == '-') c.left = true;
      else if (*p == '+') c.plus = true;
      else if (*p == ' ') c.space = true;
      else if (*p == '#') c.alternate = true;
      else if (*p == '0') c.zero = true;
      else break;
    }
    if (*p == '*') {
      int width = va_arg(ap, int);
      // A negative '*' width means left-justified with its magnitude: -8 acts as "-8" in the
      // format. INT32_MIN has no positive counterpart, so it goes straight to the limit.
      if (width < 0) {
        c.left = true;
        width = width == INT32_MIN ? kMaxWidth : -width;
      }
      c.width = width > kMaxWidth ? kMaxWidth : width;
      ++p;
    } else {
      c.width = ReadDecimal(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int precision = va_arg(ap, int);
        // A negative '*' precision counts as none given.
        c.precision = precision < 0 ? -1 : (precision > kMaxWidth ? kMaxWidth : precision);
        ++p;
      } else {
        c.precision = ReadDecimal(p);
      }
    }
    // Prefixes are read until another character appears; a later one replaces the size set by an
    // earlier one.
    for (bool more = true; more;) {
      switch (*p) {
        case 'h':
          c.size = (p[1] == 'h') ? Size::Char : Size::Short;
          p += (p[1] == 'h') ? 2 : 1;
          break;
        case 'l':
          c.size = (p[1] == 'l') ? Size::LongLong : Size::Long;
          p += (p[1] == 'l') ? 2 : 1;
          break;
        case 'I':
          // The tests run left to right and stop at the first mismatch, so p[2] is not read when
          // the format ends after the 'I'.
          if (p[1] == '6' && p[2] == '4') {
            c.size = Size::LongLong;
            p += 3;
          } else if (p[1] == '3' && p[2] == '2') {
            c.size = Size::Int32;
            p += 3;
          } else {
            c.size = Size::Pointer;
            ++p;
          }
          break;
        case 'L': c.size = Size::LongDouble; ++p; break;
        case 'q': c.size = Size::LongLong; ++p; break;
        case 'j': c.size = Size::Max; ++p; break;
        case 'z': c.size = Size::SizeT; ++p; break;
        case 't': c.size = Size::PtrDiff; ++p; break;
        case 'w': c.size = Size::Wide; ++p; break;
        case 'F':
        case 'N': ++p; break;  // far and near pointers: no meaning here
        default: more = false; break;
      }
    }
    // The format ended inside a conversion. It is dropped without reading its value: "50%" gives
    // "50".
    if (*p == '\0') break;
    char letter = *p++;
    switch (letter) {
      case 'd':
      case 'i':
        AppendInteger(out, c, 'd', true, SignedArgument(c.size, ap), 0);
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        AppendInteger(out, c, letter, false, 0, UnsignedArgument(c.size, ap));
        break;
      case 'p': {
        // Two hex digits per byte plus the terminator: with 8-byte pointers, 16 upper-case digits
        // with leading zeros and no "0x".
        char text[2 * sizeof(void*) + 1];
        std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(ap, void*))));
        Pad(out, c, text, std::strlen(text));
        break;
      }
      case 'c':
      case 'C': {
        // 'c' is wide with l or w; 'C' is wide unless h is given. The length of 1 passed to Pad
        // lets a zero character through as a real byte.
        bool wide = c.size == Size::Long || c.size == Size::Wide || (letter == 'C' && c.size != Size::Short);
        char ch = wide ? NarrowChar(va_arg(ap, std::wint_t)) : static_cast<char>(va_arg(ap, int));
        Pad(out, c, &ch, 1);
        break;
      }
      case 's':
      case 'S': {
        bool wide = c.size == Size::Long || c.size == Size::Wide || (letter == 'S' && c.size != Size::Short);
        // Without a precision the limit is the largest size, so the terminator alone ends the
        // text.
        std::size_t limit = c.precision >= 0 ? static_cast<std::size_t>(c.precision) : SIZE_MAX;
        if (wide) {
          const wchar_t* text = va_arg(ap, const wchar_t*);
          std::string narrow;
          if (text == nullptr) {
            narrow = "(null)";
          } else {
            for (std::size_t i = 0; text[i] != 0 && i < limit; ++i) narrow.push_back(NarrowChar(static_cast<std::wint_t>(text[i])));
          }
          if (narrow.size() > limit) narrow.resize(limit);
          Pad(out, c, narrow.data(), narrow.size());
        } else {
          const char* text = va_arg(ap, const char*);
          if (text == nullptr) text = "(null)";
          // The limit is tested before the character, so with a precision the text needs no
          // terminator within that length.
          std::size_t length = 0;
          while (length < limit && text[length] != '\0') ++length;
          Pad(out, c, text, length);
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        // A long double must be taken from the list as one, though its value is then narrowed to
        // double for AppendReal.
        double value = c.size == Size::LongDouble ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
        RealFormatSpec spec;
        spec.conversion = letter;
        spec.width = c.width;
        spec.precision = c.precision;
        spec.left_justify = c.left;
        spec.plus_sign = c.plus;
        spec.space_sign = c.space;
        spec.alternate = c.alternate;
        spec.zero_pad = c.zero;
        AppendReal(out, value, spec);
        break;
      }
      // The pointer is taken from the list so that the arguments after it still line up.
      case 'n':
        (void)va_arg(ap, void*);
        break;
      default:
        out.push_back(letter);  // "%%" and unknown letters
        break;
    }
  }
  va_end(ap);
}

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
}
