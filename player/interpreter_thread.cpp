/*
 * Runs a script application on a thread of its own and lets the host start and stop it. The start
 * call holds a mutex while it fills the shared record and creates the thread, then waits on a
 * semaphore until loading has ended. The thread takes that mutex before it touches the interpreter
 * and keeps it for the whole run. Stopping sets a request flag, waits for the thread to end and
 * only then closes the handles. The process lock guards the record's fields that both sides use
 * during the run.
 */
#include "player/interpreter_thread.h"

#include <atomic>
#include <new>

#include "engine/foundation/result_code.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/app_container.h"
#include "engine/services/neighbour_services.h"
#include "engine/compiler/token_infos.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/raster_ops.h"
#include "platform/base/kernel_object.h"
#include "platform/base/mutex.h"
#include "platform/base/semaphore.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/window/device_context.h"
#include "platform/window/message_box.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

namespace {

constexpr std::int32_t kErrorTextSize = 256;   // at most 255 characters
constexpr std::int32_t kErrorTitleSize = 150;  // at most 149 characters
constexpr win::LONG kStartSemaphoreMaximum = 5;

// Atomic because the host sets it while the interpreter thread may be reading it. Null, the
// initial value, means that nobody is told.
std::atomic<LoadFailureReporter> g_loadFailureReporter{nullptr};

void ReportLoadFailure(const std::string& reason) {
  // The pointer is loaded once, so the one tested is the one called even if it is replaced
  // meanwhile. The text is valid only during the call.
  if (LoadFailureReporter report = g_loadFailureReporter.load()) report(reason.c_str());
}

// Releases the start semaphore once, on whichever path the thread leaves its loading by, so that
// the host never waits for ever.
class StartRelease {
 public:
  explicit StartRelease(InterpreterThreadRecord& record) : m_record(record) {}
  ~StartRelease() { Release(); }
  StartRelease(const StartRelease&) = delete;
  StartRelease& operator=(const StartRelease&) = delete;
  // The flag lets RunApplication release early and the destructor run afterwards without raising
  // the semaphore a second time.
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
  // An empty path is passed on as null, not as an empty string.
  const char* containerPath = record.containerPath.IsEmpty() ? nullptr : record.containerPath.CStr();
  if (!interpreter.Initialize(nullptr, record.commandLine.CStr(), containerPath, 1)) {
    // Nothing is shown, as ever; only the host's reporter says why.
    const std::int32_t result = interpreter.GetContainerResult();
    // Initialize can fail with no container result to explain it; a result of 0 is reported as a
    // lack of memory.
    ReportLoadFailure(result != 0 ? DescribeLoadFailure(result) : "there is not enough memory to start it");
    return;
  }
  interpreter.SetConfigurationMode(record.setupMode);
  auto* compiler = new (std::nothrow) CTokenInfos();
  // Released before the run, because CompileAndRun lasts as long as the application and
  // StartInterpreterThread would otherwise wait all that time.
  start.Release();
  if (compiler == nullptr) return;
  // A run that ends with QUIET_END counts as failed but shows no message. The error text comes
  // from the compiler object, so it is deleted only after this.
  if (!interpreter.CompileAndRun(*compiler, 0, runWindow, 1) && compiler->GetErrorCode() != ScriptError::QUIET_END)
    ShowRunError(*compiler);
  delete compiler;
}

}  // namespace

void SetLoadFailureReporter(LoadFailureReporter reporter) { g_loadFailureReporter = reporter; }

// The number is added to every text, so results that share the default wording can still be told
// apart.
std::string DescribeLoadFailure(std::int32_t containerResult) {
  const char* reason;
  switch (containerResult) {
    case CONTAINER_NO_APPLICATION:
      reason = "the file holds no application";
      break;
    case CONTAINER_BAD_LAYOUT:
      reason = "the container holds no chunk, or its mode's block is missing or not allowed";
      break;
    case static_cast<std::int32_t>(RESULT_OPEN_FAILED):
      reason = "the file cannot be opened";
      break;
    case static_cast<std::int32_t>(RESULT_READ_ERROR):
      reason = "the file cannot be read";
      break;
    case static_cast<std::int32_t>(RESULT_END_OF_DATA):
      reason = "the container ends early";
      break;
    case static_cast<std::int32_t>(RESULT_NO_MEMORY):
      reason = "there is not enough memory for it";
      break;
    case static_cast<std::int32_t>(RESULT_DATA_ERROR):
      reason = "its compressed data is damaged";
      break;
    default:
      reason = "the container reader refuses it";
      break;
  }
  return std::string(reason) + " (result " + std::to_string(containerResult) + ")";
}

// Only raises the flag and returns at once; it does not wait for the run to end.
void RequestInterpreterStop(InterpreterThreadRecord* record) {
  ProcessLockGuard lock;
  record->stopRequest = 1;
}

// The lock covers only the reading of the handle. The window may be gone by the time the caller
// uses it.
win::HWND ScriptMainWindowOf(InterpreterThreadRecord* record) {
  ProcessLockGuard lock;
  return static_cast<win::HWND>(record->scriptMainWindow);
}

unsigned InterpreterThreadProc(void* argument) {
  auto& record = *static_cast<InterpreterThreadRecord*>(argument);
  // The host window goes to the run only in saver and preview mode.
  void* runWindow = record.setupMode == 0 ? record.hostWindow : nullptr;
  win::HANDLE startMutex = record.startMutex;
  // Blocks until StartInterpreterThread has stored the thread handle and given the mutex up. From
  // here on the thread owns it until its last step, which is what StopInterpreterThread relies on.
  win::WaitForSingleObject(startMutex, win::INFINITE);

  InitScriptThread();
  auto* interpreter = new (std::nothrow) CInterpretor(0, &record);
  if (interpreter == nullptr) {
    ReportLoadFailure("there is not enough memory to start it");
    // RunApplication and its StartRelease are not reached on this path, so the waiting host has to
    // be released by hand.
    win::ReleaseSemaphore(record.startSemaphore, 1, nullptr);
  } else {
    // The interpreter is made visible to other threads only when hostFlag is set.
    if (record.hostFlag != 0) {
      ProcessLockGuard lock;
      record.interpreter = interpreter;
    }
    RunApplication(record, *interpreter, runWindow);
    {
      // Cleared under the lock before Destroy, so that a thread which takes the lock afterwards
      // cannot pick up a pointer to a destroyed interpreter.
      ProcessLockGuard lock;
      record.interpreter = nullptr;
    }
    interpreter->Destroy();
  }
  ExitScriptThread();

  // Both messages are posted, not sent: the thread goes on at once and cannot get stuck on a host
  // that is itself waiting for it to end.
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

namespace {

// The whole screen copied into a surface of its depth when the application header asks for it;
// the run's Windows start with it. Without it, or when it cannot be made, the record holds none.
void TakeDesktopSnapshot(InterpreterThreadRecord* record) {
  std::unique_ptr<CAppContainer> container(CreateAppContainer(nullptr));
  // This container serves only to read the flag and is freed on return; the run opens the
  // application separately.
  if (container == nullptr || container->PeekCaptureFlag(record->containerPath.IsEmpty() ? nullptr : record->containerPath.CStr()) == 0) return;
  win::HDC desktop = win::GetDC(nullptr);
  if (desktop == nullptr) return;
  const int width = win::GetDeviceCaps(desktop, win::HORZRES);
  const int height = win::GetDeviceCaps(desktop, win::VERTRES);
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, win::GetDeviceCaps(desktop, win::BITSPIXEL), 1, 0);
  std::unique_ptr<cSurfaceHandle> snapshot(NewSurfaceHandle());
  // If any of these is missing the snapshot is given up and its handle is freed on return, leaving
  // the record as it was.
  if (prototype != nullptr && snapshot != nullptr && width > 0 && height > 0 &&
      snapshot->Create(width, height, prototype) != nullptr) {
    win::HDC dc = snapshot->GetDC();
    if (dc != nullptr) {
      win::BitBlt(dc, 0, 0, width, height, desktop, 0, 0, win::SRCCOPY);
      snapshot->ReleaseDC(dc);
      // Ownership passes to the record, and StopInterpreterThread deletes the snapshot.
      record->desktopSnapshot = snapshot.release();
    }
  }
  // Reached whether or not the copy was made, so the screen's device context is given back either
  // way.
  win::ReleaseDC(nullptr, desktop);
}

}  // namespace

// Returns 1 once loading has ended, even if it ended in failure; the reason goes to the load
// failure reporter. It returns 0 when the mutex, semaphore or thread cannot be created, and what
// was created stays in the record for StopInterpreterThread to close.
int StartInterpreterThread(InterpreterThreadRecord* record, std::int32_t setupMode, win::HWND hostWindow) {
  AttachThreadToGraphics();
  record->setupMode = setupMode;
  // Taken before the thread exists, so the run finds the snapshot in place without any locking.
  if (record->hostFlag != 0 && setupMode == 0) TakeDesktopSnapshot(record);
  record->hostWindow = hostWindow;
  // Created already owned by this thread, which holds the new thread back until the record is
  // complete.
  record->startMutex = win::CreateMutex(nullptr, win::TRUE, nullptr);
  record->startSemaphore = win::CreateSemaphore(nullptr, 0, kStartSemaphoreMaximum, nullptr);
  if (record->startMutex == nullptr || record->startSemaphore == nullptr) return 0;
  std::uintptr_t thread = win::_beginthreadex(nullptr, 0, &InterpreterThreadProc, record, 0, nullptr);
  if (thread == 0) return 0;
  record->threadHandle = reinterpret_cast<win::HANDLE>(thread);
  win::ReleaseMutex(record->startMutex);
  // The count starts at 0, so this waits for the single release the thread makes when loading
  // ends.
  win::WaitForSingleObject(record->startSemaphore, win::INFINITE);
  return 1;
}

// Blocks until the run has really ended. With no thread handle, as after a failed start, it skips
// the waiting and just cleans up.
void StopInterpreterThread(InterpreterThreadRecord* record) {
  RequestInterpreterStop(record);
  if (record->threadHandle != nullptr) {
    win::DWORD exitCode = 0;
    // A running thread holds the mutex, so getting it means the run is over. If the thread has
    // already exited there is nothing to wait for.
    if (win::GetExitCodeThread(record->threadHandle, &exitCode) && exitCode == win::STILL_ACTIVE)
      win::WaitForSingleObject(record->startMutex, win::INFINITE);
    // The thread ends right after it has given the mutex back.
    win::WaitForSingleObject(record->threadHandle, win::INFINITE);
    win::CloseHandle(record->threadHandle);
    record->threadHandle = nullptr;
  }
  // The thread uses both objects up to its end, so they are closed only after the wait above.
  // Either may be null when the start failed halfway.
  if (record->startMutex != nullptr) win::CloseHandle(record->startMutex);
  if (record->startSemaphore != nullptr) win::CloseHandle(record->startSemaphore);
  record->startMutex = nullptr;
  record->startSemaphore = nullptr;
  // Deleted only after the thread has ended, since the run may use the snapshot until then.
  if (record->hostFlag != 0) {
    delete record->desktopSnapshot;
    record->desktopSnapshot = nullptr;
  }
  DetachThreadFromGraphics();
}
