// The message box as a modal dialog (class "#32770") made of a STATIC text and BUTTON controls,
// with the icon drawn by the dialog itself: the text wrapped to at most three quarters of the
// desktop width, the buttons of the box's MB_ type in a row under it, the MB_DEFBUTTONn one the
// default and focused, the whole centred on the owner (or the desktop). The owner is disabled
// while the box is open, enabled and activated again before it goes. Return presses the default
// (or focused) button, Escape and the close box Cancel (OK for MB_OK; a box with neither has its
// close box greyed), Tab moves between the buttons, Space presses the focused one. The dialog's
// loop dispatches the thread's sent and posted messages.
//
// A box whose button was chosen before it opens (the responder, or the default button when
// nobody waits) is shown and closed on the loop's first turn.
#pragma once

#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/window/message_box.h"
#include "platform/window/window_types.h"

namespace platform::dialogs {

// Makes MessageBoxA show this dialog (SetMessageBoxShower).
void InstallMessageBoxDialog();

// The shower itself.
int ShowMessageBoxDialog(const MessageBoxRecord& box, const std::vector<int>& buttons, int chosen);

// Where the parts of a box go, in client coordinates.
struct MessageBoxLayout {
  win::RECT icon{};  // empty without an icon
  win::RECT text{};
  std::vector<win::RECT> buttons;
  int width = 0;  // client size
  int height = 0;
};

inline constexpr int kMessageBoxButtonWidth = 75;
inline constexpr int kMessageBoxButtonHeight = 23;

// The layout for a text of `textWidth` x `textHeight` pixels (already wrapped), with or without
// an icon, and `buttons` buttons.
MessageBoxLayout LayOutMessageBox(int textWidth, int textHeight, bool icon, int buttons);

// The caption of a button id ("OK", "Cancel", "&Abort", ...).
const char* MessageBoxButtonText(int id);

}  // namespace platform::dialogs
