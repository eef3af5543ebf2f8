// Arbitrary bytes as the text of an up-down control's buddy, read in base 10 or 16 (the first
// byte chooses). A number read must be what the C library reads from the same characters with
// the separators taken out, and must read back the same from the text the control writes for it.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/controls/updown.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int base = (data[0] & 1) ? 16 : 10;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  int value = 0;
  if (!platform::controls::ReadBuddyNumber(text, base, &value)) return 0;

  std::string plain;
  for (char c : text) {
    if (c != ',' && c != ' ' && c != '\t') plain += c;
  }
  Check(!plain.empty() && plain.find('\0') == std::string::npos);
  errno = 0;
  char* end = nullptr;
  const long long expected = std::strtoll(plain.c_str(), &end, base);
  Check(errno == 0 && end == plain.c_str() + plain.size() && expected == value);

  if (base == 10) {
    for (bool thousands : {true, false}) {
      int again = 0;
      Check(platform::controls::ReadBuddyNumber(platform::controls::BuddyText(value, 10, thousands), 10, &again));
      Check(again == value);
    }
  } else if (value <= 0xFFFF) {
    int again = 0;
    Check(platform::controls::ReadBuddyNumber(platform::controls::BuddyText(value, 16, true), 16, &again));
    Check(again == value);
  }
  return 0;
}
