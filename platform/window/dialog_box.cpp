/*
 * Runs modal dialogs: DialogBoxParam creates the window from a registered template, sends
 * WM_INITDIALOG and pumps messages until the dialog ends. A DialogState shared by the window's map
 * entry and the running DialogBoxParam links the two; DialogWindowProc finds the dialog procedure
 * in it, and EndDialog leaves the result there for the loop to notice. IsDialogMessage sees each
 * pumped message before translation and turns Tab, Return and Escape into focus moves or
 * WM_COMMAND.
 */
#include "platform/window/dialog_box.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/activation.h"
#include "platform/window/dispatch.h"
#include "platform/window/key_state.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace win {
namespace {

constexpr const CHAR* kDialogClass = "#32770";

// Shared, so that DialogBoxParam can still read the result after WM_NCDESTROY has dropped the map
// entry. The two atomics are read and written without DialogMutex.
struct DialogState {
  DLGPROC proc = nullptr;
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
};

// A leaf lock: nothing else is taken and no window function is called while it is held.
std::mutex& DialogMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<WORD, platform::DialogTemplate>& Templates() {
  static auto* templates = new std::map<WORD, platform::DialogTemplate>;
  return *templates;
}
std::map<HWND, std::shared_ptr<DialogState>>& Dialogs() {
  static auto* dialogs = new std::map<HWND, std::shared_ptr<DialogState>>;
  return *dialogs;
}

// The pump of this thread's modal loops (SetModalLoopPump), empty when none.
thread_local std::function<int()> t_modal_pump;

std::shared_ptr<DialogState> StateOf(HWND dialog) {
  std::lock_guard<std::mutex> guard(DialogMutex());
  auto it = Dialogs().find(dialog);
  return it != Dialogs().end() ? it->second : nullptr;
}

// Serves every dialog window, looking up the state by handle for each message. The local
// shared_ptr keeps the state alive even if the dialog procedure destroys the window during the
// call.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
    // lpCreateParams points at the shared_ptr local to DialogBoxParam; the map takes its own copy.
    auto* state = static_cast<std::shared_ptr<DialogState>*>(create->lpCreateParams);
    std::lock_guard<std::mutex> guard(DialogMutex());
    Dialogs()[hwnd] = *state;
    return TRUE;
  }
  std::shared_ptr<DialogState> state = StateOf(hwnd);
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> guard(DialogMutex());
    Dialogs().erase(hwnd);
    return 0;
  }
  if (state == nullptr || state->proc == nullptr) return DefWindowProc(hwnd, message, wparam, lparam);
  // WM_CREATE belongs to the dialog manager; the procedure starts with WM_INITDIALOG.
  if (message == WM_CREATE) return 0;
  INT_PTR answer = state->proc(hwnd, message, wparam, lparam);
  // A zero answer to WM_INITDIALOG is returned as it is and gets no default handling.
  if (answer != 0 || message == WM_INITDIALOG) return answer;
  if (message == WM_CLOSE) {
    // This comes back through the same window procedure as a command, so the dialog stays open
    // unless its procedure calls EndDialog.
    SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

INT_PTR DialogBoxParam(HINSTANCE instance, const CHAR* template_name, HWND parent, DLGPROC proc,
                       LPARAM init_param) {
  platform::DialogTemplate dialog_template;
  {
    std::lock_guard<std::mutex> guard(DialogMutex());
    auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(template_name));
    // Only integer ids can match; a template name given as a real string ends in the not-found
    // answer.
    auto it = IS_INTATOM(template_name) ? Templates().find(id) : Templates().end();
    if (it == Templates().end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return -1;
    }
    // Copied so that the lock is free before the window is created: WM_NCCREATE takes the same
    // non-recursive mutex and would deadlock.
    dialog_template = it->second;
  }
  WNDCLASS dialog_class{};
  dialog_class.lpfnWndProc = &DialogWindowProc;
  dialog_class.lpszClassName = kDialogClass;
  RegisterClass(&dialog_class);  // fails harmlessly once the class exists

  auto state = std::make_shared<DialogState>();
  state->proc = proc;
  // WS_VISIBLE is held back from creation so that WM_INITDIALOG can fill the dialog before it
  // appears.
  const DWORD shown = dialog_template.style & WS_VISIBLE;
  HWND dialog = CreateWindowEx(dialog_template.ex_style, kDialogClass, dialog_template.caption.c_str(),
                               dialog_template.style & ~WS_VISIBLE, dialog_template.x, dialog_template.y,
                               dialog_template.width, dialog_template.height, parent, nullptr, instance, &state);
  if (dialog == nullptr) return -1;

  SendMessage(dialog, WM_INITDIALOG, 0, init_param);
  if (!state->ended && shown && IsWindow(dialog)) ShowWindow(dialog, SW_SHOW);
  bool quit = false;
  int quit_code = 0;
  if (t_modal_pump) {
    // Every waiting message, then the display's pump, then a wait no longer than it asks.
    bool cancelled = false;
    while (!state->ended && IsWindow(dialog) && !quit) {
      MSG msg;
      // The end is tested before each message, so those still waiting after EndDialog stay queued
      // for the caller's loop.
      while (!state->ended && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          quit_code = static_cast<int>(msg.wParam);
          break;
        }
        if (IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (quit || state->ended || !IsWindow(dialog)) break;
      const int next = t_modal_pump();
      // The cancel is sent once. If the procedure does not end the dialog, the loop runs on, and
      // further negative answers mean waits of at most 4 ms; an answer of 16 means at most 16 ms.
      if (next < 0 && !cancelled) {
        cancelled = true;
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
        continue;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, next < 0 ? 4 : static_cast<DWORD>(next), QS_ALLINPUT);
    }
  }
  // The loop for threads without a pump. After the pumped loop one of these conditions is already
  // false, so it is passed over.
  while (!quit && !state->ended && IsWindow(dialog)) {
    MSG msg;
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // -1 also covers a dialog window destroyed without EndDialog.
  INT_PTR result = state->ended ? state->result.load() : INT_PTR{-1};
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quit) PostQuitMessage(quit_code);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogState> state = StateOf(dialog);
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The result is stored before the flag, so a loop that sees ended also sees the result. A second
  // call before the loop notices replaces the result.
  state->result = result;
  state->ended = true;
  // Wakes the modal loop when it sleeps in GetMessage.
  PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

namespace {

// Walks up the parents at any depth. The dialog itself does not count as inside, and a null window
// gives false.
bool Inside(HWND dialog, HWND window) {
  for (HWND w = window != nullptr ? GetParent(window) : nullptr; w != nullptr; w = GetParent(w))
    if (w == dialog) return true;
  return false;
}

bool IsTabStop(HWND control) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
  return (style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// The dialog's direct child that holds the window, or null.
HWND ControlOf(HWND dialog, HWND window) {
  while (window != nullptr && GetParent(window) != dialog) window = GetParent(window);
  return window;
}

// Collects the tab stops among the direct children in sibling order and wraps at both ends. With
// three stops, back from index 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0. Adding the
// size first keeps the unsigned index from going below zero.
void StepFocus(HWND dialog, HWND from, bool backwards) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) stops.push_back(c);
  if (stops.empty()) return;
  // The size stands for "not found": when from is null or no tab stop, the step starts at the
  // first stop, or at the last when going backwards.
  std::size_t at = stops.size();
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == from) at = i;
  std::size_t next;
  if (at == stops.size()) {
    next = backwards ? stops.size() - 1 : 0;
  } else {
    next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
  }
  SetFocus(stops[next]);
}

}  // namespace

// FALSE leaves the message to the caller's TranslateMessage and DispatchMessage. After TRUE the
// modal loops skip both, so a key-down taken here is never translated into a character.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == nullptr || msg->hwnd == nullptr) return FALSE;
  if (msg->hwnd != dialog && !Inside(dialog, msg->hwnd)) return FALSE;
  const bool keyDown = msg->message == WM_KEYDOWN;
  const bool keyChar = msg->message == WM_CHAR;
  if (!keyDown && !keyChar) return FALSE;
  const WPARAM key = msg->wParam;
  // A key-down carries a virtual key and WM_CHAR a character code, hence the two comparisons for
  // each key.
  const bool tab = keyDown ? key == VK_TAB : key == '\t';
  const bool enter = keyDown ? key == VK_RETURN : key == '\r';
  const bool escape = keyDown ? key == VK_ESCAPE : key == 0x1B;
  if (!tab && !enter && !escape) return FALSE;
  HWND focus = GetFocus();
  // The focus may lie deeper than the dialog's direct children. The focused window itself is asked
  // for its code, while control, the direct child holding it, supplies the id and the place in the
  // tab order.
  const HWND control = Inside(dialog, focus) ? ControlOf(dialog, focus) : nullptr;
  LRESULT code = 0;
  if (Inside(dialog, focus))
    code = SendMessage(focus, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
  if ((code & DLGC_WANTALLKEYS) != 0 || (tab && (code & DLGC_WANTTAB) != 0)) return FALSE;
  if (keyChar) return TRUE;  // the character of a key taken on its way down
  if (tab) {
    StepFocus(dialog, control, GetAsyncKeyState(VK_SHIFT) < 0);
    return TRUE;
  }
  int id = IDCANCEL;
  HWND from = nullptr;
  if (enter) {
    if (control != nullptr && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
      id = static_cast<int>(GetWindowLong(control, GWL_ID));
      from = control;
    } else {
      const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
      // The high word must be DC_HASDEFID for the low word to count as an id: 0x534B0005 gives 5,
      // while an answer of 0 gives IDOK.
      id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
    }
  }
  if (from == nullptr) {
    // The search does not stop at a match, so among duplicate ids the last sibling is taken. With
    // no match the command still goes out, with a null lParam.
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
      if (static_cast<int>(GetWindowLong(c, GWL_ID)) == id) from = c;
  }
  // The zero high word is the BN_CLICKED notification code.
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id & 0xFFFF), reinterpret_cast<LPARAM>(from));
  return TRUE;
}

}  // namespace win

namespace platform {

// DialogBoxParam tests for a pump once, before its loop, so the pump must stay installed while a
// dialog runs on the thread; calling an empty std::function throws.
void SetModalLoopPump(std::function<int()> pump) { win::t_modal_pump = std::move(pump); }

// Replacing a template does not touch an open dialog, which works from its own copy.
void RegisterDialogTemplate(win::WORD id, const DialogTemplate& dialog_template) {
  std::lock_guard<std::mutex> guard(win::DialogMutex());
  win::Templates()[id] = dialog_template;
}

}  // namespace platform
