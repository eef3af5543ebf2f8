// CIProcess: the script class Process, which starts another program from a command line and
// lets the script watch it, ask it to quit, kill it or start it again.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"

class CInterpretor;

class CIProcess final : public CIBaseClassImpl {
 public:
  CIProcess(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  void Construct() override;

 private:
  std::int32_t Run();
  std::int32_t Restart();
  // The exit code the platform reports; false when no process is held or the call fails.
  bool ExitCode(std::uint32_t& code) const;
  void CloseProcess();
  std::uint32_t CodeArgument(std::int32_t index);

  CInterpretor& m_run;
  void* m_process = nullptr;
  std::uint32_t m_threadId = 0;
  std::string m_commandLine;
};

void RegisterProcessClass();
