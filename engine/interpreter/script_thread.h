// The per-thread start and end of the script engine, and the process-wide lock.
#pragma once

#include <cstdint>

// On the interpreter thread, before the interpreter is made: registers the main window class,
// attaches the thread to the graphics layer and adds the global atom "iobj", the name of the
// window property that ties every script window to its script object. Answers 0.
std::int32_t InitScriptThread();
// Deletes the atom and detaches the thread from the graphics layer.
void ExitScriptThread();
// The atom of "iobj" while a script thread runs (0 otherwise).
std::uint16_t GetScriptObjectAtom();

// The process-wide lock: initialised before the program's main code runs, deleted at exit.
// Re-entrant for the thread that holds it.
void EnterProcessLock();
void LeaveProcessLock();

class ProcessLockGuard {
 public:
  ProcessLockGuard() { EnterProcessLock(); }
  ~ProcessLockGuard() { LeaveProcessLock(); }
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
};
