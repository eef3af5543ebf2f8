/*
 * Runs a modal dialog described by a CommonDialog: its size, controls and callbacks.
 * RunCommonDialog decides whether the dialog is to be answered at once, disables the owner and
 * enters DialogBoxParam with a Running record on its stack. CommonDialogProc receives that record
 * with WM_INITDIALOG, lets Initialise make the controls, and then routes messages to the
 * callbacks. A user's click and a ready-made answer both end in Finish, which closes the dialog
 * once. The print, wait and watcher settings are shared by all threads, while the error code and
 * the list of open dialogs belong to each thread.
 */
#include "platform/dialogs/common_dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/controls/button_messages.h"
#include "platform/controls/control_classes.h"
#include "platform/dialogs/responder.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/window/activation.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::dialogs {
namespace {

constexpr win::WORD kTemplateId = 0x7F11;
// Posted by Initialise to its own window, so the answer is applied from the message loop and not
// during creation.
constexpr win::UINT kAnswerNow = win::WM_USER + 0x32;
constexpr win::DWORD kModalFrame = 0x80;  // DS_MODALFRAME

thread_local win::DWORD t_error = 0;
std::atomic<bool> g_print{false};
std::atomic<bool> g_wait{false};
std::mutex g_watcher_lock;
CommonDialogWatcher g_watcher;

// The state of one run. It lives on RunCommonDialog's stack, so pointers to it are good only until
// DialogBoxParam returns.
struct Running {
  CommonDialog* dialog = nullptr;
  std::optional<DialogAnswer> answer;
  bool answer_now = false;  // an answer, or a cancel because nobody waits
  bool finished = false;
};

// Order matters: the controls are made before the initialise callback, because SetText and TextOf
// find them through `made`.
void Initialise(win::HWND window, Running& run) {
  CommonDialog& d = *run.dialog;
  d.window = window;
  win::SetWindowTextA(window, d.title.c_str());
  const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE));
  const win::DWORD ex_style = static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_EXSTYLE));
  win::RECT frame{0, 0, d.width, d.height};
  // Width and height describe the client area; this grows them by the frame and caption of the
  // window's styles.
  win::AdjustWindowRectEx(&frame, style, win::FALSE, ex_style);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
  // The dialog is centred on its owner, or on the screen without a valid one.
  win::RECT around{0, 0, sw, sh};
  if (d.owner != nullptr && win::IsWindow(d.owner)) win::GetWindowRect(d.owner, &around);
  // An owner from 100 to 500 and a width of 200 give (600 - 200) / 2 = 200. The inner max keeps
  // the upper bound from falling below 0 when the dialog is wider than the screen, as std::clamp
  // requires.
  const int x = std::clamp((around.left + around.right - w) / 2, 0, std::max(0, sw - w));
  const int y = std::clamp((around.top + around.bottom - h) / 2, 0, std::max(0, sh - h));
  win::SetWindowPos(window, nullptr, x, y, w, h, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::HGDIOBJ font = win::GetStockObject(win::DEFAULT_GUI_FONT);
  win::HWND focus = nullptr;
  for (const DialogControl& c : d.controls) {
    win::HWND control = win::CreateWindowEx(0, c.window_class, c.text.c_str(), win::WS_CHILD | win::WS_VISIBLE | c.style,
                                            c.place.left, c.place.top, c.place.right - c.place.left,
                                            c.place.bottom - c.place.top, window,
                                            reinterpret_cast<win::HMENU>(static_cast<std::uintptr_t>(c.id)), nullptr, nullptr);
    if (control == nullptr) continue;
    win::SendMessage(control, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), 0);
    d.made[c.id] = control;
    // The first control with a tab stop gets the focus once the window is shown.
    if (focus == nullptr && (c.style & win::WS_TABSTOP) != 0) focus = control;
  }
  if (d.initialise) d.initialise(d);
  win::ShowWindow(window, win::SW_SHOW);
  if (focus != nullptr) win::SetFocus(focus);
  if (run.answer_now) win::PostMessage(window, kAnswerNow, 0, 0);
}

// Only the first call counts, so a watcher that has already closed the dialog is not overruled by
// the answer that follows.
void Finish(Running& run, bool confirmed) {
  if (run.finished) return;
  run.finished = true;
  CommonDialog& d = *run.dialog;
  // The owner is enabled before the dialog closes; a disabled owner could not take the activation
  // back, and another window might come forward.
  if (d.owner != nullptr && win::IsWindow(d.owner)) win::EnableWindow(d.owner, win::TRUE);
  win::EndDialog(d.window, confirmed ? win::IDOK : win::IDCANCEL);
}

win::INT_PTR CommonDialogProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // One entry for each open dialog of this thread, so a dialog opened from within another finds
  // its own state.
  static thread_local std::vector<std::pair<win::HWND, Running*>> open;
  Running* run = nullptr;
  if (message == win::WM_INITDIALOG) {
    run = reinterpret_cast<Running*>(lparam);
    // Entered before Initialise, whose calls already send messages to this window that need the
    // lookup below.
    open.emplace_back(window, run);
    Initialise(window, *run);
    // FALSE tells the dialog manager to keep the focus that Initialise has set.
    return win::FALSE;
  }
  for (const auto& [hwnd, r] : open)
    if (hwnd == window) run = r;
  // Messages that arrive before WM_INITDIALOG have no state yet and get the default handling.
  if (run == nullptr) return win::FALSE;
  CommonDialog& d = *run->dialog;
  switch (message) {
    case kAnswerNow: {
      CommonDialogWatcher watcher;
      {
        std::lock_guard guard(g_watcher_lock);
        // Copied so that the watcher runs without the lock held; otherwise a watcher calling
        // SetCommonDialogWatcher would deadlock.
        watcher = g_watcher;
      }
      if (watcher) {
        // The window and its controls are painted now, so the watcher sees a finished picture.
        win::UpdateWindow(window);
        for (const auto& [id, control] : d.made) win::UpdateWindow(control);
        watcher(window, d.kind, d.title);
        // The watcher may have pressed a button itself, in which case its result stands.
        if (run->finished) return win::TRUE;
      }
      // Without an answer the dialog is cancelled, even after a watcher has run and with waiting
      // for the user turned on.
      if (!run->answer || run->answer->kind == AnswerKind::kCancel) {
        Finish(*run, false);
      } else {
        // A dialog without an apply callback, or one whose callback refuses the answer, ends as
        // cancelled.
        Finish(*run, d.apply ? d.apply(d, *run->answer) : false);
      }
      return win::TRUE;
    }
    case win::WM_COMMAND: {
      const int id = win::LOWORD(wparam);
      const int code = win::HIWORD(wparam);
      if (id == win::IDOK && code == win::BN_CLICKED) {
        // A confirm callback that answers false keeps the dialog open.
        if (!d.confirm || d.confirm(d)) Finish(*run, true);
      } else if (id == win::IDCANCEL && code == win::BN_CLICKED) {
        Finish(*run, false);
      } else if (d.command) {
        d.command(d, id, code);
      }
      return win::TRUE;
    }
    case win::WM_ERASEBKGND: {
      win::RECT client{};
      win::GetClientRect(window, &client);
      win::HBRUSH face = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE));
      win::FillRect(reinterpret_cast<win::HDC>(wparam), &client, face);
      win::DeleteObject(face);
      return win::TRUE;
    }
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(window, &paint);
      if (d.paint) d.paint(d, dc);
      win::EndPaint(window, &paint);
      return win::TRUE;
    }
    case win::WM_LBUTTONDOWN:
      // The casts to short keep the sign, so coordinates left of or above the client area come out
      // negative.
      if (d.click) d.click(d, win::POINT{static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF)});
      return win::TRUE;
    case win::WM_NCDESTROY:
      // Drops the entry while the handle still belongs to this window; a later window could be
      // given the same handle.
      open.erase(std::remove_if(open.begin(), open.end(), [window](const auto& e) { return e.first == window; }), open.end());
      return win::FALSE;
    default:
      if (d.message) {
        if (std::optional<win::LRESULT> answer = d.message(d, message, wparam, lparam)) {
          return static_cast<win::INT_PTR>(*answer);  // the dialog manager answers a 0 itself
        }
      }
      return win::FALSE;
  }
}

// The template is registered once per process. Its size is only a start, since Initialise resizes
// every dialog to its own measurements.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | kModalFrame;
    t.ex_style = win::WS_EX_DLGMODALFRAME;
    t.width = 100;
    t.height = 60;
    RegisterDialogTemplate(kTemplateId, t);
  });
  controls::RegisterControlClasses();
}

}  // namespace

win::HWND CommonDialog::Control(int id) const {
  auto found = made.find(id);
  return found == made.end() ? nullptr : found->second;
}

// An id without a control reads as empty, and text beyond 1023 bytes is cut off.
std::string CommonDialog::TextOf(int id) const {
  win::HWND control = Control(id);
  if (control == nullptr) return {};
  char buffer[1024] = {};
  win::GetWindowTextA(control, buffer, sizeof buffer);
  return buffer;
}

void CommonDialog::SetText(int id, const std::string& text) const {
  if (win::HWND control = Control(id)) win::SetWindowTextA(control, text.c_str());
}

void SetCommDlgError(win::DWORD error) { t_error = error; }

const char* DialogKindName(AnswerKind kind) { return AnswerKindName(kind); }

void SetPrintCommonDialogs(bool print) { g_print.store(print); }
void SetCommonDialogsWaitForUser(bool wait) { g_wait.store(wait); }
void SetCommonDialogWatcher(CommonDialogWatcher watcher) {
  std::lock_guard guard(g_watcher_lock);
  g_watcher = std::move(watcher);
}

bool RunCommonDialog(CommonDialog& dialog) {
  RegisterTemplate();
  // A cancelled dialog therefore reports error 0, which lets a caller tell it from a refused one.
  t_error = 0;
  if (g_print.load()) {
    std::printf("Dialog: %s: %s\n", DialogKindName(dialog.kind), dialog.title.c_str());
    // Flushed at once, because the modal loop below may hold the thread for a long time.
    std::fflush(stdout);
  }
  Running run;
  run.dialog = &dialog;
  run.answer = TakeDialogAnswer(dialog.kind);
  bool watched = false;
  {
    std::lock_guard guard(g_watcher_lock);
    watched = static_cast<bool>(g_watcher);
  }
  // Only a dialog with no answer and no watcher, while waiting is turned on, is left to the user.
  run.answer_now = run.answer.has_value() || watched || !g_wait.load();
  const bool disable_owner = dialog.owner != nullptr && win::IsWindow(dialog.owner);
  if (disable_owner) win::EnableWindow(dialog.owner, win::FALSE);
  const win::INT_PTR result = win::DialogBoxParam(nullptr, win::MAKEINTRESOURCE(kTemplateId), dialog.owner,
                                                  &CommonDialogProc, reinterpret_cast<win::LPARAM>(&run));
  // Repeats what Finish does, for a dialog that could not be created or ended without Finish.
  if (disable_owner) win::EnableWindow(dialog.owner, win::TRUE);
  dialog.window = nullptr;
  // The handles are dead by now; clearing them makes Control answer null instead.
  dialog.made.clear();
  // Any other result counts as not confirmed, including a failure to create the dialog.
  return result == win::IDOK;
}

}  // namespace platform::dialogs

namespace win {
DWORD CommDlgExtendedError() { return platform::dialogs::t_error; }
}  // namespace win
