// Each thread's message queue: posting, PeekMessage and GetMessage, WM_QUIT and
// MsgWaitForMultipleObjects.
//
// Retrieval order: messages sent from other threads are handled first (inside PeekMessage and
// GetMessage, never returned); then posted messages in FIFO order; then input; then WM_QUIT once
// PostQuitMessage was called; then WM_PAINT for a visible window of the thread with an invalid
// area (it stays until the area is validated); then WM_TIMER for a timer that is due. A window
// filter takes only messages of that window ((HWND)-1: only messages without a window); a range
// filter of 0, 0 takes every message.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// A null window posts to the calling thread. Fails with ERROR_INVALID_WINDOW_HANDLE, or
// ERROR_NOT_ENOUGH_QUOTA when the queue holds 10000 posted messages.
BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Fails with ERROR_INVALID_THREAD_ID when the thread has no message queue.
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Blocks until a message is there; answers 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);

// Waits for the handles (as WaitForMultipleObjects) or for a message of the kinds in wake_mask
// (QS_...): WAIT_OBJECT_0 + count when such a message is in the queue. Messages already waiting
// count too, and sent messages wake the wait without being handled by it.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                DWORD timeout_ms, DWORD wake_mask);

}  // namespace win
