/*
 * Carries out script calls on the Program object for the engine's tests. The registered factory
 * makes the object for a run, and CallMember turns a member id into a request to the interpreter,
 * which supplies the arguments and the cell for the answer. End and restart leave as raised
 * errors, while the OnError handler and the last error stay in the object, where the interpreter
 * reaches them through the hooks.
 */
#include "engine/tests/minimal_program.h"

#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"

namespace {

// Member ids of the Program class.
enum ProgramMember : std::int32_t {
  kRestart = 1,
  kWait = 4,
  kEnd = 12,
  kGetChar = 13,
  kFlush = 15,
  kSetFlush = 16,
  kIsDefaultValue = 33,
  kDisableEvents = 44,
  kEnableEvents = 45,
  kEventsEnabled = 46,
  kOnError = 47,
  kGetLastError = 48,
  kGetAscii = 54,
};

// Raised for a GetChar code outside 0 to 255 and for a SetFlush threshold below 1.
constexpr std::int32_t kBadArgument = 14;
constexpr std::int32_t kDefaultWait = 20;

CIBaseClassImpl* MakeProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  // With nothrow, running out of memory gives a null object instead of a C++ exception.
  return new (std::nothrow) CMinimalProgram(interpreter, descriptor);
}

}  // namespace

CMinimalProgram::CMinimalProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(&interpreter, descriptor, true),
      m_run(interpreter),
      m_lastError(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT) {}

void CMinimalProgram::CallMember(std::int32_t memberId) {
  CValue* result = m_run.ResultCell();
  switch (memberId) {
    case kRestart:
      // There is no break, so this relies on RaiseError leaving the function; otherwise a restart
      // would run on into kEnd.
      m_run.RaiseError(ExecError::RESTART);
    case kEnd:
      m_run.RaiseError(ExecError::END_OF_RUN);
    case kWait: {
      // Tested before the argument is read, so a Wait inside a handler fails whatever its length.
      if (m_run.GetHandlerNesting() != 0) m_run.RaiseError(ExecError::WAIT_IN_HANDLER);
      std::int32_t ms = m_run.IsArgumentMissing(0) ? kDefaultWait : m_run.GetIntArgument(0);
      m_run.Wait(ms);
      return;
    }
    case kGetChar: {
      std::int32_t code = m_run.GetIntArgument(0);
      if (code < 0 || code > 255) m_run.RaiseError(kBadArgument);
      char text[2] = {static_cast<char>(code), '\0'};
      result->SetString(text);
      return;
    }
    case kGetAscii: {
      const char* text = m_run.GetStringArgument(0);
      // The default text is recognised by its address, not its content. The unsigned cast keeps
      // codes above 127 positive: byte 0xE9 gives 233, not -23.
      result->SetInt(text == DEFAULT_STRING_TEXT || text == nullptr ? 0 : static_cast<unsigned char>(text[0]));
      return;
    }
    case kFlush:
      m_run.CollectObjects();
      return;
    case kSetFlush: {
      std::int32_t n = m_run.GetIntArgument(0);
      if (n <= 0) m_run.RaiseError(kBadArgument);
      m_run.SetCollectionThreshold(n);
      return;
    }
    case kIsDefaultValue:
      result->SetInt(m_run.GetArgument(0)->IsDefault() ? 1 : 0);
      return;
    case kDisableEvents:
      m_run.SetEventsEnabled(0);
      return;
    case kEnableEvents:
      m_run.SetEventsEnabled(1);
      return;
    case kEventsEnabled:
      result->SetInt(m_run.GetEventsEnabled());
      return;
    case kOnError:
      m_onError = m_run.ReadHandlerAssignment();
      return;
    case kGetLastError:
      result->SetInt(m_lastError.Code());
      // Reading clears the record, so a second call answers 0 until another error is set.
      m_lastError.Set(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT);
      return;
    default:
      return;
  }
}

void RegisterMinimalProgramClass() {
  ScriptClassEntry entry;
  entry.create = &MakeProgram;
  RegisterScriptClass(kClassProgram, entry);
}
