// The screen-saver command line: the first switch letter after blanks, '-' and '/', in either
// case, with the window handle that may follow it (blanks or one ':' between, decimal digits).
//
//   s            the saver, full screen
//   p HANDLE     preview inside the window HANDLE (l is the same)
//   c [HANDLE]   the configuration dialog, owned by HANDLE when given
//   a [HANDLE]   change the password (Windows 9x only)
//   (nothing)    the configuration dialog without an owner
//   other        not a saver command
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::saver {

enum class SaverMode { kSaver, kPreview, kConfigure, kChangePassword, kUnknown };

struct SaverCommand {
  SaverMode mode = SaverMode::kUnknown;
  bool has_handle = false;   // decimal digits followed the switch
  std::uintptr_t handle = 0; // their value (a window handle of the platform)
};

SaverCommand ParseSaverCommandLine(std::string_view line);

}  // namespace platform::saver
