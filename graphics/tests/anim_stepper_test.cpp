// The frame controller on a manual clock: next-frame sequences, the timed advance, pausing and
// speed factors.
#include "graphics/anim_stepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Animation double driven by the tests: valid indexes run from 0 to the frame count less one,
// SetFrame logs each index, and Redraw and Stop leave just a count and a flag, so a test must read
// stopped to learn that the sequence ended.
class FakeAnimation final : public CAnimatedObject {
 public:
  explicit FakeAnimation(std::int32_t frames, std::int32_t loopFrame = 0, std::int32_t delay = 50)
      : m_frames(frames), m_loop(loopFrame), m_delay(delay) {}
  std::int32_t GetFrame() override { return frame; }
  void SetFrame(std::int32_t f) override {
    frame = f;
    shown.push_back(f);
  }
  void Redraw() override { ++redraws; }
  void Stop() override { stopped = true; }
  // The index is ignored, so all frames share one delay. Speed is read at each call, which lets a
  // test change it after construction.
  std::int32_t GetFrameDelay(std::int32_t) override { return ScaleFrameDelay(m_delay, speed); }
  std::int32_t GetFirstFrame() override { return 0; }
  std::int32_t GetLastFrame() override { return m_frames - 1; }
  std::int32_t GetLoopFrame() override { return m_loop; }
  bool IsPaused() override { return paused; }

  std::int32_t frame = 0;
  std::vector<std::int32_t> shown;
  int redraws = 0;
  bool stopped = false;
  bool paused = false;
  std::int32_t speed = 100;

 private:
  std::int32_t m_frames, m_loop, m_delay;
};

// Plays as Play does: start frame by direction, then single steps until the end or a limit.
std::vector<std::int32_t> Sequence(std::int32_t frames, std::int32_t loops, std::int32_t loopFrame,
                                   std::uint32_t flags, std::size_t limit = 20) {
  FakeAnimation a(frames, loopFrame);
  CFrameStepper s;
  s.Init(&a, 0);
  s.Reset(loops);
  // Just the low 16 bits reach the stepper; the 0xABCD upper half in some cases must not affect
  // the result.
  s.AddFlags(flags & 0xFFFF);
  a.frame = (flags & ANIM_BACKWARDS) ? frames - 1 : 0;
  std::vector<std::int32_t> out{a.frame};
  while (!a.stopped && out.size() < limit) {
    bool ended = false;
    // The index is stored directly, without SetFrame, so this checks the choice of frame apart
    // from timing and drawing. When ended is set, the returned index is not part of the sequence.
    a.frame = s.NextFrameIndex(a.frame, &ended);
    if (ended) break;
    out.push_back(a.frame);
  }
  return out;
}

using Frames = std::vector<std::int32_t>;

TEST(FrameStepper, Sequences) {
  // Loops count extra passes: one loop from frame 1 gives 0 to 3, then 1 to 3. Ping-pong shows the
  // turning frame twice, and a loop adds a way back and a way forth. With loop frame 1 the way
  // back turns at 1 instead of 0.
  const struct {
    const char* what;
    std::int32_t loops, loopFrame;
    std::uint32_t flags;
    Frames frames;
  } cases[] = {
      {"once forwards", 0, 0, 0, {0, 1, 2, 3}},
      {"one loop from frame 1", 1, 1, 0, {0, 1, 2, 3, 1, 2, 3}},
      {"endless", LOOP_INFINITE, 0, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {"reverse once", 0, 0, ANIM_REVERSE, {3, 2, 1, 0}},
      {"reverse with loops makes one pass", 2, 0, ANIM_REVERSE, {3, 2, 1, 0}},
      {"reverse endless", LOOP_INFINITE, 0, ANIM_REVERSE, {3, 2, 1, 0, 3, 2, 1, 0, 3, 2}},
      {"endless ping-pong", LOOP_INFINITE, 0, 0xABCD0004u, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
      {"endless ping-pong backwards", LOOP_INFINITE, 0, 0xABCD0005u, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2}},
      {"ping-pong once", 0, 0, 0xABCD0004u, {0, 1, 2, 3}},
      {"ping-pong one loop ends", 1, 0, 0xABCD0004u, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3}},
      {"ping-pong two loops ends", 2, 1, 0xABCD0004u,
       {0, 1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1, 1, 2, 3}},
  };
  // Endless cases are cut at 10 frames, the start frame included. The longest finite case has 16,
  // so a limit of 40 exposes a sequence that fails to end.
  for (const auto& c : cases) EXPECT_EQ(Sequence(4, c.loops, c.loopFrame, c.flags, c.loops == LOOP_INFINITE ? 10 : 40), c.frames) << c.what;
}

TEST(FrameStepper, AdvanceStepsByWholeDelays) {
  FakeAnimation a(10);
  CFrameStepper s;
  s.Init(&a, 1000);
  s.Reset(0);
  s.Advance(1130);
  // 130 ms hold two whole delays of 50.
  EXPECT_EQ(a.frame, 2);
  EXPECT_EQ(s.lastStep, 1100u) << "30 ms kept";
  s.Advance(1149);
  EXPECT_EQ(a.frame, 2);
  s.Advance(1150);
  EXPECT_EQ(a.frame, 3);
  // Three frames were passed in two moving calls, so there is one redraw per such call, not one
  // per frame.
  EXPECT_EQ(a.redraws, 2);
  // Paused: no step, and the time base follows, so that resuming does not jump.
  a.paused = true;
  s.Advance(5000);
  EXPECT_EQ(a.frame, 3);
  EXPECT_EQ(s.lastStep, 5000u);
  a.paused = false;
  s.Advance(5049);
  EXPECT_EQ(a.frame, 3);
  s.Advance(5050);
  EXPECT_EQ(a.frame, 4);
  // The end of the sequence stops the object on the last frame.
  s.Advance(9000);
  // 3950 ms would cover 79 delays, but the sequence ends after five more frames.
  EXPECT_EQ(a.frame, 9);
  EXPECT_TRUE(a.stopped);
}

TEST(FrameStepper, DelaysAndSpeedFactors) {
  // The result is delay * 100 / speed, held between 1 and INT32_MAX: 1 * 100 / 200 rounds down to
  // 0 and becomes 1.
  EXPECT_EQ(ScaleFrameDelay(0, 100), 1);
  EXPECT_EQ(ScaleFrameDelay(50, 50), 100);
  EXPECT_EQ(ScaleFrameDelay(50, 200), 25);
  EXPECT_EQ(ScaleFrameDelay(1, 200), 1);
  EXPECT_EQ(ScaleFrameDelay(2000000000, 1), INT32_MAX) << "computed in 64 bits";
  FakeAnimation zero(100, 0, 0);
  CFrameStepper s;
  s.Init(&zero, 0);
  s.Reset(0);
  s.Advance(10);
  EXPECT_EQ(zero.frame, 10) << "a delay of 0 counts as 1 ms";
  FakeAnimation half(100);
  half.speed = 200;
  // Init binds the same stepper to another object and moves its time base from 10 back to 0. The
  // delay is now 25, so 100 ms make four steps; from the old base there would be three.
  s.Init(&half, 0);
  s.Reset(0);
  s.Advance(100);
  EXPECT_EQ(half.frame, 4);
}

TEST(FrameStepper, SingleStepsAndSetFrame) {
  FakeAnimation a(4);
  CFrameStepper s;
  s.Init(&a, 0);
  s.Reset(0);
  s.SetFrame(10, 9);
  EXPECT_EQ(a.frame, 0) << "beyond the last frame: nothing";
  s.SetFrame(10, 2);
  EXPECT_EQ(a.frame, 2);
  s.Next(20);
  EXPECT_EQ(a.frame, 3);
  s.Next(30);
  EXPECT_TRUE(a.stopped);
  // The fake keeps the flag once set, so it is cleared by hand before stepping on.
  a.stopped = false;
  s.Prev(40);
  EXPECT_EQ(a.frame, 2);
  EXPECT_EQ(s.GetFlags() & ANIM_BACKWARDS, 0u) << "the direction is given back";
  s.Prev(50);
  s.Prev(60);
  EXPECT_EQ(a.frame, 0);
}

}  // namespace
