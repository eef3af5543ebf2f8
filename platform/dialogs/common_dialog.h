// What every common dialog shares: a modal "#32770" window of the dialog's own controls, its
// title printed as "Dialog: KIND: TITLE" when printing is on (marquee-run), and its answer.
//
// The answer comes from the responder when it has one for the dialog (applied on the loop's first
// turn through the dialog's own checks), else from the user when dialogs wait for one (a
// display), else the dialog is cancelled at once. A watcher installed in-process sees each dialog
// shown and painted before any answer is applied; it may press the dialog's buttons itself.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/dialogs/answer_file.h"
#include "platform/window/dialog_box.h"
#include "platform/window/window_types.h"

namespace platform::dialogs {

struct DialogControl {
  const char* window_class = "STATIC";
  std::string text;
  win::DWORD style = 0;
  win::RECT place{};
  int id = 0;
};

struct CommonDialog {
  AnswerKind kind = AnswerKind::kCancel;
  std::string title;
  win::HWND owner = nullptr;
  int width = 300;  // client size
  int height = 200;
  std::vector<DialogControl> controls;  // in tab order; ids 1 (IDOK) and 2 (IDCANCEL) end it
  // After the controls are made.
  std::function<void(CommonDialog& dialog)> initialise;
  // An answer of the dialog's kind: true confirms, false cancels.
  std::function<bool(CommonDialog& dialog, const DialogAnswer& answer)> apply;
  // The user pressed OK: true confirms, false keeps the dialog open.
  std::function<bool(CommonDialog& dialog)> confirm;
  // Every WM_COMMAND of a control other than OK and Cancel.
  std::function<void(CommonDialog& dialog, int id, int code)> command;
  // Drawing of the dialog's own (after the face colour), and a left click on the dialog itself.
  std::function<void(CommonDialog& dialog, win::HDC dc)> paint;
  std::function<void(CommonDialog& dialog, win::POINT at)> click;
  // Any other message of the dialog: an answer when it takes the message.
  std::function<std::optional<win::LRESULT>(CommonDialog& dialog, win::UINT message, win::WPARAM wparam, win::LPARAM lparam)> message;

  // While it is open.
  win::HWND window = nullptr;
  std::map<int, win::HWND> made;
  win::HWND Control(int id) const;
  std::string TextOf(int id) const;
  void SetText(int id, const std::string& text) const;
};

// Shows the dialog modally and answers whether it was confirmed.
bool RunCommonDialog(CommonDialog& dialog);

// The name printed for a kind ("color", "open", ...).
const char* DialogKindName(AnswerKind kind);

// Prints "Dialog: KIND: TITLE" on standard output for each dialog that opens.
void SetPrintCommonDialogs(bool print);
// Whether a dialog the responder leaves without an answer waits for the user.
void SetCommonDialogsWaitForUser(bool wait);
// Sees each dialog once it is shown; empty takes it away.
using CommonDialogWatcher = std::function<void(win::HWND dialog, AnswerKind kind, const std::string& title)>;
void SetCommonDialogWatcher(CommonDialogWatcher watcher);

}  // namespace platform::dialogs

namespace win {

// The failure of the thread's last common dialog (0 after one that was confirmed or cancelled).
DWORD CommDlgExtendedError();
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
inline constexpr DWORD CFERR_NOFONTS = 0x2001;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

}  // namespace win

namespace platform::dialogs {
// Sets the thread's common-dialog error.
void SetCommDlgError(win::DWORD error);
}  // namespace platform::dialogs
