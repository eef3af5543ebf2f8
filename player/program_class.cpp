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
#include "platform/system/module_file.h"
#include "player/program_class_values.h"
#include "player/saver_host.h"

namespace {

enum ProgramMember : std::int32_t {
  kRestart = 1,
  kGetCommandLine = 2,
  kGetArgument = 3,
  kWait = 4,
  kSysDebug = 5,
  kIsDebug = 6,
  kIsRelease = 7,
  kIsScreenSaver = 8,
  kIsApplication = 9,
  kGetNArguments = 10,
  kIsStandAlone = 11,
  kEnd = 12,
  kGetChar = 13,
  kGetString = 14,
  kFlush = 15,
  kSetFlush = 16,
  kGetRGB = 17,
  kGetRed = 18,
  kGetGreen = 19,
  kGetBlue = 20,
  kGetDefaultGameInput = 21,
  kIsScreenSaverSetupDialog = 22,
  kIsScreenSaverControlPanel = 23,
  kIsEditorMode = 24,
  kIsDirectSound3DUsed = 25,
  kIsDirectSound3DEnabled = 26,
  kEnableDirectSound3D = 27,
  kDisableDirectSound3D = 28,
  kLoadString = 29,
  kDebugBreak = 30,
  kFillArray = 31,
  kIsArray = 32,
  kIsDefaultValue = 33,
  kIsString = 34,
  kIsNumber = 35,
  kIsInteger = 36,
  kIsFloat = 37,
  kIsObject = 38,
  kIsFunction = 39,
  kGetArrayDimensionCount = 40,
  kGetArrayDimensionSize = 41,
  kAddToDebugger = 42,
  kRemoveFromDebugger = 43,
  kDisableEvents = 44,
  kEnableEvents = 45,
  kEventsEnabled = 46,
  kOnError = 47,
  kGetLastError = 48,
  kGetErrorMessage = 49,
  kIsQuickTimeInstalled = 50,
  kIsModPlugInstalled = 51,
  kIsSpeechInstalled = 52,
  kIsQuickTimeVRInstalled = 53,
  kGetAscii = 54,
  kGetApplicationDirectory = 55,
  kIsActiveX = 56,
  kGetParamList = 57,
  kGetParamValue = 58,
  kGetBankList = 59,
  kGetObjectList = 60,
};

constexpr std::int32_t kNoStringElement = 79;
constexpr std::int32_t kWaitInHandler = 84;
constexpr std::int32_t kDefaultWaitMs = 20;
constexpr int kMaxArgumentWord = 255;

CIBaseClassImpl* MakeProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIProgram(interpreter, descriptor);
}

void Fail(CInterpretor& run, std::int32_t error) {
  if (error != 0) run.RaiseError(error);
}

bool KindIs(CInterpretor& run, ValueKind kind) { return run.GetArgument(0)->GetKind() == kind; }

}  // namespace

CIProgram::CIProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      m_run(interpreter),
      m_last_error(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT) {}

void CIProgram::ClearLastError() {
  m_last_error.Set(0, CIError::NO_ARGUMENT, nullptr, CIError::NO_ARGUMENT, CIError::NO_ARGUMENT);
}

void CIProgram::SetLastError(const CIError& error) {
  m_last_error.Set(error.Code(), error.Argument(), error.HasSourceName() ? error.GetSourceName() : nullptr,
                   error.Column(), error.Line());
}

void CIProgram::Wait() {
  if (m_run.GetHandlerNesting() != 0) m_run.RaiseError(kWaitInHandler);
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
  if (n < 0 || GetCommandLineWord(word, sizeof word, line, n) != n) word[0] = '\0';
  m_run.ResultCell()->SetString(word);
}

void CIProgram::LoadString() {
  CRefString text;
  if (!LoadStringElement(m_run, *m_run.GetArgument(0), text)) m_run.RaiseError(kNoStringElement);
  m_run.ResultCell()->SetString(text.CStr());
}

void CIProgram::ModuleList() {
  CValue list(m_run.Services());
  list.MakeArray();
  if (CAppContainer* container = m_run.GetContainer()) {
    for (std::int32_t i = 0; i < container->GetModuleCount(); ++i) {
      const CAppModule* module = container->GetModule(i);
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
  static const std::int32_t kExcluded[] = {BANK_TYPE_SCRIPT, BANK_TYPE_LIST_END};
  if (CAppContainer* container = m_run.GetContainer()) container->GetBankList(module.CStr(), names, kExcluded);
  CValue list(m_run.Services());
  list.MakeArray();
  for (std::int32_t i = 0; i < names.GetCount(); ++i) list.SetArrayString(i, names[i].CStr());
  m_run.ResultCell()->Assign(list);
}

void CIProgram::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (member_id) {
    case kRestart:
      m_run.RaiseError(ExecError::RESTART);
    case kEnd:
      m_run.RaiseError(ExecError::END_OF_RUN);
    case kGetCommandLine:
      result->SetString(m_run.GetCommandLine());
      return;
    case kGetArgument:
      GetArgumentWord();
      return;
    case kWait:
      Wait();
      return;
    case kIsDebug:
      result->SetInt(m_run.GetReleaseFlag() == 0 ? 1 : 0);
      return;
    case kIsRelease:
      result->SetInt(m_run.GetReleaseFlag());
      return;
    case kIsScreenSaver:
    case kIsStandAlone:
      result->SetInt(1);
      return;
    case kIsApplication:
    case kIsEditorMode:
    case kIsActiveX:
      result->SetInt(0);
      return;
    case kGetNArguments:
      result->SetInt(m_run.GetCommandLineWordCount());
      return;
    case kGetChar: {
      CRefString text;
      Fail(m_run, ProgramGetChar(m_run.GetIntArgument(0), text));
      result->SetString(text.CStr());
      return;
    }
    case kGetString:
      result->SetString(ProgramGetString(*m_run.GetArgument(0)).CStr());
      return;
    case kGetAscii:
      result->SetInt(ProgramGetAscii(m_run.GetStringArgument(0)));
      return;
    case kFlush:
      m_run.CollectObjects();
      return;
    case kSetFlush: {
      const std::int32_t n = m_run.GetIntArgument(0);
      if (n <= 0) m_run.RaiseError(PROGRAM_ERROR_BAD_ARGUMENT);
      m_run.SetCollectionThreshold(n);
      return;
    }
    case kGetRGB:
      result->SetInt(ProgramGetRGB(m_run.GetIntArgument(0), m_run.GetIntArgument(1), m_run.GetIntArgument(2)));
      return;
    case kGetRed:
      result->SetInt(ProgramGetRed(m_run.GetIntArgument(0)));
      return;
    case kGetGreen:
      result->SetInt(ProgramGetGreen(m_run.GetIntArgument(0)));
      return;
    case kGetBlue:
      result->SetInt(ProgramGetBlue(m_run.GetIntArgument(0)));
      return;
    case kGetDefaultGameInput:
      m_run.RaiseError(PROGRAM_ERROR_BAD_ARGUMENT);
    case kIsScreenSaverSetupDialog: {
      const InterpreterThreadRecord* record = m_run.GetThreadRecord();
      result->SetInt(record != nullptr && record->setupMode != 0 ? 1 : 0);
      return;
    }
    case kIsScreenSaverControlPanel:
      // The host knows whether it runs the preview; the size of its window says nothing on a
      // desktop of several monitors.
      result->SetInt(IsPreviewHost(m_run.GetThreadRecord()) ? 1 : 0);
      return;
    case kIsDirectSound3DUsed:
      result->SetInt(m_run.Get3DSoundUsed());
      return;
    case kIsDirectSound3DEnabled:
      result->SetInt(m_run.Get3DSoundEnabled());
      return;
    case kLoadString:
      LoadString();
      return;
    case kFillArray:
      Fail(m_run, ProgramFillArray(*m_run.GetArgument(0), *m_run.GetArgument(1)));
      return;
    case kIsArray:
      result->SetInt(KindIs(m_run, ValueKind::Array) ? 1 : 0);
      return;
    case kIsDefaultValue:
      result->SetInt(m_run.GetArgument(0)->IsDefault() ? 1 : 0);
      return;
    case kIsString:
      result->SetInt(KindIs(m_run, ValueKind::String) ? 1 : 0);
      return;
    case kIsNumber:
      result->SetInt(KindIs(m_run, ValueKind::Integer) || KindIs(m_run, ValueKind::Real) ? 1 : 0);
      return;
    case kIsInteger:
      result->SetInt(KindIs(m_run, ValueKind::Integer) ? 1 : 0);
      return;
    case kIsFloat:
      result->SetInt(KindIs(m_run, ValueKind::Real) ? 1 : 0);
      return;
    case kIsObject:
      IsObject();
      return;
    case kIsFunction:
      result->SetInt(KindIs(m_run, ValueKind::Function) ? 1 : 0);
      return;
    case kGetArrayDimensionCount: {
      std::int32_t count = 0;
      Fail(m_run, ProgramGetArrayDimensionCount(*m_run.GetArgument(0), count));
      result->SetInt(count);
      return;
    }
    case kGetArrayDimensionSize: {
      std::int32_t size = 0;
      const bool missing = m_run.IsArgumentMissing(1) != 0;
      Fail(m_run, ProgramGetArrayDimensionSize(*m_run.GetArgument(0), missing, m_run.GetIntArgument(1), size));
      result->SetInt(size);
      return;
    }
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
      m_on_error = m_run.ReadHandlerAssignment();
      return;
    case kGetLastError:
      result->SetInt(m_last_error.Code());
      ClearLastError();
      return;
    case kGetErrorMessage: {
      if (m_run.IsArgumentMissing(0)) {
        result->SetString("");
        return;
      }
      char text[256];
      FormatErrorMessage(text, sizeof text, m_run.GetIntArgument(0), -1);
      result->SetString(text);
      return;
    }
    case kIsQuickTimeInstalled:
    case kIsModPlugInstalled:
    case kIsSpeechInstalled:
    case kIsQuickTimeVRInstalled:
      // No movie library, tracker plug-in or speech engine can be started by this player yet.
      result->SetInt(0);
      return;
    case kGetApplicationDirectory: {
      // Drive and folder of the player's own file, with the final backslash.
      char path[1024];
      if (win::GetModuleFileNameA(nullptr, path, sizeof path) == 0) path[0] = '\0';
      char* slash = std::strrchr(path, '\\');
      if (slash != nullptr) slash[1] = '\0';
      result->SetString(slash != nullptr ? path : "");
      return;
    }
    case kGetParamList: {
      CValue list(m_run.Services());
      list.MakeArray();
      list.SetArrayString(0, "");
      result->Assign(list);
      return;
    }
    case kGetParamValue:
      result->SetString("");
      return;
    case kGetBankList:
      BankList();
      return;
    case kGetObjectList:
      ModuleList();
      return;
    case kSysDebug:
    case kEnableDirectSound3D:
    case kDisableDirectSound3D:
    case kDebugBreak:
    case kAddToDebugger:
    case kRemoveFromDebugger:
    default:
      return;
  }
}

void RegisterProgramClass() {
  ScriptClassEntry entry;
  entry.create = &MakeProgram;
  RegisterScriptClass(kClassProgram, entry);
}
