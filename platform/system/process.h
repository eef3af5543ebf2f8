// Processes: CreateProcess over posix_spawn, with the program named by a Windows command line
// (split as a Windows program's C run-time splits it; no shell is ever involved), and the calls
// that watch, end and ask a child to quit.
//
// The child gets the player's environment and current folder and only descriptors 0 to 2. A child
// whose handle is closed while it runs keeps running and is reaped when it ends; nothing waits
// for it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/kernel_object.h"
#include "platform/base/thread.h"
#include "platform/base/win_types.h"

namespace win {

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;

struct STARTUPINFO {
  DWORD cb;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// The program is application_name when given, else the first word of the command line: a Windows
// path (through the drive map) or a bare name looked up in PATH. The other words are its
// arguments. environment must be null; directory null (the player's current folder) or a Windows
// folder. FALSE with the last error when the program cannot be started.
BOOL CreateProcess(const char* application_name, char* command_line, SECURITY_ATTRIBUTES* process_attributes,
                   SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                   void* environment, const char* directory, STARTUPINFO* startup, PROCESS_INFORMATION* information);

// STILL_ACTIVE while the child runs; then its exit status, 128 + the signal for a child ended by
// a signal, or the code that TerminateProcess gave.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
// Kills the child; its exit code becomes exit_code. FALSE (ERROR_ACCESS_DENIED) once it has ended.
BOOL TerminateProcess(HANDLE process, UINT exit_code);

}  // namespace win

namespace platform {

// Starts the program with these words (the first names it, as CreateProcess takes a program) and
// answers the child's pid; 0 with the last error when it cannot be started. The child is not
// watched: it is reaped when it ends.
int SpawnDetached(const std::vector<std::string>& words);
// The same for a program named by the host's own path, or a bare name looked up in PATH (a
// setting of the user's machine, never a script's text).
int SpawnHostProgramDetached(const std::vector<std::string>& words);

// WM_QUIT posted to a child's main thread (the dwThreadId that CreateProcess gave): the child is
// asked to end with SIGTERM. FALSE with ERROR_INVALID_THREAD_ID for a token that is no child's
// or a child that has been reaped.
win::BOOL PostQuitToChild(win::DWORD thread_token);

}  // namespace platform
