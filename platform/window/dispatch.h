// DispatchMessage and TranslateMessage: the two halves of a message loop after GetMessage or
// PeekMessage.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Calls the procedure of the message's window (the message must belong to the calling thread)
// and answers its result; a WM_TIMER whose lParam names a timer procedure of the thread calls that
// procedure instead. 0 for messages without a window. An exception of the procedure propagates.
LRESULT DispatchMessage(const MSG* msg);

// For WM_KEYDOWN and WM_SYSKEYDOWN of a key that types a character, posts WM_CHAR or WM_SYSCHAR
// so that it is the next message taken. Answers TRUE for key messages.
BOOL TranslateMessage(const MSG* msg);

}  // namespace win
