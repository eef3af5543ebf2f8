// The screen-saver library: the program supplies its saver window procedure, its configuration
// dialog procedure and its dialog-class registration; the library reads the command line and
// runs the saver window, the preview window or the configuration dialog.
//
// Saver: a topmost WS_POPUP window over the whole virtual desktop. Preview: a WS_CHILD window
// filling the client area of the given parent. Both use the program's procedure, which hands
// what it does not answer to DefScreenSaverProc; the library's loop ends when the window has
// gone. Configuration: dialog resource DLG_SCRNSAVECONFIGURE (a hidden dialog) with the
// program's dialog procedure, after RegisterDialogClasses answered non-zero.
//
// On a headless desktop no one can move the mouse: the saver (and the preview) also ends once
// the handle named with EndSaverWhenSignalled is signalled (the program names its worker
// thread). On a screen it stays until input ends it.
#pragma once

#include <functional>
#include <string_view>

#include "platform/window/dialog_box.h"
#include "platform/window/window_types.h"

namespace win {

inline constexpr WORD DLG_SCRNSAVECONFIGURE = 2003;

// The saver's default procedure. Outside the preview, a key or button press, a mouse move of
// more than a few pixels from where the mouse was first seen, or the loss of activation ends the
// saver (WM_CLOSE is posted to the window, once). Everything else goes to DefWindowProc.
LRESULT DefScreenSaverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win

namespace platform::saver {

struct ScreenSaverProcedures {
  win::WNDPROC saver_proc = nullptr;
  win::DLGPROC configure_dialog = nullptr;
  win::BOOL (*register_dialog_classes)(win::HINSTANCE instance) = nullptr;
};

struct SaverOptions {
  bool headless = true;
  win::HINSTANCE instance = nullptr;  // the program's module
  // A display back-end on this thread (SDL), pumped between waits: it answers how long the loop
  // may wait before the next pump, or a negative value once the user quit, which ends the saver.
  std::function<int()> pump;
};

// Exit codes of RunScreenSaver.
inline constexpr int kSaverEnded = 0;
inline constexpr int kSaverFailed = -1;  // bad command, missing or bad window, no window made

// Runs the command line to its end on the calling thread, which becomes the saver's main thread.
// The password change (Windows 9x only) and unknown switches answer kSaverFailed at once, as does a
// preview without a window handle or with one that is not a window.
int RunScreenSaver(const ScreenSaverProcedures& procedures, std::string_view command_line,
                   const SaverOptions& options);

// The state of the current (or last) run, as the program's procedures see it.
bool IsPreview();
bool IsHeadless();
win::HWND SaverWindow();  // null when no saver or preview window exists
win::HINSTANCE SaverInstance();

// Headless runs end the saver once handle is signalled; null forgets the handle. The handle must
// stay open until it is forgotten or the saver window has gone.
void EndSaverWhenSignalled(win::HANDLE handle);

}  // namespace platform::saver
