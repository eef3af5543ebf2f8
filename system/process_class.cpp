/*
 * Starts a child program from a stored command line and then works on it through the process
 * handle and the main thread id. A held handle means that a program was started and not yet let
 * go, even when it has already ended. Run therefore refuses while one is held, and Restart is the
 * way to wait for the old program, close its handle and launch again.
 */
#include "system/process_class.h"

#include <new>
#include <vector>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/process_members.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"
#include "platform/system/process.h"

namespace {

constexpr win::DWORD kRestartPollMs = 10;

CIBaseClassImpl* MakeProcess(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIProcess(interpreter, descriptor);
}

}  // namespace

CIProcess::CIProcess(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// The second argument defaults to 1, which launches at once; 0 only stores the command line. The
// result of Run is dropped here, so a failed launch raises nothing and the object simply holds no
// process.
void CIProcess::Construct() {
  if (!m_run.IsArgumentMissing(0)) m_commandLine = m_run.GetStringArgument(0);
  std::int32_t start = 1;
  if (!m_run.IsArgumentMissing(1)) {
    start = m_run.GetIntArgument(1);
    if (start != 0 && start != 1) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  if (!m_run.IsArgumentMissing(2)) (void)m_run.GetIntArgument(2);
  Create();
  if (start == 1) Run();
}

// Closing the handle leaves the program running; the platform reaps it when it ends.
void CIProcess::Destroy() {
  CloseProcess();
  m_commandLine.clear();
  CIBaseClassImpl::Destroy();
  delete this;
}

void CIProcess::CloseProcess() {
  if (m_process != nullptr) win::CloseHandle(m_process);
  m_process = nullptr;
  m_threadId = 0;
}

// Leaves code untouched on failure, so callers must test the result before they read it.
bool CIProcess::ExitCode(std::uint32_t& code) const {
  win::DWORD value = 0;
  if (m_process == nullptr || !win::GetExitCodeProcess(m_process, &value)) return false;
  code = value;
  return true;
}

std::uint32_t CIProcess::CodeArgument(std::int32_t index) {
  return m_run.IsArgumentMissing(index) ? 0u : static_cast<std::uint32_t>(m_run.GetIntArgument(index));
}

std::int32_t CIProcess::Run() {
  if (m_process != nullptr) return 0;
  // CreateProcess takes a writable, zero-terminated buffer, so it gets a copy and m_commandLine
  // stays intact for the next launch.
  std::vector<char> line(m_commandLine.begin(), m_commandLine.end());
  line.push_back('\0');
  win::STARTUPINFO startup{sizeof(win::STARTUPINFO)};
  win::PROCESS_INFORMATION information{};
  // With no application name given, the platform takes the program from the start of the line.
  // TRUE lets the child inherit inheritable handles.
  if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::TRUE, win::NORMAL_PRIORITY_CLASS, nullptr,
                          nullptr, &startup, &information))
    return 0;
  // The thread is later addressed by its id alone, so its handle would only leak.
  win::CloseHandle(information.hThread);
  m_process = information.hProcess;
  m_threadId = information.dwThreadId;
  return 1;
}

std::int32_t CIProcess::Restart() {
  if (m_process != nullptr) {
    platform::PostQuitToChild(m_threadId);
    InterpreterThreadRecord* record = m_run.GetThreadRecord();
    std::uint32_t code = 0;
    // An exit code that can't be read also ends the wait. On a stop request the handle stays held,
    // so the object still refers to the old program.
    while (ExitCode(code) && code == win::STILL_ACTIVE) {
      // A run that is asked to stop does not wait for a program that ignores the request.
      if (record != nullptr && record->stopRequest.load() != 0) return 0;
      win::Sleep(kRestartPollMs);
    }
    CloseProcess();
  }
  return Run();
}

void CIProcess::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<ProcessMember>(member_id)) {
    case ProcessMember::SetCommandLine:
      m_commandLine = m_run.IsArgumentMissing(0) ? "" : m_run.GetStringArgument(0);
      return;
    case ProcessMember::GetCommandLine:
      result->SetString(m_commandLine.c_str());
      return;
    case ProcessMember::Restart:
      (void)CodeArgument(0);
      result->SetInt(Restart());
      return;
    case ProcessMember::Run:
      result->SetInt(Run());
      return;
    case ProcessMember::IsProcessRunning: {
      std::uint32_t code = 0;
      result->SetInt(ExitCode(code) && code == win::STILL_ACTIVE ? 1 : 0);
      return;
    }
    case ProcessMember::GetExitCode: {
      std::uint32_t code = 0;
      // A running program answers STILL_ACTIVE; 0 also covers no process. Large codes turn
      // negative: 0xC0000005 becomes -1073741819.
      result->SetInt(ExitCode(code) ? static_cast<std::int32_t>(code) : 0);
      return;
    }
    case ProcessMember::SendQuitMessage:
      (void)CodeArgument(0);
      if (m_process != nullptr) platform::PostQuitToChild(m_threadId);
      return;
    case ProcessMember::Terminate:
      if (m_process != nullptr) win::TerminateProcess(m_process, CodeArgument(0));
      return;
    default:
      return;
  }
}

void RegisterProcessClass() {
  ScriptClassEntry entry;
  entry.create = &MakeProcess;
  RegisterScriptClass(kClassProcess, entry);
}
