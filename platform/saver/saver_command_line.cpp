/*
 * Reads the line once from left to right: leading blanks and switch marks are skipped, one letter
 * picks the mode, and the text right after it is scanned for a handle. Unreadable text gives
 * kUnknown or no handle rather than an error.
 */
#include "platform/saver/saver_command_line.h"

#include <limits>

namespace platform::saver {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

SaverMode ModeOf(char letter) {
  switch (letter) {
    case 's': case 'S': return SaverMode::kSaver;
    case 'p': case 'P': case 'l': case 'L': return SaverMode::kPreview;
    case 'c': case 'C': return SaverMode::kConfigure;
    case 'a': case 'A': return SaverMode::kChangePassword;
    default: return SaverMode::kUnknown;
  }
}

// The handle after the switch letter: blanks, at most one ':', blanks, then decimal digits.
void ReadHandle(std::string_view rest, SaverCommand& command) {
  std::size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size() && rest[i] == ':') ++i;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  constexpr std::uintptr_t kMax = std::numeric_limits<std::uintptr_t>::max();
  std::uintptr_t value = 0;
  bool digits = false;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    auto digit = static_cast<std::uintptr_t>(rest[i] - '0');
    // Tested before the multiply, which would wrap round. With 64 bits, 1844674407370955161 takes
    // a further 5 but not a 6; the return leaves has_handle false and handle 0.
    if (value > (kMax - digit) / 10) return;  // too long to be a handle: none
    value = value * 10 + digit;
    // Tells "/p 0", a handle of value 0, from "/p", no handle.
    digits = true;
  }
  command.has_handle = digits;
  command.handle = digits ? value : 0;
}

}  // namespace

SaverCommand ParseSaverCommandLine(std::string_view line) {
  SaverCommand command;
  std::size_t i = 0;
  while (i < line.size() && (IsBlank(line[i]) || line[i] == '-' || line[i] == '/')) ++i;
  if (i == line.size()) {
    command.mode = SaverMode::kConfigure;
    return command;
  }
  command.mode = ModeOf(line[i]);
  if (command.mode != SaverMode::kUnknown) ReadHandle(line.substr(i + 1), command);
  return command;
}

}  // namespace platform::saver
