// A probe in Program's place for the engine's own tests, which do not link the player: it gives
// scripts the interpreter's switches under Program's member names (End, Restart, Wait, Flush,
// SetFlush, the event switches and OnError) and three probes that tests lean on: IsDefaultValue,
// IsObject (of one argument) and GetChar, which raises 14 outside 0 to 255. Every other member
// answers nothing. Program itself is tested by the player's tests.
#pragma once

#include <cstdint>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/program_hooks.h"
#include "engine/members/program_members.h"
#include "engine/values/object_base.h"

class CProgramProbe final : public CIBaseClassImpl, public ProgramErrorHooks {
 public:
  CProgramProbe(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), m_run(run) {}

  void Destroy() override { DestroyPlainObject(); }
  void Construct() override {}
  bool IsAlive() override { return true; }

  void SetLastError(const CIError&) override {}
  const BlockRecord* GetOnErrorHandler() const override { return m_onError; }

  void CallMember(std::int32_t memberId) override {
    CValue* result = m_run.ResultCell();
    switch (static_cast<ProgramMember>(memberId)) {
      case ProgramMember::Restart:
        m_run.RaiseError(ScriptError::RESTART);
      case ProgramMember::End:
        m_run.RaiseError(ScriptError::END_OF_RUN);
      case ProgramMember::Wait:
        if (m_run.GetHandlerNesting() != 0) m_run.RaiseError(ScriptError::WAIT_IN_HANDLER);
        m_run.Wait(m_run.IsArgumentMissing(0) ? 20 : m_run.GetIntArgument(0));
        return;
      case ProgramMember::Flush:
        m_run.CollectObjects();
        return;
      case ProgramMember::SetFlush:
        if (m_run.GetIntArgument(0) <= 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
        m_run.SetCollectionThreshold(m_run.GetIntArgument(0));
        return;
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
        m_onError = m_run.ReadHandlerAssignment();
        return;
      case ProgramMember::IsDefaultValue:
        result->SetInt(m_run.GetArgument(0)->IsDefault() ? 1 : 0);
        return;
      case ProgramMember::IsObject:
        result->SetInt(m_run.GetArgument(0)->GetKind() == ValueKind::Object ? 1 : 0);
        return;
      case ProgramMember::GetChar: {
        const std::int32_t code = m_run.GetIntArgument(0);
        if (code < 0 || code > 255) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
        const char text[2] = {static_cast<char>(code), '\0'};
        result->SetString(text);
        return;
      }
      default:
        return;
    }
  }

 private:
  CInterpretor& m_run;
  const BlockRecord* m_onError = nullptr;
};

// Puts the probe in Program's place for every run that follows.
inline void RegisterProgramProbe() {
  ScriptClassEntry entry;
  entry.create = [](CInterpretor& run, const ClassDescriptor* descriptor) -> CIBaseClassImpl* {
    return new (std::nothrow) CProgramProbe(run, descriptor);
  };
  RegisterScriptClass(kClassProgram, entry);
}
