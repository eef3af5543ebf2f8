// The interpreter thread of a screen-saver host window: its start on the host's thread, which
// returns once the application has been read (or has failed to load), its thread procedure, and
// its stop, which asks the run to end and waits until the thread has ended.
#pragma once

#include <cstdint>
#include <string>

#include "engine/services/interpreter_thread_record.h"
#include "platform/window/window_types.h"

// 1 when the thread runs, 0 when it cannot be started.
int StartInterpreterThread(InterpreterThreadRecord* record, std::int32_t setupMode, win::HWND hostWindow);
void StopInterpreterThread(InterpreterThreadRecord* record);
// The thread procedure (record: the host's InterpreterThreadRecord); answers 0.
unsigned InterpreterThreadProc(void* record);

// Where the thread says why an application could not be loaded (the run then shows nothing and
// ends): called on the interpreter thread with the reason in words, as "the container ends early
// (result 1073741826)". None by default; the host installs one before the first thread starts.
using LoadFailureReporter = void (*)(const char* reason);
void SetLoadFailureReporter(LoadFailureReporter reporter);

// The reason in words of a container reader's result, with the result itself, as the reporter
// receives it.
std::string DescribeLoadFailure(std::int32_t containerResult);

// Sets the record's stop request under the process-wide lock.
void RequestInterpreterStop(InterpreterThreadRecord* record);
// The script's main window of the record, read under the process-wide lock; null when none.
win::HWND ScriptMainWindowOf(InterpreterThreadRecord* record);
