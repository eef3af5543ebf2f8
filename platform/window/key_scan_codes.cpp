/*
 * Maps a virtual key to its keyboard scan code and extended flag, which PostKeyLocked packs into
 * bits 16 to 24 of a key message's lParam. Letters, digits and function keys in regular runs are
 * computed or looked up first; the switch takes the rest. Several keys share a code and differ
 * only in the flag, so the two values belong together.
 */
#include "platform/window/key_scan_codes.h"

namespace platform {

ScanCode ScanCodeOf(win::BYTE vk) {
  // In alphabetical order, while the codes follow the key positions: Q at index 16 gives 0x10 and
  // W at index 22 gives 0x11.
  static constexpr win::BYTE kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // The same codes as the navigation keys in the switch, without the extended flag: numpad 7 and
  // HOME both give 0x47.
  static constexpr win::BYTE kNumpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (vk >= 'A' && vk <= 'Z') return {kLetters[vk - 'A'], false};
  // '5' gives 0x02 + 4 = 0x06. Zero sits after nine on the keyboard, so it has its own line.
  if (vk >= '1' && vk <= '9') return {static_cast<win::BYTE>(0x02 + vk - '1'), false};
  if (vk == '0') return {0x0B, false};
  if (vk >= 0x60 && vk <= 0x69) return {kNumpad[vk - 0x60], false};
  // F10 ends this run at 0x44; F11 and F12 do not continue it and are in the switch.
  if (vk >= 0x70 && vk <= 0x79) return {static_cast<win::BYTE>(0x3B + vk - 0x70), false};  // F1-F10
  // F23 ends this run at 0x6E, and F24 breaks it with 0x76.
  if (vk >= 0x7C && vk <= 0x86) return {static_cast<win::BYTE>(0x64 + vk - 0x7C), false};  // F13-F23
  switch (vk) {
    case 0x08: return {0x0E, false};  // BACK
    case 0x09: return {0x0F, false};  // TAB
    case 0x0D: return {0x1C, false};  // RETURN
    // The side-neutral SHIFT, CONTROL and MENU answer the codes of the left-hand keys.
    case 0x10: return {0x2A, false};  // SHIFT
    case 0x11: return {0x1D, false};  // CONTROL
    case 0x12: return {0x38, false};  // MENU
    // Shares 0x45 with NUMLOCK, which is the one marked extended.
    case 0x13: return {0x45, false};  // PAUSE
    case 0x14: return {0x3A, false};  // CAPITAL
    case 0x1B: return {0x01, false};  // ESCAPE
    case 0x20: return {0x39, false};  // SPACE
    case 0x21: return {0x49, true};   // PRIOR
    case 0x22: return {0x51, true};   // NEXT
    case 0x23: return {0x4F, true};   // END
    case 0x24: return {0x47, true};   // HOME
    case 0x25: return {0x4B, true};   // LEFT
    case 0x26: return {0x48, true};   // UP
    case 0x27: return {0x4D, true};   // RIGHT
    case 0x28: return {0x50, true};   // DOWN
    case 0x2C: return {0x37, true};   // SNAPSHOT
    case 0x2D: return {0x52, true};   // INSERT
    case 0x2E: return {0x53, true};   // DELETE
    case 0x5B: return {0x5B, true};   // LWIN
    case 0x5C: return {0x5C, true};   // RWIN
    case 0x5D: return {0x5D, true};   // APPS
    case 0x6A: return {0x37, false};  // MULTIPLY
    case 0x6B: return {0x4E, false};  // ADD
    case 0x6D: return {0x4A, false};  // SUBTRACT
    case 0x6E: return {0x53, false};  // DECIMAL
    case 0x6F: return {0x35, true};   // DIVIDE
    case 0x7A: return {0x57, false};  // F11
    case 0x7B: return {0x58, false};  // F12
    case 0x87: return {0x76, false};  // F24
    case 0x90: return {0x45, true};   // NUMLOCK
    case 0x91: return {0x46, false};  // SCROLL
    case 0xA0: return {0x2A, false};  // LSHIFT
    case 0xA1: return {0x36, false};  // RSHIFT
    // Left and right SHIFT have different codes, whereas CONTROL and MENU tell their sides apart
    // by the flag alone.
    case 0xA2: return {0x1D, false};  // LCONTROL
    case 0xA3: return {0x1D, true};   // RCONTROL
    case 0xA4: return {0x38, false};  // LMENU
    case 0xA5: return {0x38, true};   // RMENU
    case 0xBA: return {0x27, false};  // OEM_1
    case 0xBB: return {0x0D, false};  // OEM_PLUS
    case 0xBC: return {0x33, false};  // OEM_COMMA
    case 0xBD: return {0x0C, false};  // OEM_MINUS
    case 0xBE: return {0x34, false};  // OEM_PERIOD
    case 0xBF: return {0x35, false};  // OEM_2
    case 0xC0: return {0x29, false};  // OEM_3
    case 0xDB: return {0x1A, false};  // OEM_4
    case 0xDC: return {0x2B, false};  // OEM_5
    case 0xDD: return {0x1B, false};  // OEM_6
    case 0xDE: return {0x28, false};  // OEM_7
    // An unlisted key, such as a mouse button, gets a default ScanCode and no error, so its key
    // message is still posted.
    default: return {};
  }
}

}  // namespace platform
