/*
 * Answers key queries from two sources: the shared down state for the asynchronous call and, under
 * the kernel lock, the calling thread's queue table for the other; codes outside 0 to 255 read as
 * up.
 */
#include "platform/window/key_state.h"

#include "platform/window/input_injection.h"
#include "platform/window/wm_state.h"

namespace win {

std::int16_t GetAsyncKeyState(int virtual_key) {
  if (virtual_key < 0 || virtual_key > 255) return 0;
  return platform::IsKeyDown(static_cast<win::BYTE>(virtual_key)) ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetKeyState(int virtual_key) {
  if (virtual_key < 0 || virtual_key > 255) return 0;
  platform::KernelLock lock(platform::KernelMutex());
  auto queue = platform::wm::CurrentQueueLocked();
  return (queue->key_state[virtual_key] & 0x80) ? static_cast<std::int16_t>(0x8000) : 0;
}

}  // namespace win
