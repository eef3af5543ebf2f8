// Arbitrary bytes as number texts. Every reader must stop inside the text, and a real read by
// ReadNumberText must be the value that the C library reads from the same characters (its
// exponent letter D taken as E): same length, same value, except that a value below the smallest
// normal real may read as 0.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/number_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckAgainstLibrary(const char* text, const char* end, double value) {
  const char* start = text;
  while (start < end && IsSpaceChar(static_cast<unsigned char>(*start))) ++start;
  std::string spelled(start, end);
  for (char& c : spelled) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  char* library_end = nullptr;
  const double expected = std::strtod(spelled.c_str(), &library_end);
  Check(library_end == spelled.c_str() + spelled.size());
  Check(value == expected || (value == 0.0 && std::fabs(expected) < DBL_MIN));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* begin = text.c_str();
  const char* limit = begin + std::char_traits<char>::length(begin);

  const char* end = nullptr;
  const double value = ReadNumberText(begin, &end);
  Check(end >= begin && end <= limit);
  if (end == begin) {
    Check(value == 0.0);
  } else {
    CheckAgainstLibrary(begin, end, value);
    // The characters taken read alone to the same number.
    const std::string taken(begin, end);
    const char* again_end = nullptr;
    const double again = ReadNumberText(taken.c_str(), &again_end);
    Check(again_end == taken.c_str() + taken.size() && again == value);
  }

  ParseHexDigits(begin, &end);
  Check(end >= begin && end <= limit);
  ParseBinaryDigits(begin, &end);
  Check(end >= begin && end <= limit);
  const double parsed = ParseNumberText(begin);
  Check(!std::isnan(parsed));
  return 0;
}
