#include "platform/system/keyboard_layout.h"

namespace win {
namespace {

constexpr std::int16_t kShift = 0x100;
constexpr std::int16_t kControl = 0x200;

struct PunctuationKey {
  char plain;
  char shifted;
  std::int16_t key;
};

// The keys that carry two printable characters besides the letters and digits.
constexpr PunctuationKey kPunctuation[] = {
    {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
    {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};

// The characters over the digit keys 0 to 9.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

std::int16_t VkKeyScan(char character) {
  const auto c = static_cast<unsigned char>(character);
  if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(kShift | c);
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c);
  for (int d = 0; d < 10; ++d) {
    if (kShiftedDigits[d] == character) return static_cast<std::int16_t>(kShift | ('0' + d));
  }
  for (const PunctuationKey& p : kPunctuation) {
    if (p.plain == character) return p.key;
    if (p.shifted == character) return static_cast<std::int16_t>(kShift | p.key);
  }
  switch (c) {
    case ' ':
      return 0x20;
    case '\t':
      return 0x09;
    case '\r':
      return 0x0D;
    case '\n':
      return static_cast<std::int16_t>(kControl | 0x0D);
    case '\b':
      return 0x08;
    case 0x1B:
      return 0x1B;
    default:
      break;
  }
  // Ctrl with a letter types the control characters 1 to 26.
  if (c >= 1 && c <= 26) return static_cast<std::int16_t>(kControl | ('A' + c - 1));
  return -1;
}

}  // namespace win
