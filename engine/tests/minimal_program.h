// The least of the Program singleton that the engine's own tests need (the Program class itself
// lives above the engine, in the player): the end and restart requests, Wait, the event switches, the OnError handler with the last-error record
// and Flush, plus the few probes the script tests use (GetChar, GetAscii, IsDefaultValue).
// Every other Program member answers nothing.
#pragma once

#include "engine/foundation/script_error.h"
#include "engine/values/object_base.h"
#include "engine/interpreter/program_hooks.h"

class CInterpretor;

class CMinimalProgram final : public CIBaseClassImpl, public ProgramErrorHooks {
 public:
  CMinimalProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t memberId) override;
  void Destroy() override { DestroyPlainObject(); }
  void Construct() override {}
  bool IsAlive() override { return true; }

  void SetLastError(const CIError& error) override { m_lastError = error; }
  const BlockRecord* GetOnErrorHandler() const override { return m_onError; }

 private:
  CInterpretor& m_run;
  CIError m_lastError;
  const BlockRecord* m_onError = nullptr;
};

// Registers the class as the Program singleton of every run.
void RegisterMinimalProgramClass();
