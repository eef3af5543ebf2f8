// Modal dialog boxes from dialog templates. A template is known by its resource id; the layer has
// no resource files, so the code that owns a dialog registers the template it shows.
//
// DialogBoxParam creates the dialog window (class "#32770") without showing it, hands the dialog
// procedure WM_INITDIALOG (wParam 0, lParam the init value), shows the dialog when the template
// has WS_VISIBLE, then runs a modal message loop until EndDialog; then it destroys the dialog and
// answers the value given to EndDialog. EndDialog called during WM_INITDIALOG ends the dialog
// before any message is pumped. WM_QUIT ends the loop too (the quit is posted again for the
// caller's loop) and the answer is then -1.
//
// The loop hands each message to IsDialogMessage first: the dialog's keyboard (Tab and Shift+Tab
// between the WS_TABSTOP controls, Return the default button, Escape IDCANCEL).
//
// The dialog procedure sees every message after the window's creation; when it answers FALSE
// the dialog's default handling applies: WM_CLOSE becomes WM_COMMAND IDCANCEL, everything else
// goes to DefWindowProc (so a dialog is never destroyed by WM_CLOSE).
//
// A thread whose display back-end must be pumped between messages (SDL on the main thread)
// installs its pump with SetModalLoopPump: the modal loops on that thread then take every waiting
// message, call the pump and sleep no longer than it answers; a negative answer (the user ended
// the program) cancels the dialog as its close box does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/window_types.h"

namespace win {

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

inline const CHAR* MAKEINTRESOURCE(WORD id) {
  return reinterpret_cast<const CHAR*>(static_cast<std::uintptr_t>(id));
}

// -1 (ERROR_RESOURCE_NAME_NOT_FOUND) when no template has that id, or when the window cannot
// be made.
INT_PTR DialogBoxParam(HINSTANCE instance, const CHAR* template_name, HWND parent, DLGPROC proc,
                       LPARAM init_param);
inline INT_PTR DialogBox(HINSTANCE instance, const CHAR* template_name, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, parent, proc, 0);
}
// Marks the dialog for ending with result; FALSE when the window is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT DM_GETDEFID = 0x0400;
inline constexpr WORD DC_HASDEFID = 0x534B;
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;

// The dialog keyboard for a message of the dialog or one of its controls: a key down of Tab
// (Shift+Tab backwards) moves the focus to the next enabled, visible WS_TABSTOP control; Return
// sends WM_COMMAND(id, BN_CLICKED) for the focused push button, else the DM_GETDEFID answer, else
// IDOK; Escape sends WM_COMMAND(IDCANCEL). A control whose WM_GETDLGCODE asks for the key
// (DLGC_WANTTAB, DLGC_WANTALLKEYS) keeps it. TRUE when the message was taken.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

}  // namespace win

namespace platform {

struct DialogTemplate {
  win::DWORD style = 0;
  win::DWORD ex_style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string caption;
};

// Installs (or, given an empty function, removes) the pump of the calling thread's modal loops.
void SetModalLoopPump(std::function<int()> pump);

// Registers (or replaces) the template of a resource id.
void RegisterDialogTemplate(win::WORD id, const DialogTemplate& dialog_template);

}  // namespace platform
