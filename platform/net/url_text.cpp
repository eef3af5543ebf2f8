/*
 * Converts URL text to and from its percent-encoded form one byte at a time. Both directions build
 * their result in a separate string and keep no state between calls.
 */
#include "platform/net/url_text.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unsafe(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}': return true;
    default: return false;
  }
}

}  // namespace

namespace win {

long CoInternetParseUrl(std::string_view url, int action, std::string& out) {
  out.clear();
  if (action != PARSE_UNESCAPE) return static_cast<long>(0x80070057L);  // E_INVALIDARG
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    // A '%' without two hexadecimal digits after it is copied as it stands: "%41" becomes "A",
    // while "%4" and "%zz" stay unchanged.
    if (c == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
      i += 2;
    }
    if (c == '\0') break;
    out.push_back(c);
  }
  return 0;
}

}  // namespace win

namespace platform {

std::string EncodeUrlForFetch(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' itself does not count as unsafe, so escapes already in the URL are not encoded twice: "a
    // b%20c" becomes "a%20b%20c".
    if (!Unsafe(c)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

}  // namespace platform
