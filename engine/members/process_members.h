// The member ids of Process, shared by its member table (process_members.cpp) and the class
// (system/process_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class ProcessMember : std::int32_t {
  SetCommandLine = 1,
  GetCommandLine = 2,
  Restart = 3,
  Run = 4,
  IsProcessRunning = 5,
  GetExitCode = 6,
  SendQuitMessage = 7,
  Terminate = 8,
};
