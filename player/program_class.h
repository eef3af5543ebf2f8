// CIProgram: the built-in script class Program, the singleton through which an application asks
// about its run and controls it: end and restart, waiting, events, errors, type tests on values,
// the command line, strings from the string bank, lists of modules and banks, colour arithmetic
// and probes for optional components. Its members may be written bare (Wait(100) means
// Program.Wait(100)). It keeps the last error raised inside a built-in member call and the
// script's OnError handler.
#pragma once

#include <cstdint>

#include "engine/foundation/script_error.h"
#include "engine/values/object_base.h"
#include "engine/interpreter/program_hooks.h"

class CInterpretor;

class CIProgram final : public CIBaseClassImpl, public ProgramErrorHooks {
 public:
  CIProgram(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override { DestroyPlainObject(); }
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override {}
  bool IsAlive() override { return true; }

  void SetLastError(const CIError& error) override;
  const BlockRecord* GetOnErrorHandler() const override { return m_onError; }
  const CIError& GetLastErrorRecord() const { return m_lastError; }

 private:
  void ClearLastError();
  void Wait();
  void IsObject();
  void GetArgumentWord();
  void LoadString();
  void ModuleList();
  void BankList();

  CInterpretor& m_run;
  CIError m_lastError;
  const BlockRecord* m_onError = nullptr;
};

// Makes Program the Program singleton of every run.
void RegisterProgramClass();
