/*
 * Runs one saver, preview or configuration dialog per call of RunScreenSaver, which resets the
 * process-wide State, parses the command line and picks the path. A saver or preview window gets
 * its messages through SaverClassProc, which calls the program's procedure; that one passes on
 * what it leaves to DefScreenSaverProc, where input becomes a posted WM_CLOSE. Once the window is
 * destroyed, SaverClassProc posts WM_QUIT and SaverLoop returns its code. Since the state is
 * shared, runs must follow one another, not overlap.
 */
#include "platform/saver/screen_saver.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/saver/saver_command_line.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::saver {
namespace {

constexpr const char* kSaverClass = "ScreenSaverClass";
// A mouse move ends the saver only past this distance (either axis) from the first position.
constexpr int kMouseThreshold = 4;

struct SaverState {
  std::mutex lock;  // guards end_handle
  win::HANDLE end_handle = nullptr;
  std::atomic<bool> preview{false};
  std::atomic<bool> headless{true};
  std::atomic<win::HWND> window{nullptr};
  std::atomic<win::HINSTANCE> instance{nullptr};
  // Seen only on the saver's own thread.
  win::WNDPROC program_proc = nullptr;
  bool ending = false;
  bool mouse_seen = false;
  win::POINT mouse_origin{};
};

SaverState& State() {
  static auto* state = new SaverState;
  return *state;
}

// The flag lets one WM_CLOSE through per run, even when the program's procedure keeps the window
// open. The message is posted, not sent, so the handler that noticed the input returns before the
// window is closed.
void EndSaver(win::HWND window) {
  SaverState& s = State();
  if (s.ending) return;
  s.ending = true;
  win::PostMessage(window, win::WM_CLOSE, 0, 0);
}

// Hands out a copy, so that the loop waits without holding the lock and EndSaverWhenSignalled can
// be called meanwhile; a handle named during a wait counts from the loop's next pass.
win::HANDLE TakeEndHandle() {
  SaverState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.end_handle;
}

// The class procedure of the saver window: the program's procedure, and the end of the loop when
// the window has gone.
win::LRESULT SaverClassProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  SaverState& s = State();
  win::LRESULT answer = s.program_proc(window, message, wparam, lparam);
  // s.window is still null while CreateWindowEx runs, so a window destroyed that early posts no
  // WM_QUIT here; RunSaverWindow finds it gone and returns without a loop.
  if (message == win::WM_NCDESTROY && window == s.window.load()) {
    s.window = nullptr;
    EndSaverWhenSignalled(nullptr);
    win::PostQuitMessage(kSaverEnded);
  }
  return answer;
}

bool RegisterSaverClass(const ScreenSaverProcedures& procedures, win::HINSTANCE instance) {
  // Set before the window exists, as its creation messages already need it. The class names
  // SaverClassProc, so a class left registered still reaches the procedure of this run.
  State().program_proc = procedures.saver_proc;
  win::WNDCLASS saver_class{};
  saver_class.style = win::CS_DBLCLKS;
  saver_class.lpfnWndProc = &SaverClassProc;
  saver_class.hInstance = instance;
  saver_class.lpszClassName = kSaverClass;
  // A class left from an earlier run in this process serves as well.
  return win::RegisterClass(&saver_class) != 0 || win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
}

// Pumps until the saver window has gone; headless, the end handle ends the saver.
int SaverLoop(const std::function<int()>& pump) {
  for (;;) {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
      if (msg.message == win::WM_QUIT) return static_cast<int>(msg.wParam);
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    win::DWORD timeout = win::INFINITE;
    if (pump) {
      const int next = pump();
      // The window needs a few more passes to handle WM_CLOSE and go, so the loop pumps on with a
      // short wait; EndSaver ignores the repeated calls.
      if (next < 0) {
        if (win::HWND window = State().window.load()) EndSaver(window);
        timeout = 4;
      } else {
        timeout = static_cast<win::DWORD>(next);
      }
    }
    win::HANDLE end = State().headless ? TakeEndHandle() : nullptr;
    win::DWORD woke = win::MsgWaitForMultipleObjects(end != nullptr ? 1 : 0, &end, win::FALSE, timeout,
                                                     win::QS_ALLINPUT);
    // Without a handle the count is 0 and WAIT_OBJECT_0 means new messages, hence the null test.
    // The handle is forgotten at once: one that stays signalled, or that cannot be waited on,
    // would otherwise end each later wait immediately and make the loop spin.
    if (end != nullptr && (woke == win::WAIT_OBJECT_0 || woke == win::WAIT_FAILED)) {
      EndSaverWhenSignalled(nullptr);
      if (win::HWND window = State().window.load()) EndSaver(window);
    }
  }
}

int RunSaverWindow(const ScreenSaverProcedures& procedures, const SaverCommand& command,
                   const SaverOptions& options) {
  win::HWND parent = nullptr;
  if (command.mode == SaverMode::kPreview) {
    parent = reinterpret_cast<win::HWND>(command.handle);
    if (!command.has_handle || !win::IsWindow(parent)) return kSaverFailed;
  }
  if (procedures.saver_proc == nullptr || !RegisterSaverClass(procedures, options.instance)) return kSaverFailed;
  SaverState& s = State();
  // Set before CreateWindowEx, because the creation messages may already reach DefScreenSaverProc
  // or ask IsPreview.
  s.preview = command.mode == SaverMode::kPreview;
  win::HWND window;
  if (s.preview) {
    win::RECT area{};
    win::GetClientRect(parent, &area);
    window = win::CreateWindowEx(0, kSaverClass, "Preview", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                                 area.right - area.left, area.bottom - area.top, parent, nullptr, options.instance,
                                 nullptr);
  } else {
    // The origin is read too, since a monitor left of or above the primary one gives it negative
    // coordinates.
    window = win::CreateWindowEx(win::WS_EX_TOPMOST, kSaverClass, "Screen Saver", win::WS_POPUP | win::WS_VISIBLE,
                                 win::GetSystemMetrics(win::SM_XVIRTUALSCREEN),
                                 win::GetSystemMetrics(win::SM_YVIRTUALSCREEN),
                                 win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN),
                                 win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN), nullptr, nullptr, options.instance,
                                 nullptr);
  }
  if (window == nullptr) {
    // WM_CREATE may have named a handle before the creation failed.
    EndSaverWhenSignalled(nullptr);
    return kSaverFailed;
  }
  // The window may already have gone while it was being made visible.
  if (win::IsWindow(window)) s.window = window;
  else return kSaverEnded;
  return SaverLoop(options.pump);
}

int RunConfiguration(const ScreenSaverProcedures& procedures, const SaverCommand& command,
                     const SaverOptions& options) {
  if (procedures.configure_dialog == nullptr || procedures.register_dialog_classes == nullptr) return kSaverFailed;
  if (!procedures.register_dialog_classes(options.instance)) return kSaverFailed;
  win::HWND owner = reinterpret_cast<win::HWND>(command.handle);
  // Unlike the preview, a missing or stale handle is no failure here; the dialog just has no
  // owner.
  if (!command.has_handle || !win::IsWindow(owner)) owner = nullptr;
  DialogTemplate configure;
  configure.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;  // hidden
  configure.width = 240;
  configure.height = 120;
  configure.caption = "Configuration";
  RegisterDialogTemplate(win::DLG_SCRNSAVECONFIGURE, configure);
  // On a display the dialog's loop pumps it, as the saver's loop does: the run's windows show
  // and take input only through the pump.
  if (options.pump) SetModalLoopPump(options.pump);
  win::INT_PTR answer = win::DialogBox(options.instance, win::MAKEINTRESOURCE(win::DLG_SCRNSAVECONFIGURE), owner,
                                       procedures.configure_dialog);
  // A later modal dialog must not call the pump of a finished run.
  if (options.pump) SetModalLoopPump(nullptr);
  // Only -1 counts as failure; the value that the dialog procedure gives to EndDialog, OK or
  // Cancel alike, is not passed on.
  return answer == -1 ? kSaverFailed : kSaverEnded;
}

}  // namespace

int RunScreenSaver(const ScreenSaverProcedures& procedures, std::string_view command_line,
                   const SaverOptions& options) {
  SaverState& s = State();
  // Cleared before anything is created, since the values of the last run stay readable after it.
  // end_handle is not touched, so a handle named before the call still counts.
  s.preview = false;
  s.headless = options.headless;
  s.window = nullptr;
  s.instance = options.instance;
  s.ending = false;
  s.mouse_seen = false;
  SaverCommand command = ParseSaverCommandLine(command_line);
  switch (command.mode) {
    case SaverMode::kSaver:
    case SaverMode::kPreview:
      return RunSaverWindow(procedures, command, options);
    case SaverMode::kConfigure:
      return RunConfiguration(procedures, command, options);
    case SaverMode::kChangePassword:  // only Windows 9x keeps a saver password
    case SaverMode::kUnknown:
      return kSaverFailed;
  }
  return kSaverFailed;
}

bool IsPreview() { return State().preview; }
bool IsHeadless() { return State().headless; }
win::HWND SaverWindow() { return State().window; }
win::HINSTANCE SaverInstance() { return State().instance; }

void EndSaverWhenSignalled(win::HANDLE handle) {
  SaverState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.end_handle = handle;
}

}  // namespace platform::saver

namespace win {

LRESULT DefScreenSaverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  using platform::saver::State;
  if (!State().preview) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
      case WM_MOUSEWHEEL:
        platform::saver::EndSaver(window);
        return 0;
      case WM_MOUSEMOVE: {
        auto& s = State();
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // The first move only sets the origin, as a new window can get one while the mouse stands
        // still. Distance is measured from there, not from the last move, so slow drift adds up:
        // after x = 50, 54 is within the limit and 55 ends the saver.
        if (!s.mouse_seen) {
          s.mouse_seen = true;
          s.mouse_origin = at;
        } else if (std::abs(at.x - s.mouse_origin.x) > platform::saver::kMouseThreshold ||
                   std::abs(at.y - s.mouse_origin.y) > platform::saver::kMouseThreshold) {
          platform::saver::EndSaver(window);
        }
        return 0;
      }
      case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) platform::saver::EndSaver(window);
        break;
      default:
        break;
    }
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace win
