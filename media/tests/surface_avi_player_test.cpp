// The software video player against AVI files written by the test's own writer: frame k has a
// top half and a bottom half in colours of its own, so a pixel of each half tells which frame the
// target shows and that it is the right way up.
#include "media/surface_avi_player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/base/clock.h"
#include "platform/media/tests/support/avi_writer.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;

// Red rises by 10 a frame and green falls by 10, so frame 2 is (20, 230, 40) above and (200, 24,
// 245) below. The casts wrap larger values modulo 256, and the pairs still differ over the 30
// frames that ShownFrame looks through.
win::COLORREF TopColour(int k) { return win::RGB(static_cast<win::BYTE>(10 * k), static_cast<win::BYTE>(250 - 10 * k), 40); }
win::COLORREF BottomColour(int k) { return win::RGB(200, static_cast<win::BYTE>(12 * k), static_cast<win::BYTE>(255 - 5 * k)); }

// The folder is made at the first use and lives on the heap, so the environment below decides when
// it goes. After that TearDown the pointer dangles, and nothing may call this again.
win::paths::ScratchFolder& Scratch() {
  static auto* folder = new win::paths::ScratchFolder;
  return *folder;
}

// Removes the scratch folder when the tests end.
class RemoveScratch : public ::testing::Environment {
 public:
  void TearDown() override { delete &Scratch(); }
};
const auto* const g_remove_scratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

// The ASSERT leaves only this helper: when the path does not resolve, the calling test goes on and
// meets a missing file.
void WriteFile(const std::string& windows_path, const std::vector<std::uint8_t>& bytes) {
  win::paths::HostPath host;
  ASSERT_EQ(win::paths::ResolveToHost(windows_path, host), 0u);
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before a player opens it.
  std::ofstream(host.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A BI_RGB 24-bit AVI of `frames` frames at `rate` frames per second, in the Windows form of its path.
std::string MakeVideo(int frames, int rate) {
  const std::string name = Scratch().PathOf("video-" + std::to_string(frames) + "-" + std::to_string(rate) + ".avi");
  media_test::AviVideo v;
  v.width = kWidth;
  v.height = kHeight;
  v.rate = static_cast<std::uint32_t>(rate);
  for (int k = 0; k < frames; ++k) {
    v.frames.push_back(media_test::Rgb24Frame(kWidth, kHeight, [k](int, int y) {
      return y < kHeight / 2 ? TopColour(k) : BottomColour(k);
    }));
  }
  WriteFile(name, media_test::WriteAvi(v));
  return name;
}

class AviPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachGraphicsThread();
    MakeTarget(kWidth, kHeight, 32);
  }
  void TearDown() override {
    // The player holds the address of target_, so it goes before the surface, and the graphics
    // thread is detached last.
    player_.reset();
    target_.Release();
    DetachGraphicsThread();
  }
  // Replaces the target and gives it a fresh player with nothing opened, so a test calls Open
  // after this. The old player goes first because it points at the surface being released.
  void MakeTarget(int width, int height, int depth) {
    player_.reset();
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 1, 0);
    ASSERT_NE(prototype, nullptr);
    target_.Release();
    ASSERT_NE(target_.Create(width, height, prototype), nullptr);
    target_.Clear(win::RGB(0, 0, 0));
    player_ = std::make_unique<CSurfaceAviPlayer>(&target_);
  }
  // Steps the clock by `step` ms until `ms` have passed, updating the player at each step.
  void PlayFor(int ms, int step) {
    for (int t = 0; t < ms; t += step) {
      // The last step is cut so that exactly `ms` pass: 10 ms in steps of 4 advance by 4, 4 and 2.
      // A step of 0 would never end.
      clock_.Advance(static_cast<std::uint64_t>(std::min(step, ms - t)));
      player_->Update();
    }
  }
  // The frame the target shows, by its two halves; -1 when it shows none.
  int ShownFrame() {
    win::COLORREF top = 0;
    win::COLORREF bottom = 0;
    // The sample rows, 1 and 22 of 24, keep off the line between the halves, where stretching
    // could mix the colours. The comparison below is exact, so it needs a target of 24 or 32 bits.
    target_.GetPixel(target_.GetSurface()->Width() / 2, 1, &top);
    target_.GetPixel(target_.GetSurface()->Width() / 2, target_.GetSurface()->Height() - 2, &bottom);
    for (int k = 0; k < 30; ++k) {
      if (top == TopColour(k) && bottom == BottomColour(k)) return k;
    }
    return -1;
  }

  platform::ScopedManualClock clock_;
  cSurfaceHandle target_;
  std::unique_ptr<CSurfaceAviPlayer> player_;
};

TEST_F(AviPlayerTest, PlaysByTheClockAtAnyUpdateCadence) {
  const std::string video = MakeVideo(20, 10);
  MakeTarget(kWidth, kHeight, 24);  // the stream's own size and depth: decoded in place
  for (int step : {10, 50, 7}) {
    SCOPED_TRACE(step);
    // The same player is opened again for each cadence, so Open must also start over from frame 0.
    ASSERT_EQ(player_->Open(video.c_str()), 0);
    EXPECT_TRUE(player_->DecodesDirectly());
    EXPECT_EQ(player_->GetFrameCount(), 20);
    EXPECT_EQ(player_->FramesToMilliseconds(20), 2000);
    player_->SetState(CSurfaceAviPlayer::kForward);
    player_->Update();  // the clock starts
    // At 10 frames a second, 1050 ms is half a frame beyond frame 10, away from the rounding edge.
    // Going forward, the current frame is the next one to show, so the target holds frame 9.
    PlayFor(1050, step);
    EXPECT_EQ(player_->GetCurrentFrame(), 10);
    EXPECT_EQ(player_->FramesToMilliseconds(player_->GetCurrentFrame()), 1000);
    EXPECT_EQ(ShownFrame(), 9);
  }
}

TEST_F(AviPlayerTest, AFifteenFrameVideoReachesFrameThirtyAtTwoSeconds) {
  ASSERT_EQ(player_->Open(MakeVideo(40, 15).c_str()), 0);
  player_->SetState(CSurfaceAviPlayer::kForward);
  player_->Update();
  // 2.05 seconds at 15 frames a second are 30.75 frames, so 30. A frame time cut to a whole 66 ms
  // would give 31.
  PlayFor(2050, 50);
  EXPECT_EQ(player_->GetCurrentFrame(), 30);
}

TEST_F(AviPlayerTest, PauseKeepsTheFrameAndResumeGoesOnFromIt) {
  ASSERT_EQ(player_->Open(MakeVideo(20, 10).c_str()), 0);
  player_->SetState(CSurfaceAviPlayer::kForward);
  player_->Update();
  PlayFor(520, 20);
  ASSERT_EQ(player_->GetCurrentFrame(), 5);
  player_->Pause();
  PlayFor(3000, 100);
  EXPECT_EQ(player_->GetCurrentFrame(), 5);
  EXPECT_EQ(player_->GetState(), CSurfaceAviPlayer::kPaused);
  player_->Resume();
  // This update starts the timing anew. Were the 3000 ms of the pause counted, the position would
  // run to the end instead of 5 plus 3.
  player_->Update();
  PlayFor(310, 10);
  EXPECT_EQ(player_->GetCurrentFrame(), 8);
  EXPECT_EQ(ShownFrame(), 7);
}

TEST_F(AviPlayerTest, SeeksTakeEffectAndTheEndShowsTheLastFrame) {
  ASSERT_EQ(player_->Open(MakeVideo(20, 10).c_str()), 0);
  player_->SetCurrentFrame(static_cast<std::int32_t>(player_->MillisecondsToFrames(1250)));
  EXPECT_EQ(player_->GetCurrentFrame(), 12);
  // The position may equal the frame count, one past the last frame, so 500 is limited to 20 and
  // not to 19.
  player_->SetCurrentFrame(500);
  EXPECT_EQ(player_->GetCurrentFrame(), 20);
  player_->SetCurrentFrame(12);
  player_->SetState(CSurfaceAviPlayer::kForward);
  player_->Update();
  PlayFor(300, 10);
  EXPECT_EQ(player_->GetCurrentFrame(), 15);
  EXPECT_EQ(ShownFrame(), 14);
  PlayFor(2000, 50);
  EXPECT_EQ(player_->GetState(), CSurfaceAviPlayer::kStopped);
  EXPECT_EQ(player_->GetCurrentFrame(), 20);
  EXPECT_EQ(ShownFrame(), 19);
  EXPECT_EQ(player_->Update(), 0);

  // Backward from the end goes down, one frame shown per update.
  player_->SetState(CSurfaceAviPlayer::kBackward);
  player_->Update();
  PlayFor(450, 50);
  // Going backward, the position is the shown frame itself: 450 ms hold four whole frames, so 20
  // goes down to 16 and the target shows 16.
  EXPECT_EQ(player_->GetCurrentFrame(), 16);
  EXPECT_EQ(ShownFrame(), 16);
  PlayFor(3000, 50);
  EXPECT_EQ(player_->GetState(), CSurfaceAviPlayer::kStopped);
  EXPECT_EQ(player_->GetCurrentFrame(), 0);
  EXPECT_EQ(ShownFrame(), 0);
}

TEST_F(AviPlayerTest, A24Or32BitTargetOfTheStreamsSizeIsDecodedInPlace) {
  const std::string video = MakeVideo(20, 10);
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    MakeTarget(kWidth, kHeight, depth);
    ASSERT_EQ(player_->Open(video.c_str()), 0);
    EXPECT_TRUE(player_->DecodesDirectly());
    player_->SetState(CSurfaceAviPlayer::kForward);
    player_->Update();
    PlayFor(350, 50);
    EXPECT_EQ(player_->GetCurrentFrame(), 3);
    EXPECT_EQ(ShownFrame(), 2);
  }
}

TEST_F(AviPlayerTest, ATargetMadeAgainSmallerAfterTheOpenIsNotWrittenPast) {
  MakeTarget(kWidth, kHeight, 32);
  ASSERT_EQ(player_->Open(MakeVideo(20, 10).c_str()), 0);
  ASSERT_TRUE(player_->DecodesDirectly());
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 1, 0);
  // The surface is made again under the open player; MakeTarget would have replaced the player
  // too.
  ASSERT_NE(target_.Create(kWidth / 2, kHeight / 2, prototype), nullptr);
  target_.Clear(win::RGB(0, 0, 0));
  player_->SetState(CSurfaceAviPlayer::kForward);
  player_->Update();
  PlayFor(350, 50);
  EXPECT_EQ(player_->GetCurrentFrame(), 3);
  // The position still follows the clock, but the cleared target shows no frame's colours.
  EXPECT_EQ(ShownFrame(), -1);
}

TEST_F(AviPlayerTest, ATargetOfAnotherSizeOrDepthGetsTheFrameStretched) {
  struct Case {
    int width, height, depth;
  };
  for (const Case& c : {Case{64, 48, 32}, Case{16, 12, 32}, Case{kWidth, kHeight, 16}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth));
    MakeTarget(c.width, c.height, c.depth);
    ASSERT_EQ(player_->Open(MakeVideo(20, 10).c_str()), 0);
    EXPECT_FALSE(player_->DecodesDirectly());
    player_->SetState(CSurfaceAviPlayer::kForward);
    player_->Update();
    PlayFor(350, 50);
    EXPECT_EQ(player_->GetCurrentFrame(), 3);
    if (c.depth == 32) {
      EXPECT_EQ(ShownFrame(), 2);
    } else {
      win::COLORREF top = 0;
      target_.GetPixel(c.width / 2, 1, &top);
      // A 16-bit pixel keeps five or six bits of green, so the 230 of frame 2 cannot be expected
      // exactly and a step of 8 is allowed.
      EXPECT_NEAR(win::GetGValue(top), win::GetGValue(TopColour(2)), 8);
    }
  }
}

TEST_F(AviPlayerTest, OpeningFailsCleanly) {
  const std::string missing = Scratch().PathOf("missing.avi");
  // This makes 277 characters, longer than the Windows MAX_PATH of 260.
  const std::string too_long = "C:\\" + std::string(270, 'v') + ".avi";
  for (const std::string& name : {missing, too_long}) {
    EXPECT_EQ(player_->Open(name.c_str()), -1);
    EXPECT_EQ(player_->GetState(), CSurfaceAviPlayer::kClosed);
    EXPECT_EQ(player_->GetFrameCount(), 0);
    EXPECT_EQ(player_->Update(), 0);
  }
}

}  // namespace
