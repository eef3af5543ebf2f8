// The screen-saver host: the three procedures the screen-saver library calls (the saver and
// preview window procedure, the configuration dialog procedure, the dialog-class registration)
// and the attachment of an interpreter thread to a host window through its InterpreterThreadRecord,
// kept on the window as the property "threadParam".
#pragma once

#include <cstdint>

#include "engine/services/interpreter_thread_record.h"
#include "platform/window/dialog_box.h"
#include "platform/window/window_types.h"

win::LRESULT ScreenSaverProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
win::INT_PTR ScreenSaverConfigureDialog(win::HWND dialog, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
// Registers nothing; answers 1.
win::BOOL RegisterDialogClasses(win::HINSTANCE instance);

// 1 when the window's interpreter thread runs, 0 when it could not be started.
int AttachInterpreterThread(win::HWND hostWindow, std::int32_t setupMode);
// Stops the window's thread and frees its record; nothing happens for a window without one.
void DetachInterpreterThread(win::HWND hostWindow);
// The record on a host window, or null.
InterpreterThreadRecord* GetInterpreterThreadRecord(win::HWND hostWindow);

// The program's module instance handle: the library's, published when a host window attaches.
win::HINSTANCE GetProgramInstance();

// Whether the run of this record is the saver's preview (a saver host window in preview mode).
bool IsPreviewHost(const InterpreterThreadRecord* record);

// The saver window's closing flag, set by its first WM_DESTROY and kept for the process; a new
// saver session in the same process (tests) starts with it cleared.
bool IsSaverClosing();
void ResetSaverHost();
