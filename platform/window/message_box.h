// Message boxes on a headless desktop: every box is recorded (owner, caption, text, type) and
// answered at once with its default button, unless a host-installed sink answers it. The
// marquee-run host installs a sink that prints each box on standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace win {

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONHAND = MB_ICONERROR;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_DEFMASK = 0x00000F00;

// Answers the button chosen (IDOK ...), or 0 for an unknown button set (ERROR_INVALID_PARAMETER).
// A null caption reads "Error".
int MessageBox(HWND owner, const CHAR* text, const CHAR* caption, UINT type);

}  // namespace win

namespace platform {

struct MessageBoxRecord {
  win::HWND owner;
  std::string text;
  std::string caption;
  win::UINT type;
  int answer;  // filled in once the box has been answered
};

// Sees each box before it is answered, on the thread that shows it, with no lock held. Answers
// the button to choose, or 0 for the default button; a button the box does not have counts as 0.
using MessageBoxSink = std::function<int(const MessageBoxRecord&)>;

// Installs a sink (empty: none) and answers the one before.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// The sink of the marquee-run host: prints "MessageBox: <caption>: <text>" and a new line on
// standard output and takes the default button.
int PrintMessageBox(const MessageBoxRecord& box);

// The dialog that puts a box on screen (platform/dialogs installs it): called on the box's thread
// with the box, its buttons in order and the button already chosen (0 when the user is to
// choose); answers the button pressed. Without one the box is answered at once.
using MessageBoxShower = int (*)(const MessageBoxRecord& box, const std::vector<int>& buttons, int chosen);
void SetMessageBoxShower(MessageBoxShower shower);
// Whether a box that its sink leaves unanswered waits for the user (a display with a user at
// it); by default it takes its default button at once, as on the headless desktop.
void SetMessageBoxesWaitForUser(bool wait);

// The boxes shown since the last clear, in order.
std::vector<MessageBoxRecord> MessageBoxesShown();
void ClearMessageBoxes();

}  // namespace platform
