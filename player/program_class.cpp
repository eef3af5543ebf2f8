/*
 * Carries out the members of the script class Program for one run. CallMember receives a member
 * id, reads the arguments from the interpreter, and either answers through the interpreter's
 * result cell or changes the run; longer cases sit in private methods, and value arithmetic is
 * left to plain functions that answer error codes. Failures leave through RaiseError, and several
 * paths count on that call not returning. Between calls the object keeps the last error and the
 * script's OnError handler.
 */
#include "player/program_class.h"

#include <cstring>
#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/foundation/case_fold.h"
#include "engine/foundation/command_line_words.h"
#include "engine/foundation/error_message.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/classes/string_class.h"
#include "engine/members/program_members.h"
#include "media/modplayer_class.h"
#include "media/qtime_class.h"
#include "media/voice_class.h"
#include "platform/system/module_file.h"
#include "player/program_class_values.h"
#include "player/saver_host.h"

namespace {

constexpr std::int32_t kDefaultWaitMs = 20;
constexpr int kMaxArgumentWord = 255;

CIBaseClassImpl* MakeProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIProgram(interpreter, descriptor);
}

// Turns the error code of a value function into a script error; 0 means success and lets the
// caller go on to write its result.
void Fail(CInterpretor& run, std::int32_t error) {
  if (error != 0) run.RaiseError(error);
}

// Looks at the kind as stored, without converting, so the text "12" is a string here and not a
// number.
bool KindIs(CInterpretor& run, ValueKind kind) { return run.GetArgument(0)->GetKind() == kind; }

}  // namespace

// The error record starts in the same state that ClearLastError restores, so GetLastError answers
// 0 before an error has been recorded.
CIProgram::CIProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      m_run(interpreter),
      m_lastError(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT) {}

void CIProgram::ClearLastError() {
  m_lastError.Set(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT);
}

// A record without a source name is passed on as null; GetSourceName is asked only when there is
// one.
void CIProgram::SetLastError(const CIError& error) {
  m_lastError.Set(error.Code(), error.Argument(), error.HasSourceName() ? error.GetSourceName() : nullptr,
                   error.Column(), error.Line());
}

void CIProgram::Wait() {
  // Waiting is refused while a handler runs, at whatever nesting depth, and before the argument is
  // read.
  if (m_run.GetHandlerNesting() != 0) m_run.RaiseError(ScriptError::WAIT_IN_HANDLER);
  const std::int32_t ms = m_run.IsArgumentMissing(0) ? kDefaultWaitMs : m_run.GetIntArgument(0);
  // A WM_QUIT that ends the wait early is of no interest here.
  m_run.Wait(ms);
}

void CIProgram::IsObject() {
  const CValue* value = m_run.GetArgument(0);
  CValue* result = m_run.ResultCell();
  if (value->GetKind() != ValueKind::Object) {
    result->SetInt(0);
    return;
  }
  // Without a class name, a value of kind Object answers 1 even when its object pointer is null.
  // With a name, a null object answers 0, because there is no descriptor to compare.
  if (m_run.IsArgumentMissing(1)) {
    result->SetInt(1);
    return;
  }
  const CIBaseClassImpl* object = value->GetObject();
  const char* name = m_run.GetStringArgument(1);
  const ClassDescriptor* descriptor = object != nullptr ? object->GetDescriptor() : nullptr;
  result->SetInt(descriptor != nullptr && CompareNoCase(descriptor->name.CStr(), name) == 0 ? 1 : 0);
}

void CIProgram::GetArgumentWord() {
  char word[kMaxArgumentWord + 1];
  const int n = m_run.GetIntArgument(0);
  const char* line = m_run.GetCommandLine();
  // An answer of n means that word n was found; any other answer yields an empty text. The test
  // for a negative n comes first, so the word search does not see one.
  if (n < 0 || GetCommandLineWord(word, sizeof word, line, n) != n) word[0] = '\0';
  m_run.ResultCell()->SetString(word);
}

void CIProgram::LoadString() {
  CRefString text;
  // The raise has to end the call here, or a text that was not found would become the result.
  if (!LoadStringElement(m_run, *m_run.GetArgument(0), text)) m_run.RaiseError(ScriptError::NO_STRING_ELEMENT);
  m_run.ResultCell()->SetString(text.CStr());
}

void CIProgram::ModuleList() {
  CValue list(m_run.Services());
  // The array is made before the container is looked for, so a run without a container answers an
  // empty array.
  list.MakeArray();
  if (CAppContainer* container = m_run.GetContainer()) {
    for (std::int32_t i = 0; i < container->GetModuleCount(); ++i) {
      const CAppModule* module = container->GetModule(i);
      // A null module still takes its place as an empty text, so list index i stays module index
      // i.
      list.SetArrayString(i, module != nullptr ? module->GetName() : "");
    }
  }
  m_run.ResultCell()->Assign(list);
}

void CIProgram::BankList() {
  // The banks of the named module (default: the running script's own) without its script banks.
  CRefString module;
  if (m_run.IsArgumentMissing(0))
    m_run.GetScriptModuleName(module);
  else
    module.AssignText(m_run.GetStringArgument(0));
  CRefStringArray names;
  // The excluded types form a list closed by BANK_TYPE_LIST_END, which has to stay last when
  // another type is added.
  static const std::int32_t kExcluded[] = {BANK_TYPE_SCRIPT, BANK_TYPE_LIST_END};
  if (CAppContainer* container = m_run.GetContainer()) container->GetBankList(module.CStr(), names, kExcluded);
  CValue list(m_run.Services());
  list.MakeArray();
  for (std::int32_t i = 0; i < names.GetCount(); ++i) list.SetArrayString(i, names[i].CStr());
  m_run.ResultCell()->Assign(list);
}

// Cases that have nothing to answer leave the result cell as they found it, and so does an unknown
// id through default.
void CIProgram::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<ProgramMember>(member_id)) {
    case ProgramMember::Restart:
      // No return follows: RaiseError must leave the function, or Restart would run on into End.
      m_run.RaiseError(ScriptError::RESTART);
    case ProgramMember::End:
      m_run.RaiseError(ScriptError::END_OF_RUN);
    case ProgramMember::GetCommandLine:
      result->SetString(m_run.GetCommandLine());
      return;
    case ProgramMember::GetArgument:
      GetArgumentWord();
      return;
    case ProgramMember::Wait:
      Wait();
      return;
    case ProgramMember::IsDebug:
      // Any release flag other than 0 gives 0 here, while IsRelease hands out the flag itself.
      result->SetInt(m_run.GetReleaseFlag() == 0 ? 1 : 0);
      return;
    case ProgramMember::IsRelease:
      result->SetInt(m_run.GetReleaseFlag());
      return;
    case ProgramMember::IsScreenSaver:
    case ProgramMember::IsStandAlone:
      // These answers are constants, as are the zeros below. Preview and setup runs are told apart
      // by IsScreenSaverControlPanel and IsScreenSaverSetupDialog.
      result->SetInt(1);
      return;
    case ProgramMember::IsApplication:
    case ProgramMember::IsEditorMode:
    case ProgramMember::IsActiveX:
      result->SetInt(0);
      return;
    case ProgramMember::GetNArguments:
      result->SetInt(m_run.GetCommandLineWordCount());
      return;
    case ProgramMember::GetChar: {
      CRefString text;
      // A code outside 0 to 255 raises here, before the result is written.
      Fail(m_run, ProgramGetChar(m_run.GetIntArgument(0), text));
      result->SetString(text.CStr());
      return;
    }
    case ProgramMember::GetString:
      result->SetString(ProgramGetString(*m_run.GetArgument(0)).CStr());
      return;
    case ProgramMember::GetAscii:
      result->SetInt(ProgramGetAscii(m_run.GetStringArgument(0)));
      return;
    case ProgramMember::Flush:
      m_run.CollectObjects();
      return;
    case ProgramMember::SetFlush: {
      const std::int32_t n = m_run.GetIntArgument(0);
      // The threshold has to be at least 1; 0 and negative numbers are refused before they are
      // stored.
      if (n <= 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      m_run.SetCollectionThreshold(n);
      return;
    }
    case ProgramMember::GetRGB:
      result->SetInt(ProgramGetRGB(m_run.GetIntArgument(0), m_run.GetIntArgument(1), m_run.GetIntArgument(2)));
      return;
    case ProgramMember::GetRed:
      result->SetInt(ProgramGetRed(m_run.GetIntArgument(0)));
      return;
    case ProgramMember::GetGreen:
      result->SetInt(ProgramGetGreen(m_run.GetIntArgument(0)));
      return;
    case ProgramMember::GetBlue:
      result->SetInt(ProgramGetBlue(m_run.GetIntArgument(0)));
      return;
    case ProgramMember::GetDefaultGameInput:
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    case ProgramMember::IsScreenSaverSetupDialog: {
      const InterpreterThreadRecord* record = m_run.GetThreadRecord();
      // A run without a thread record answers 0. The configuration dialog starts its run with
      // setupMode 1, the saver window with 0.
      result->SetInt(record != nullptr && record->setupMode != 0 ? 1 : 0);
      return;
    }
    case ProgramMember::IsScreenSaverControlPanel:
      // The host knows whether it runs the preview; the size of its window says nothing on a
      // desktop of several monitors.
      result->SetInt(IsPreviewHost(m_run.GetThreadRecord()) ? 1 : 0);
      return;
    case ProgramMember::IsDirectSound3DUsed:
      result->SetInt(m_run.Get3DSoundUsed());
      return;
    case ProgramMember::IsDirectSound3DEnabled:
      result->SetInt(m_run.Get3DSoundEnabled());
      return;
    case ProgramMember::LoadString:
      LoadString();
      return;
    case ProgramMember::FillArray:
      Fail(m_run, ProgramFillArray(*m_run.GetArgument(0), *m_run.GetArgument(1)));
      return;
    case ProgramMember::IsArray:
      result->SetInt(KindIs(m_run, ValueKind::Array) ? 1 : 0);
      return;
    case ProgramMember::IsDefaultValue:
      result->SetInt(m_run.GetArgument(0)->IsDefault() ? 1 : 0);
      return;
    case ProgramMember::IsString:
      result->SetInt(KindIs(m_run, ValueKind::String) ? 1 : 0);
      return;
    case ProgramMember::IsNumber:
      result->SetInt(KindIs(m_run, ValueKind::Integer) || KindIs(m_run, ValueKind::Real) ? 1 : 0);
      return;
    case ProgramMember::IsInteger:
      result->SetInt(KindIs(m_run, ValueKind::Integer) ? 1 : 0);
      return;
    case ProgramMember::IsFloat:
      result->SetInt(KindIs(m_run, ValueKind::Real) ? 1 : 0);
      return;
    case ProgramMember::IsObject:
      IsObject();
      return;
    case ProgramMember::IsFunction:
      result->SetInt(KindIs(m_run, ValueKind::Function) ? 1 : 0);
      return;
    case ProgramMember::GetArrayDimensionCount: {
      std::int32_t count = 0;
      Fail(m_run, ProgramGetArrayDimensionCount(*m_run.GetArgument(0), count));
      result->SetInt(count);
      return;
    }
    case ProgramMember::GetArrayDimensionSize: {
      std::int32_t size = 0;
      const bool missing = m_run.IsArgumentMissing(1) != 0;
      // The second argument is read even when it is missing; the flag makes the function ignore
      // that value and take dimension 0.
      Fail(m_run, ProgramGetArrayDimensionSize(*m_run.GetArgument(0), missing, m_run.GetIntArgument(1), size));
      result->SetInt(size);
      return;
    }
    case ProgramMember::DisableEvents:
      m_run.SetEventsEnabled(0);
      return;
    case ProgramMember::EnableEvents:
      m_run.SetEventsEnabled(1);
      return;
    case ProgramMember::EventsEnabled:
      result->SetInt(m_run.GetEventsEnabled());
      return;
    case ProgramMember::OnError:
      // Only a pointer to the handler's block is kept, so the block has to stay in place as long
      // as the handler may be called.
      m_onError = m_run.ReadHandlerAssignment();
      return;
    case ProgramMember::GetLastError:
      result->SetInt(m_lastError.Code());
      // Reading clears the record, after the code has gone into the result: a second call answers
      // 0 unless another error came in between.
      ClearLastError();
      return;
    case ProgramMember::GetErrorMessage: {
      if (m_run.IsArgumentMissing(0)) {
        result->SetString("");
        return;
      }
      char text[256];
      FormatErrorMessage(text, sizeof text, m_run.GetIntArgument(0), -1);
      result->SetString(text);
      return;
    }
    case ProgramMember::IsModPlugInstalled:
      result->SetInt(IsModPlugInstalled());
      return;
    case ProgramMember::IsSpeechInstalled:
      result->SetInt(IsSpeechInstalled(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(this))));
      return;
    case ProgramMember::IsQuickTimeInstalled:
    case ProgramMember::IsQuickTimeVRInstalled: {
      // A start of the movie library followed at once by a stop.
      std::int32_t answer = AcquireQuickTime();
      // Only a successful start is paired with a stop. The VR question is asked in between, while
      // the library is still held.
      if (answer != 0) {
        if (static_cast<ProgramMember>(member_id) == ProgramMember::IsQuickTimeVRInstalled) answer = IsQuickTimeVRAvailable();
        ReleaseQuickTime();
      }
      result->SetInt(answer);
      return;
    }
    case ProgramMember::GetApplicationDirectory: {
      // Drive and folder of the player's own file, with the final backslash.
      char path[1024];
      if (win::GetModuleFileNameA(nullptr, path, sizeof path) == 0) path[0] = '\0';
      char* slash = std::strrchr(path, '\\');
      if (slash != nullptr) slash[1] = '\0';
      result->SetString(slash != nullptr ? path : "");
      return;
    }
    case ProgramMember::GetParamList: {
      CValue list(m_run.Services());
      list.MakeArray();
      // The list has one empty entry rather than none, so a script that reads index 0 finds a
      // text.
      list.SetArrayString(0, "");
      result->Assign(list);
      return;
    }
    case ProgramMember::GetParamValue:
      result->SetString("");
      return;
    case ProgramMember::GetBankList:
      BankList();
      return;
    case ProgramMember::GetObjectList:
      ModuleList();
      return;
    case ProgramMember::SysDebug:
    case ProgramMember::EnableDirectSound3D:
    case ProgramMember::DisableDirectSound3D:
    case ProgramMember::DebugBreak:
    case ProgramMember::AddToDebugger:
    case ProgramMember::RemoveFromDebugger:
    default:
      return;
  }
}

void RegisterProgramClass() {
  ScriptClassEntry entry;
  entry.create = &MakeProgram;
  RegisterScriptClass(kClassProgram, entry);
}
