// Arbitrary bytes through the fetch-URL encoder and the unescaping decoder: the encoded text holds
// only printable ASCII without the unsafe characters, and decoding it gives the input back (up to
// its first NUL byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/url_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string encoded = platform::EncodeUrlForFetch(input);
  for (const char ch : encoded) {
    const auto c = static_cast<unsigned char>(ch);
    Check(c > 0x20 && c < 0x7F && std::strchr("\"<>\\^`{|}", ch) == nullptr);
  }
  // A '%' of the input stays as it is, so only inputs without one decode back exactly.
  std::string decoded;
  Check(win::CoInternetParseUrl(encoded, win::PARSE_UNESCAPE, decoded) == 0);
  if (input.find('%') == std::string::npos) Check(decoded == input.substr(0, input.find('\0')));
  std::string again;
  win::CoInternetParseUrl(input, win::PARSE_UNESCAPE, again);
  Check(again.size() <= input.size());
  return 0;
}
