// The interpreter thread of a screen-saver host window: its start on the host's thread, which
// returns once the application has been read (or has failed to load), its thread procedure, and
// its stop, which asks the run to end and waits until the thread has ended.
#pragma once

#include <cstdint>

#include "engine/services/interpreter_thread_record.h"
#include "platform/window/window_types.h"

// 1 when the thread runs, 0 when it cannot be started.
int StartInterpreterThread(InterpreterThreadRecord* record, std::int32_t setupMode, win::HWND hostWindow);
void StopInterpreterThread(InterpreterThreadRecord* record);
// The thread procedure (record: the host's InterpreterThreadRecord); answers 0.
unsigned InterpreterThreadProc(void* record);

// Sets the record's stop request under the process-wide lock.
void RequestInterpreterStop(InterpreterThreadRecord* record);
// The script's main window of the record, read under the process-wide lock; null when none.
win::HWND ScriptMainWindowOf(InterpreterThreadRecord* record);
