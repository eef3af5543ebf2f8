// The state of a key at the moment of the call, whatever the message queues hold: the high bit
// (a negative answer) while it is held down.
#pragma once

#include <cstdint>

namespace win {

std::int16_t GetAsyncKeyState(int virtual_key);
// The key as far as the calling thread has read its input messages: negative while held down.
std::int16_t GetKeyState(int virtual_key);

}  // namespace win
