// InterpreterThreadRecord: what a host hands to its interpreter thread and reads back from it.
// The screen-saver host fills the host fields; marquee-run fills the command line, the container
// path and the all-classes flag instead. The host thread writes the stop request and reads the
// interpreter pointer under the process-wide lock; the interpreter thread reads the stop request
// after every statement without it. The script main window is written (by the Window class) and
// read (by the host) under the process-wide lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/foundation/ref_string.h"

class CInterpretor;
class cSurfaceHandle;

struct InterpreterThreadRecord {
  CRefString commandLine;           // the run's command line (Program.GetCommandLine)
  std::int32_t setupMode = 0;       // 1 in the configuration dialog, 0 in saver and preview mode
  std::int32_t hostFlag = 0;        // 1 when the record belongs to a screen-saver host window
  void* hostWindow = nullptr;       // the saver window or the configuration dialog
  void* startMutex = nullptr;
  void* startSemaphore = nullptr;
  std::atomic<std::int32_t> stopRequest{0};  // set by the host to end the run
  std::uint32_t creatorThread = 0;
  void* threadHandle = nullptr;
  cSurfaceHandle* desktopSnapshot = nullptr;
  CInterpretor* interpreter = nullptr;
  std::int32_t allClassesFlag = 0;  // enable every built-in class instead of the container's list
  void* scriptMainWindow = nullptr; // the script's first top-level Window
  CRefString containerPath;         // a container file to read instead of the player's own file
};
