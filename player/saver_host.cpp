/*
 * Connects the windows of the screen-saver library to the interpreter thread that runs the script.
 * Attaching creates a record, keeps it as a window property and starts the thread; detaching finds
 * the record by that property, stops the thread and frees the record. The saver window passes
 * focus, activation and system commands to its first child, the configuration dialog to the
 * script's main window. Both close in the same order: request the stop, close the script's window,
 * detach.
 */
#include "player/saver_host.h"

#include <atomic>
#include <new>

#include "platform/base/atom_table.h"
#include "platform/base/thread.h"
#include "platform/saver/screen_saver.h"
#include "platform/window/activation.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "player/interpreter_thread.h"
#include "player/window_props.h"

namespace {

constexpr const char* kThreadProperty = "threadParam";
constexpr std::int32_t kDialogClosed = 2;

std::atomic<bool> g_closing{false};
std::atomic<win::ATOM> g_threadAtom{0};
std::atomic<win::HINSTANCE> g_programInstance{nullptr};

win::HWND FirstChild(win::HWND window) { return win::GetWindow(window, win::GW_CHILD); }

// The script window's size for a saver client area: a side of 0 takes the virtual desktop's.
void SizeFirstChild(win::HWND window) {
  win::HWND child = FirstChild(window);
  if (child == nullptr) return;
  win::RECT client{};
  win::GetClientRect(window, &client);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  // Each side is replaced on its own: a client area of 0 by 600 gives the virtual desktop's width
  // and a height of 600.
  if (width == 0) width = win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN);
  if (height == 0) height = win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN);
  win::SetWindowPos(child, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

bool IsInputMessage(win::UINT message) {
  switch (message) {
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCMBUTTONDOWN:
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

bool IsActivation(win::WPARAM wparam) {
  // The high word of wparam tells whether the window is minimised, so only the low word is
  // compared.
  win::WORD how = win::LOWORD(wparam);
  return how == win::WA_ACTIVE || how == win::WA_CLICKACTIVE;
}

// Asks the run to end, then closes the script's main window: a script that has turned its events
// off still ends at its next statement, and the thread's end answers the close.
void CloseScriptWindow(InterpreterThreadRecord* record) {
  if (record == nullptr) return;
  RequestInterpreterStop(record);
  // SendMessage waits until the close has been handled. While there is no main window, the stop
  // request alone has to end the run.
  if (win::HWND main = ScriptMainWindowOf(record)) win::SendMessage(main, win::WM_CLOSE, 0, 0);
}

win::HWND MainWindowOf(win::HWND host) {
  InterpreterThreadRecord* record = GetInterpreterThreadRecord(host);
  return record != nullptr ? ScriptMainWindowOf(record) : nullptr;
}

}  // namespace

InterpreterThreadRecord* GetInterpreterThreadRecord(win::HWND hostWindow) {
  return static_cast<InterpreterThreadRecord*>(GetWindowProp(hostWindow, kThreadProperty));
}

int AttachInterpreterThread(win::HWND hostWindow, std::int32_t setupMode) {
  g_threadAtom = win::GlobalAddAtom(kThreadProperty);
  // Common controls need no initialisation on this platform.
  auto* record = new (std::nothrow) InterpreterThreadRecord();
  if (record == nullptr) return 0;
  record->creatorThread = win::GetCurrentThreadId();
  record->hostFlag = 1;
  // The record goes onto the window before the thread starts. If the start fails it stays there,
  // and the caller has to call DetachInterpreterThread, which finds it by the property and frees
  // it.
  SetWindowProp(hostWindow, kThreadProperty, record);
  // Published before the start, so code on the new thread can already read it.
  g_programInstance = platform::saver::SaverInstance();
  int started = StartInterpreterThread(record, setupMode, hostWindow);
  // Headless, the library ends the saver once the run's thread has ended.
  if (started && setupMode == 0) platform::saver::EndSaverWhenSignalled(record->threadHandle);
  return started;
}

void DetachInterpreterThread(win::HWND hostWindow) {
  InterpreterThreadRecord* record = GetInterpreterThreadRecord(hostWindow);
  if (record == nullptr) return;
  // At attach the library was given this thread's handle to end the saver by. Null takes its place
  // before the stop, because the record holding the handle is freed below.
  if (record->setupMode == 0) platform::saver::EndSaverWhenSignalled(nullptr);
  StopInterpreterThread(record);
  // The record may go only after the stop has waited for the thread's end, since the thread works
  // with it.
  delete record;
  win::ATOM atom = g_threadAtom.exchange(0);
  // The property was set by name and is removed by its atom, so the atom is given up only
  // afterwards.
  RemoveWindowProp(hostWindow, win::MAKEINTATOM(atom));
  win::GlobalDeleteAtom(atom);
}

win::LRESULT ScreenSaverProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_CREATE:
      if (!AttachInterpreterThread(window, 0)) {
        DetachInterpreterThread(window);
        // An answer of -1 to WM_CREATE makes the creation of the window fail.
        return -1;
      }
      break;
    case win::WM_DESTROY:
      // The exchange lets only the first WM_DESTROY take the run down. It also raises the flag
      // before the script's window is closed, so input arriving meanwhile is already swallowed
      // below.
      if (!g_closing.exchange(true)) {
        CloseScriptWindow(GetInterpreterThreadRecord(window));
        DetachInterpreterThread(window);
      }
      return 0;
    case win::WM_MOVE:
      if (win::HWND child = FirstChild(window))
        win::SetWindowPos(child, nullptr, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
      break;
    case win::WM_SIZE:
      SizeFirstChild(window);
      break;
    case win::WM_ACTIVATE:
      if (IsActivation(wparam))
        if (win::HWND child = FirstChild(window)) win::SetActiveWindow(child);
      break;
    case win::WM_SETFOCUS:
      if (win::HWND child = FirstChild(window)) win::SetFocus(child);
      break;
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint;
      // The pair is needed although nothing is drawn: BeginPaint validates the window, without
      // which WM_PAINT would keep coming.
      win::BeginPaint(window, &paint);
      win::EndPaint(window, &paint);
      return 0;
    }
    case win::WM_SYSCOMMAND:
      if (win::HWND child = FirstChild(window)) win::SendMessage(child, message, wparam, lparam);
      break;
    default:
      // DefScreenSaverProc answers input by closing the saver; once closing has begun, such
      // messages stop here.
      if (IsInputMessage(message) && g_closing) return 0;
      break;
  }
  return win::DefScreenSaverProc(window, message, wparam, lparam);
}

win::INT_PTR ScreenSaverConfigureDialog(win::HWND dialog, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_INITDIALOG:
      // Off screen and at the bottom: the run shows its own windows.
      win::SetWindowPos(dialog, win::HWND_BOTTOM, -20, -20, 10, 10, win::SWP_NOACTIVATE);
      if (!AttachInterpreterThread(dialog, 1)) {
        DetachInterpreterThread(dialog);
        // A failed start ends the dialog with the same result as OK and Cancel, so its caller
        // cannot tell them apart.
        win::EndDialog(dialog, kDialogClosed);
      }
      return 1;
    case win::WM_ACTIVATE:
      if (IsActivation(wparam))
        if (win::HWND main = MainWindowOf(dialog)) win::SetActiveWindow(main);
      return 0;
    case win::WM_SETFOCUS:
      if (win::HWND main = MainWindowOf(dialog)) win::SetFocus(main);
      return 0;
    case win::WM_COMMAND: {
      int id = win::LOWORD(wparam);
      if (id == win::IDOK || id == win::IDCANCEL) {
        CloseScriptWindow(GetInterpreterThreadRecord(dialog));
        DetachInterpreterThread(dialog);
        win::EndDialog(dialog, kDialogClosed);
      }
      return 1;
    }
    case win::WM_SYSCOMMAND:
      if (win::HWND main = MainWindowOf(dialog)) win::SendMessage(main, message, wparam, lparam);
      return 0;
    default:
      return 0;
  }
}

win::BOOL RegisterDialogClasses(win::HINSTANCE) { return 1; }

win::HINSTANCE GetProgramInstance() { return g_programInstance; }

bool IsPreviewHost(const InterpreterThreadRecord* record) {
  // The record is tested first, so a run without one answers false, and setup runs are ruled out
  // before the library is asked.
  return record != nullptr && record->hostFlag != 0 && record->setupMode == 0 && platform::saver::IsPreview();
}

bool IsSaverClosing() { return g_closing; }
void ResetSaverHost() { g_closing = false; }
