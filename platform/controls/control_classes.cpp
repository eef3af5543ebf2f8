/*
 * Registers the window classes of the built-in controls and gives their procedures shared ways to
 * reach the parent window. Registration can be repeated, because a class name that is already
 * taken counts as registered. At run time a control reports events through WM_COMMAND and asks the
 * parent for its background brush while painting; both are synchronous SendMessage calls, so the
 * parent's handler has run when they return.
 */
#include "platform/controls/control_classes.h"

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/listbox.h"
#include "platform/controls/progress.h"
#include "platform/controls/richedit_messages.h"
#include "platform/controls/scrollbar.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/static_control.h"
#include "platform/controls/trackbar.h"
#include "platform/controls/updown.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/system_colours.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/send_message.h"
#include "platform/window/window_class.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::controls {

namespace {

bool Register(const char* name, win::WNDPROC proc) {
  win::WNDCLASS c{};
  c.style = win::CS_DBLCLKS;
  c.lpfnWndProc = proc;
  c.lpszClassName = name;
  // An existing registration counts: RegisterClass refuses a name that is taken.
  return win::RegisterClass(&c) != 0 || win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool RegisterControlClasses() {
  bool all = Register("BUTTON", &ButtonProc);
  // Each call stands left of "&& all", so it runs even after an earlier class failed; the other
  // order would skip the rest.
  all = Register("STATIC", &StaticProc) && all;
  all = RegisterScrollBarClass() && all;
  all = RegisterListBoxClass() && all;
  all = RegisterTrackbarClass() && all;
  all = RegisterProgressClass() && all;
  all = RegisterEditClass() && all;
  all = RegisterComboBoxClass() && all;
  all = RegisterUpDownClass() && all;
  RegisterRichEditModules();
  return all;
}

void NotifyParent(win::HWND control, win::WORD code) {
  win::HWND parent = win::GetParent(control);
  // A control without a parent has nobody to tell, so the code is dropped.
  if (!parent) return;
  const auto id = static_cast<int>(win::GetWindowLongPtr(control, win::GWLP_ID));
  win::SendMessage(parent, win::WM_COMMAND, win::MAKEWPARAM(id, code), reinterpret_cast<win::LPARAM>(control));
}

win::HBRUSH ControlBrush(win::HWND control, win::HDC dc, win::UINT message, int default_text_colour) {
  // The default colours go into the context before the parent is asked, so colours the parent sets
  // in its handler stay in force.
  win::SetTextColor(dc, win::GetSysColor(default_text_colour));
  win::SetBkColor(dc, win::GetSysColor(win::COLOR_BTNFACE));
  win::HWND parent = win::GetParent(control);
  if (parent) {
    const win::LRESULT answer =
        win::SendMessage(parent, message, reinterpret_cast<win::WPARAM>(dc), reinterpret_cast<win::LPARAM>(control));
    if (answer != 0) return reinterpret_cast<win::HBRUSH>(answer);
  }
  return win::GetSysColorBrush(win::COLOR_BTNFACE);
}

}  // namespace platform::controls
