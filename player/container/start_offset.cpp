#include "player/container/start_offset.h"

#include <atomic>

namespace {

// The marker and the offset as they lie in the program's data; volatile and used, so that the
// bytes stay in the file as written and every read sees a patched value.
__attribute__((used)) volatile std::uint8_t g_startRecord[10] = {0x77, 0x77, 0x12, 0x57, 0x08, 0x04, 0, 0, 0, 0};

std::atomic<bool> g_overridden{false};
std::atomic<std::uint32_t> g_offset{0};

}  // namespace

std::uint32_t GetStoredStartOffset() {
  if (g_overridden.load()) return g_offset.load();
  return static_cast<std::uint32_t>(g_startRecord[6]) | (static_cast<std::uint32_t>(g_startRecord[7]) << 8) |
         (static_cast<std::uint32_t>(g_startRecord[8]) << 16) | (static_cast<std::uint32_t>(g_startRecord[9]) << 24);
}

void SetStoredStartOffset(std::uint32_t offset) {
  g_offset.store(offset);
  g_overridden.store(true);
}
