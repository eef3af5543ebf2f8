// Bytes as play settings (frame count, loop frame, loop count, direction flags, delays, speed
// factor) and a sequence of ticks, pauses, resumes and single steps on the frame controller. The
// frame must stay between the first and the last, the time base must never pass the clock, and
// after a timed advance that did not end the play less than one frame delay may be left over.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/anim_stepper.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool More() const { return at < size; }
};

class Animation final : public CAnimatedObject {
 public:
  std::int32_t GetFrame() override { return frame; }
  void SetFrame(std::int32_t f) override {
    if (f < 0 || f >= static_cast<std::int32_t>(delays.size())) __builtin_trap();
    frame = f;
  }
  void Redraw() override {}
  void Stop() override { stopped = true; }
  std::int32_t GetFrameDelay(std::int32_t f) override {
    return ScaleFrameDelay(delays[static_cast<std::size_t>(f)], speed);
  }
  std::int32_t GetFirstFrame() override { return 0; }
  std::int32_t GetLastFrame() override { return static_cast<std::int32_t>(delays.size()) - 1; }
  std::int32_t GetLoopFrame() override { return loop; }
  bool IsPaused() override { return paused; }

  std::vector<std::int32_t> delays;
  std::int32_t frame = 0, loop = 0, speed = 100;
  bool stopped = false, paused = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  Animation a;
  const std::size_t frames = 1 + in.Byte() % 16;
  for (std::size_t i = 0; i < frames; ++i) a.delays.push_back(in.Byte() * (in.Byte() % 4));
  a.loop = static_cast<std::int32_t>(in.Byte() % frames);
  const std::uint8_t loops = in.Byte();
  const std::int32_t loopCount = loops >= 250 ? LOOP_INFINITE : loops % 8;
  const std::uint8_t flags = in.Byte();
  const std::uint8_t speed = in.Byte();
  a.speed = speed == 0 ? 100 : speed * 4;
  CFrameStepper stepper;
  std::uint32_t now = static_cast<std::uint32_t>(in.Byte()) << 24;
  stepper.Init(&a, now);
  stepper.Reset(loopCount);
  stepper.AddFlags(flags & (ANIM_BACKWARDS | ANIM_PING_PONG));
  a.frame = (flags & ANIM_BACKWARDS) ? a.GetLastFrame() : 0;
  int budget = 200;
  while (in.More() && !a.stopped && budget-- > 0) {
    const std::uint8_t op = in.Byte();
    switch (op % 8) {
      case 0:
        a.paused = true;
        break;
      case 1:
        a.paused = false;
        break;
      case 2:
        stepper.Next(now);
        break;
      case 3:
        stepper.Prev(now);
        break;
      default: {
        now += 1 + (op >> 3) * 7;
        const bool paused = a.paused;
        stepper.Advance(now);
        if (static_cast<std::uint32_t>(now - stepper.lastStep) > 0x80000000u) __builtin_trap();
        if (!a.stopped) {
          const std::uint32_t left = now - stepper.lastStep;
          if (paused ? left != 0 : left >= static_cast<std::uint32_t>(a.GetFrameDelay(a.frame)))
            __builtin_trap();
        }
      }
    }
    if (a.frame < 0 || a.frame > a.GetLastFrame()) __builtin_trap();
  }
  return 0;
}
