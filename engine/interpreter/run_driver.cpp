// The compile-and-run driver: registers the application's sources with the compiler in their
// fixed order, compiles them into one program, prepares the run and runs it. A restart that the
// run asks for is carried out after the run that asked for it has ended, as a loop, so restarts
// never nest on the native stack.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/memory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/base/clock.h"
#include "platform/window/message_box.h"

namespace {

constexpr const char* kSetupElementName = "ScreenSaver Setup";
constexpr std::int32_t kNameBufferSize = 512;

// The part of a path after its last "/" (the whole text without one).
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

void CInterpretor::FailCompileStep(CTokenInfos& receiver, std::int32_t code, const char* sourceName) {
  receiver.SetLastError(CIError(code, CIError::NO_ARGUMENT, sourceName, -1, -1));
}

int CInterpretor::RegisterHostSources(CTokenInfos& receiver) {
  // The helpers first, so that their top-level code runs before the main source, which ends
  // the run at its end marker.
  std::size_t count = m_hostSources.size();
  for (std::size_t k = 1; k <= count; ++k) {
    const HostSource& source = m_hostSources[k % count];
    bool main = (k == count);
    std::int32_t flags = kSourceOwnsText | (main ? kSourceMain : 0);
    if (receiver.AddSourceText(source.text.c_str(), static_cast<std::int32_t>(source.text.size()), flags,
                               BaseName(source.name.c_str()), 0) < 0) {
      if (receiver.GetErrorCode() == 0) FailCompileStep(receiver, ScriptError::NO_MEMORY, source.name.c_str());
      return 0;
    }
  }
  return 1;
}

void CInterpretor::CompileSetupSource(CTokenInfos& compiler, CRefString& pathOut) {
  pathOut.AssignText("");
  if (m_container == nullptr) return;
  for (std::int32_t m = 0; m < m_container->GetModuleCount(); ++m) {
    CAppModule* module = m_container->GetModule(m);
    CBank* bank = module->FindBank(BANK_TYPE_SCRIPT);
    if (bank == nullptr) continue;
    char path[1024];
    bank->GetPath(path, 260);
    std::size_t used = std::strlen(path);
    std::snprintf(path + used, sizeof path - used, "/%s", kSetupElementName);
    CElement* element = m_container->FindElement(path, BANK_TYPE_SCRIPT, 0);
    if (element == nullptr || element->GetBank() != bank) continue;
    pathOut.AssignText(path);
    if (m_configurationMode) {
      std::int32_t index = -1;
      for (std::int32_t i = 0; i < bank->GetElementCount(); ++i)
        if (bank->GetElement(i) == element) index = i;
      if (index < 0 || !bank->LoadElement(index, 0)) {
        FailCompileStep(compiler, 17, path);
      } else if (compiler.AddSourceText(element->GetData(), element->GetDataLength(), kSourceOwnsText | kSourceMain,
                                        nullptr, 0) >= 0) {
        bank->UnloadElement(index);
      }
    }
    return;
  }
}

int CInterpretor::RegisterContainerSources(CTokenInfos& receiver, void* hostWindow, int compileInitialText) {
  char* nameBuffer = nullptr;
  if (!AllocMemory(kNameBufferSize, &nameBuffer)) {
    FailCompileStep(receiver, ScriptError::NO_MEMORY, nullptr);
    return 0;
  }
  bool nextIsMain = true;
  bool hosted = m_threadRecord != nullptr && m_threadRecord->hostFlag != 0;
  int ok = 1;

  if (CAppModule* module = m_container->GetCurrentModule()) {
    const char* initial = module->GetInitialText();
    if (hostWindow == nullptr && compileInitialText && initial != nullptr && initial[0] != '\0') {
      if (receiver.AddSourceText(initial, static_cast<std::int32_t>(std::strlen(initial)),
                                 kSourceOwnsText | kSourceInitialText, "InitSource", 0) < 0) {
        ok = 0;
      }
    }
  }

  if (ok && hosted) {
    if (m_configurationMode) {
      CRefString setupPath;
      CompileSetupSource(receiver, setupPath);
      if (receiver.GetErrorCode() != 0) ok = 0;
    }
    nextIsMain = false;
  }

  for (std::int32_t m = 0; ok && m < m_container->GetModuleCount(); ++m) {
    CAppModule* module = m_container->GetModule(m);
    if (module->IsConfigurationModule() && !m_configurationMode) continue;
    CBank* bank = module->FindBank(BANK_TYPE_SCRIPT);
    if (bank == nullptr) continue;
    for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
      CElement* element = bank->GetElement(i);
      if (element == nullptr) continue;
      if (hosted && CompareNoCase(element->GetName(), kSetupElementName) == 0) continue;
      element->GetPath(nameBuffer, kNameBufferSize);
      // An element that cannot be loaded is a failure of the compile, not a source left out.
      if (!bank->LoadElement(i, 0)) {
        FailCompileStep(receiver, 17, nameBuffer);
        ok = 0;
        break;
      }
      std::int32_t flags = kSourceOwnsText;
      if (nextIsMain) {
        flags |= kSourceMain;
        nextIsMain = false;
      }
      if (receiver.AddSourceText(element->GetData(), element->GetDataLength(), flags, nameBuffer, m + 1) < 0) {
        if (receiver.GetErrorCode() == 0) FailCompileStep(receiver, ScriptError::NO_MEMORY, nameBuffer);
        bank->UnloadElement(i);
        ok = 0;
        break;
      }
      bank->UnloadElement(i);
    }
  }
  FreeMemory(&nameBuffer);
  return ok;
}

int CInterpretor::CompileAndRunOnce(CTokenInfos& receiver, int restart, void* hostWindow, int compileInitialText,
                                    bool& restartAsked) {
  (void)restart;
  restartAsked = false;
  m_runOutcome = RunOutcome::None;
  try {
    int registered = !m_hostSources.empty() ? RegisterHostSources(receiver)
                     : m_container != nullptr ? RegisterContainerSources(receiver, hostWindow, compileInitialText)
                                              : 1;
    if (!registered || !m_classRegistry->CompileSources(receiver)) {
      m_runOutcome = RunOutcome::CompileFailed;
      return 0;
    }
    PrepareRun(&receiver, hostWindow);
    int answer = RunProgram(receiver, nullptr);
    restartAsked = m_restartRequested;
    m_restartRequested = false;
    m_runOutcome = answer ? RunOutcome::Ended : RunOutcome::RunFailed;
    return answer;
  } catch (const CIError& error) {
    // An error that escapes preparation or the run's own handling.
    m_running = 3;
    receiver.SetLastError(error);
    if (m_runOutcome == RunOutcome::None) m_runOutcome = RunOutcome::RunFailed;
    return 0;
  } catch (const std::bad_alloc&) {
    m_running = 3;
    receiver.SetLastError(CIError(ScriptError::NO_MEMORY, CIError::NO_ARGUMENT, nullptr, -1, -1));
    if (m_runOutcome == RunOutcome::None) m_runOutcome = RunOutcome::RunFailed;
    return 0;
  }
}

int CInterpretor::CompileAndRun(CTokenInfos& receiver, int restart, void* hostWindow, int compileInitialText) {
  bool restartAsked = false;
  int answer = CompileAndRunOnce(receiver, restart, hostWindow, compileInitialText, restartAsked);
  // Program.Restart: the same application again, without a host window, each time with a fresh
  // compiler object. A restarted run that fails shows its own error box (even for code 129).
  while (restartAsked) {
    auto freshProgram = std::make_unique<CTokenInfos>();
    CTokenInfos& fresh = *freshProgram;
    int again = 0;
    if (m_nextApplication.empty()) {
      again = CompileAndRunOnce(fresh, 1, nullptr, 1, restartAsked);
    } else {
      restartAsked = false;
      if (fresh.AddSourceFile(m_nextApplication.c_str()) && m_classRegistry->CompileSources(fresh)) {
        try {
          PrepareRun(&fresh, nullptr);
          again = RunProgram(fresh, nullptr);
          restartAsked = m_restartRequested;
          m_restartRequested = false;
        } catch (const CIError& error) {
          fresh.SetLastError(error);
        }
      }
    }
    if (!again) {
      char text[256];
      char title[150];
      fresh.GetErrorText(text, sizeof text);
      fresh.GetErrorTitle(title, sizeof title);
      win::MessageBox(nullptr, text, title, win::MB_ICONERROR);
    }
    // The run's globals and events refer to this program until the next run is prepared.
    m_restartProgram = std::move(freshProgram);
  }
  return answer;
}

int CInterpretor::RunProgram(CTokenInfos& program, const std::uint8_t* entry) {
  int answer = 1;
  m_lastProgram = &program;
  MoveFrom(program);
  ++m_foldProgram;
  SetPhase(kPhaseRunning);
  m_stackTop = 0;
  m_currentLocals = this;
  m_currentThis = this;
  NoteNameLayoutChange();
  m_running = 1;
  std::uint32_t now = win::timeGetTime();
  m_lastRefresh = now - m_refreshPeriod;
  m_lastAnimationTick = now - m_animationPeriod;
  m_lastPumpTime = now;
  m_housekeepingCountdown = 0;
  // Nested calls may use the native stack from here down to the budget.
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  m_nativeStackLimit = here > m_nativeStackBudget ? here - m_nativeStackBudget : 0;

  try {
    ExecuteBlock(entry != nullptr ? entry : GetCode(), nullptr);
  } catch (const CIError& error) {
    if (error.Code() == ScriptError::RESTART) {
      m_restartRequested = true;
    } else if (error.Code() != ScriptError::END_OF_RUN) {
      answer = 0;
      SetLastError(error);
    }
  }
  m_running = 0;
  program.MoveFrom(*this);
  ++m_foldProgram;
  return answer;
}
