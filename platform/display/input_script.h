// Replayed input: one event a line, "MS VERB ARGS" separated by blanks, MS the run time in
// milliseconds (a decimal integer, never smaller than the line before):
//   MS move X Y                      the cursor to desktop point X, Y
//   MS down left|right|middle        a button at the cursor (up likewise)
//   MS wheel N                       the signed wheel delta (120 a notch)
//   MS key VK down|up                a key: a virtual-key name without VK_ (case ignored), one
//                                    letter or digit for its key, or a decimal code 1-254
//   MS text "..."                    WM_CHAR per byte; \\, \" and \xHH stand for one byte each
// "#" starts a comment outside quotes; blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/input_injection.h"

namespace platform::display {

struct InputEvent {
  enum class Kind { kMove, kButton, kWheel, kKey, kText };
  std::uint64_t ms = 0;
  Kind kind = Kind::kMove;
  int line = 0;
  int x = 0, y = 0;              // move
  MouseButton button = MouseButton::kLeft;
  bool down = false;             // button, key
  int delta = 0;                 // wheel
  int key = 0;                   // key
  std::string text;              // text (bytes)
  bool operator==(const InputEvent&) const = default;
};

// Parses a whole file. On failure error is "LINE: what is wrong" and events hold the lines before.
bool ParseInputScript(std::string_view text, std::vector<InputEvent>* events, std::string* error);

// A key's code by name (without VK_, case ignored), 0 when there is none.
int VirtualKeyByName(std::string_view name);

// "WxHxBPP": W and H from 64 to 8192, W x H at most 2^26, BPP one of 8, 15, 16, 24, 32.
bool ParseDesktopSize(std::string_view text, int* width, int* height, int* bits, std::string* error);

}  // namespace platform::display
