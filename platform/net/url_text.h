// Byte-wise URL texts: the percent decoder that stands for CoInternetParseUrl(PARSE_UNESCAPE),
// and the encoder of the bytes that a URL handed to the transfer library may not hold as they
// are.
#pragma once

#include <string>
#include <string_view>

namespace win {

inline constexpr int PARSE_UNESCAPE = 19;

// Every "%XX" with two hexadecimal digits becomes its byte; everything else stays. The text ends
// at a decoded NUL byte, as it would after its way through a wide string. Answers S_OK (0), or
// E_INVALIDARG for an action other than PARSE_UNESCAPE.
long CoInternetParseUrl(std::string_view url, int action, std::string& out);

}  // namespace win

namespace platform {

// Percent-encodes blanks, control bytes, bytes from 0x80 and " < > \ ^ ` { | }.
std::string EncodeUrlForFetch(std::string_view url);

}  // namespace platform
