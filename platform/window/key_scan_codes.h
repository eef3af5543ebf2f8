// The scan code (bits 16-23 of a key message's lParam) and extended-key flag (bit 24) of each
// virtual key of the classic keyboard.
#pragma once

#include "platform/base/win_types.h"

namespace platform {

struct ScanCode {
  win::BYTE code = 0;
  bool extended = false;
};

ScanCode ScanCodeOf(win::BYTE virtual_key);

}  // namespace platform
