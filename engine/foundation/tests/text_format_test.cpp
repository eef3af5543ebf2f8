/*
 * Checks the printf-style formatter on integers, texts, characters and pointers. AppendFormat adds
 * to the end of a string, so a test that reuses one clears it between calls. Formats a compiler
 * would reject go through Unchecked(), which passes its arguments on as a va_list to
 * AppendFormatV.
 */
#include "engine/foundation/text_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace {

// Without the compiler's format check, so that the runtime's own prefixes can be given.
std::string Unchecked(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
  return out;
}

TEST(TextFormat, IntegersTextsAndCharacters) {
  std::string out;
  AppendFormat(out, "%d|%5d|%-5d|%05d|%+d|% d|%x|%X|%#x|%o|%u", -42, 42, 42, 42, 42, 42, 255u, 255u, 255u, 8u, 4000000000u);
  EXPECT_EQ(out, "-42|   42|42   |00042|+42| 42|ff|FF|0xff|10|4000000000");
  out.clear();
  AppendFormat(out, "%s|%6s|%-6s|%.2s|%c|%3c|%%", "abc", "abc", "abc", "abc", 'z', 'y');
  EXPECT_EQ(out, "abc|   abc|abc   |ab|z|  y|%");
  out.clear();
  AppendFormat(out, "%lld|%llu|%hd|%hhu|%zu|%ld", static_cast<long long>(INT64_MIN), static_cast<unsigned long long>(UINT64_MAX),
               static_cast<short>(-2), static_cast<unsigned char>(200), static_cast<std::size_t>(77), 123456789L);
  EXPECT_EQ(out, "-9223372036854775808|18446744073709551615|-2|200|77|123456789");
}

TEST(TextFormat, StarsAndNegativeStars) {
  std::string out;
  // A negative star width means left-justified, so -4 pads 7 on the right; a negative star
  // precision counts as none, so the whole text appears.
  AppendFormat(out, "[%*d][%*d][%.*s][%.*s]", 4, 7, -4, 7, 2, "abcdef", -1, "abcdef");
  EXPECT_EQ(out, "[   7][7   ][ab][abcdef]");
}

TEST(TextFormat, RuntimePrefixesAndOddConversions) {
  EXPECT_EQ(Unchecked("%I64d|%I64u|%I32d|%Id", static_cast<long long>(-5), static_cast<unsigned long long>(1) << 40, -6,
                      static_cast<std::ptrdiff_t>(-7)),
            "-5|1099511627776|-6|-7");
  EXPECT_EQ(Unchecked("%hs|%hc|%Fs|%Ns", "narrow", 'n', "far", "near"), "narrow|n|far|near");
  // Wide characters are narrowed to single bytes: U+00E9 becomes 0xE9, while U+4E00 and U+263A
  // have no such byte and become question marks.
  EXPECT_EQ(Unchecked("%ls|%S|%lc|%C", L"h\u00e9\u4e00", L"wide", static_cast<wint_t>(L'\u00fc'), static_cast<wint_t>(0x263A)),
            "h\xe9?|wide|\xfc|?");
  // An unknown conversion prints its own letter and drops the width.
  EXPECT_EQ(Unchecked("%y|%5y|100%%"), "y|y|100%");
  // A lone percent sign at the end prints nothing.
  EXPECT_EQ(Unchecked("%5%|end%"), "%|end");
  int untouched = 1234;
  EXPECT_EQ(Unchecked("ab%ncd", &untouched), "abcd");
  EXPECT_EQ(untouched, 1234);  // %n never writes through its pointer
  // Width is a minimum, so the six characters of (null) are not cut to 5.
  EXPECT_EQ(Unchecked("%s|%5s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)), "(null)|(null)");
  // The zero flag pads texts too, not just numbers.
  EXPECT_EQ(Unchecked("%05s", "ab"), "000ab");
}

TEST(TextFormat, PointersInUpperCaseHex) {
  std::string out;
  AppendFormat(out, "%p", reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xBEEF)));
  // Two digits for each byte of a pointer, less the four of BEEF: with 8-byte pointers that is 12
  // zeros.
  EXPECT_EQ(out, std::string(2 * sizeof(void*) - 4, '0') + "BEEF");
}

TEST(TextFormat, NullFormatWritesNothing) {
  std::string out = "kept";
  // This list was never started, so a null format has to return before any argument is read.
  va_list none{};
  AppendFormatV(out, nullptr, none);
  EXPECT_EQ(out, "kept");
}

}  // namespace
