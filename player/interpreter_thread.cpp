#include "player/interpreter_thread.h"

#include <new>

#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/neighbour_services.h"
#include "engine/compiler/token_infos.h"
#include "platform/base/kernel_object.h"
#include "platform/base/mutex.h"
#include "platform/base/semaphore.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/window/message_box.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

namespace {

constexpr std::int32_t kErrorTextSize = 256;   // at most 255 characters
constexpr std::int32_t kErrorTitleSize = 150;  // at most 149 characters
constexpr win::LONG kStartSemaphoreMaximum = 5;

// Releases the start semaphore once, on whichever path the thread leaves its loading by, so that
// the host never waits for ever.
class StartRelease {
 public:
  explicit StartRelease(InterpreterThreadRecord& record) : m_record(record) {}
  ~StartRelease() { Release(); }
  StartRelease(const StartRelease&) = delete;
  StartRelease& operator=(const StartRelease&) = delete;
  void Release() {
    if (m_released) return;
    m_released = true;
    win::ReleaseSemaphore(m_record.startSemaphore, 1, nullptr);
  }

 private:
  InterpreterThreadRecord& m_record;
  bool m_released = false;
};

void ShowRunError(CTokenInfos& compiler) {
  char text[kErrorTextSize];
  char title[kErrorTitleSize];
  compiler.GetErrorText(text, sizeof text);
  compiler.GetErrorTitle(title, sizeof title);
  win::MessageBox(nullptr, text, title, win::MB_ICONERROR);
}

// Loads, compiles and runs the application; the start semaphore is released once loading has
// ended, however it ended.
void RunApplication(InterpreterThreadRecord& record, CInterpretor& interpreter, void* runWindow) {
  StartRelease start(record);
  const char* containerPath = record.containerPath.IsEmpty() ? nullptr : record.containerPath.CStr();
  if (!interpreter.Initialize(nullptr, record.commandLine.CStr(), containerPath, 1)) return;
  interpreter.SetConfigurationMode(record.setupMode);
  auto* compiler = new (std::nothrow) CTokenInfos();
  start.Release();
  if (compiler == nullptr) return;
  if (!interpreter.CompileAndRun(*compiler, 0, runWindow, 1) && compiler->GetErrorCode() != ScriptError::QUIET_END)
    ShowRunError(*compiler);
  delete compiler;
}

}  // namespace

void RequestInterpreterStop(InterpreterThreadRecord* record) {
  ProcessLockGuard lock;
  record->stopRequest = 1;
}

win::HWND ScriptMainWindowOf(InterpreterThreadRecord* record) {
  ProcessLockGuard lock;
  return static_cast<win::HWND>(record->scriptMainWindow);
}

unsigned InterpreterThreadProc(void* argument) {
  auto& record = *static_cast<InterpreterThreadRecord*>(argument);
  // The host window goes to the run only in saver and preview mode.
  void* runWindow = record.setupMode == 0 ? record.hostWindow : nullptr;
  win::HANDLE startMutex = record.startMutex;
  win::WaitForSingleObject(startMutex, win::INFINITE);

  InitScriptThread();
  auto* interpreter = new (std::nothrow) CInterpretor(0, &record);
  if (interpreter == nullptr) {
    win::ReleaseSemaphore(record.startSemaphore, 1, nullptr);
  } else {
    if (record.hostFlag != 0) {
      ProcessLockGuard lock;
      record.interpreter = interpreter;
    }
    RunApplication(record, *interpreter, runWindow);
    {
      ProcessLockGuard lock;
      record.interpreter = nullptr;
    }
    interpreter->Destroy();
  }
  ExitScriptThread();

  if (record.hostFlag == 0) {
    win::PostMessage(static_cast<win::HWND>(record.hostWindow), win::WM_CLOSE, 0, 0);
  } else if (record.setupMode == 1) {
    // Closes the configuration dialog.
    win::PostMessage(static_cast<win::HWND>(record.hostWindow), win::WM_COMMAND, static_cast<win::WPARAM>(win::IDOK), 0);
  }
  // The host may free the record as soon as the mutex is released.
  win::ReleaseMutex(startMutex);
  return 0;
}

int StartInterpreterThread(InterpreterThreadRecord* record, std::int32_t setupMode, win::HWND hostWindow) {
  AttachThreadToGraphics();
  record->setupMode = setupMode;
  record->hostWindow = hostWindow;
  record->startMutex = win::CreateMutex(nullptr, win::TRUE, nullptr);
  record->startSemaphore = win::CreateSemaphore(nullptr, 0, kStartSemaphoreMaximum, nullptr);
  if (record->startMutex == nullptr || record->startSemaphore == nullptr) return 0;
  std::uintptr_t thread = win::_beginthreadex(nullptr, 0, &InterpreterThreadProc, record, 0, nullptr);
  if (thread == 0) return 0;
  record->threadHandle = reinterpret_cast<win::HANDLE>(thread);
  win::ReleaseMutex(record->startMutex);
  win::WaitForSingleObject(record->startSemaphore, win::INFINITE);
  return 1;
}

void StopInterpreterThread(InterpreterThreadRecord* record) {
  RequestInterpreterStop(record);
  if (record->threadHandle != nullptr) {
    win::DWORD exitCode = 0;
    if (win::GetExitCodeThread(record->threadHandle, &exitCode) && exitCode == win::STILL_ACTIVE)
      win::WaitForSingleObject(record->startMutex, win::INFINITE);
    // The thread ends right after it has given the mutex back.
    win::WaitForSingleObject(record->threadHandle, win::INFINITE);
    win::CloseHandle(record->threadHandle);
    record->threadHandle = nullptr;
  }
  if (record->startMutex != nullptr) win::CloseHandle(record->startMutex);
  if (record->startSemaphore != nullptr) win::CloseHandle(record->startSemaphore);
  record->startMutex = nullptr;
  record->startSemaphore = nullptr;
  // The desktop snapshot is not taken by this player yet; a record never holds one.
  DetachThreadFromGraphics();
}
