// Arbitrary bytes as a replayed-input file and as a --desktop value. A parsed file's times never go
// back, its keys are 1-254 and its desktop sizes keep their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/input_script.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::display::InputEvent> events;
  std::string error;
  const bool good = platform::display::ParseInputScript(text, &events, &error);
  Check(good == error.empty());
  std::uint64_t last = 0;
  for (const auto& e : events) {
    Check(e.ms >= last);
    last = e.ms;
    if (e.kind == platform::display::InputEvent::Kind::kKey) Check(e.key >= 1 && e.key <= 254);
  }
  int width = 0, height = 0, bits = 0;
  if (platform::display::ParseDesktopSize(text.substr(0, 64), &width, &height, &bits, &error)) {
    Check(width >= 64 && width <= 8192 && height >= 64 && height <= 8192);
    Check(bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32);
  }
  return 0;
}
