// The movie window on the headless desktop under a manual clock: positions, modes and time formats,
// the frames it shows, zoom, and a PCM sound track heard through the mixer sample for sample with
// the picture following it. Files come from our own AVI writer: frame k is filled with a colour of
// its own.
#include "platform/media/mci_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/media/tests/support/avi_writer.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "platform/window/device_context.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace {

using namespace win;

// Plays small AVI files in a movie window and checks its answers, its pixels and the mixer's
// output. WriteVideo makes the file, Open creates the window and notes it for TearDown, and Send
// passes commands as window messages. Nothing happens in real time: Run moves the manual clock and
// hands out the waiting messages, and sound is pulled by calling Render. The desktop and the mixer
// are shared by all tests, so both are reset before and after each one.
constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr int kFrames = 20;

// For k from 0 to 19 red runs from 0 to 228 and green from 240 down to 12, so both fit a byte and
// no two frames share a colour.
COLORREF FrameColour(int k) { return RGB(static_cast<BYTE>(12 * k), static_cast<BYTE>(240 - 12 * k), 90); }

// The product wraps at 32 bits and the shift keeps its top 15, so values lie between 0 and 32767
// and the cast cannot turn them negative. Sample 1, for example, is 2654435761 >> 17 = 20251.
std::int16_t SoundSample(std::size_t i) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(i) * 2654435761u) >> 17);  // no two alike nearby
}

class MovieWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::ResetDesktop();
    audio::GetMixer().ResetForTest();
  }
  void TearDown() override {
    // The windows go before the desktop is reset, and while the scratch files and the manual
    // clock, both members, still exist.
    for (HWND w : made_) DestroyWindow(w);
    platform::headless::ResetDesktop();
    audio::GetMixer().ResetForTest();
  }

  std::string WriteVideo(const std::string& name, bool with_sound) {
    media_test::AviVideo v;
    v.width = kWidth;
    v.height = kHeight;
    for (int k = 0; k < kFrames; ++k) {
      v.frames.push_back(media_test::Rgb24Frame(kWidth, kHeight, [k](int, int) { return FrameColour(k); }));
    }
    if (with_sound) {
      // Two seconds at 44,100 a second are 88,200 stereo frames, each with two interleaved values.
      for (std::size_t i = 0; i < 2 * 88200; ++i) v.sound.push_back(SoundSample(i));
    }
    const std::vector<std::uint8_t> bytes = media_test::WriteAvi(v);
    const std::string path = scratch_.PathOf(name);
    paths::HostPath host;
    EXPECT_EQ(paths::ResolveToHost(path, host), 0u);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // window opens it.
    std::ofstream(host.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  HWND Open(const std::string& path) {
    HWND w = MCIWndCreateA(nullptr, nullptr, WS_POPUP | WS_VISIBLE | MCIWNDF_NOERRORDLG, path.c_str());
    if (w) made_.push_back(w);
    return w;
  }

  // Advances the clock in 10 ms steps, handing out the window messages after each.
  void Run(int ms) {
    // Small steps let the window handle its messages as time passes, not after one big jump. A
    // time that is not a multiple of 10 is rounded up to the next step.
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      Drain();
    }
  }
  void Drain() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }

  COLORREF Pixel(HWND w, int x, int y) {
    // Painting comes through the message queue, so without this the pixel could still belong to an
    // earlier picture.
    Drain();  // paints
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }

  static LRESULT Send(HWND w, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessage(w, message, wparam, lparam);
  }
  static LRESULT Format(HWND w, const char* name) {
    return Send(w, MCIWNDM_SETTIMEFORMATA, 0, reinterpret_cast<LPARAM>(name));
  }
  static std::string Mode(HWND w, LRESULT* code = nullptr) {
    // The buffer starts zeroed, so the text is empty if the window writes none.
    char text[16] = {};
    const LRESULT mode = Send(w, MCIWNDM_GETMODEA, sizeof(text), reinterpret_cast<LPARAM>(text));
    if (code) *code = mode;
    return text;
  }

  platform::ScopedManualClock clock_;
  paths::ScratchFolder scratch_;
  std::vector<HWND> made_;
};

TEST_F(MovieWindowTest, OpensAtTheMoviesSizeWithItsLengthInBothFormats) {
  HWND w = Open(WriteVideo("a.avi", false));
  ASSERT_NE(w, nullptr);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);
  EXPECT_EQ(Send(w, MCIWNDM_GETSTART), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETLENGTH), 2000);  // milliseconds by default
  EXPECT_EQ(Format(w, "frames"), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETLENGTH), kFrames);
  char name[16] = {};
  EXPECT_EQ(Send(w, MCIWNDM_GETTIMEFORMATA, sizeof(name), reinterpret_cast<LPARAM>(name)), MCI_FORMAT_FRAMES);
  EXPECT_STREQ(name, "frames");
  // The name is matched without regard to case; the tests elsewhere write "ms".
  EXPECT_EQ(Format(w, "MS"), 0);
  EXPECT_EQ(Format(w, "seconds"), MCIERR_BAD_TIME_FORMAT);
  // A refused format leaves the one before it in force, here milliseconds.
  EXPECT_EQ(Send(w, MCIWNDM_GETLENGTH), 2000);
  LRESULT mode = 0;
  EXPECT_EQ(Mode(w, &mode), "stopped");
  EXPECT_EQ(mode, MCI_MODE_STOP);
  EXPECT_EQ(Pixel(w, 3, 3), FrameColour(0));
}

TEST_F(MovieWindowTest, PlaysByTheClockPausesSeeksAndStopsAtTheEnd) {
  HWND w = Open(WriteVideo("a.avi", false));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Format(w, "frames"), 0);
  EXPECT_EQ(Send(w, MCI_PLAY), 0);
  EXPECT_EQ(Mode(w), "playing");
  // At 100 ms a frame, 1050 ms falls in the middle of frame 10, clear of both its edges.
  Run(1050);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 10);
  EXPECT_EQ(Pixel(w, 3, 3), FrameColour(10));

  EXPECT_EQ(Send(w, MCI_PAUSE), 0);
  EXPECT_EQ(Mode(w), "paused");
  Run(500);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 10);
  EXPECT_EQ(Send(w, MCI_RESUME), 0);
  // The paused 500 ms do not count: 1050 + 300 = 1350 ms, which is frame 13.
  Run(300);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 13);

  // The position is read in the current time format, so 4 means frame 4, or 400 ms once the format
  // changes. A seek also ends the play.
  EXPECT_EQ(Send(w, MCI_SEEK, 0, 4), 0);
  EXPECT_EQ(Mode(w), "stopped");
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 4);
  EXPECT_EQ(Pixel(w, 3, 3), FrameColour(4));
  ASSERT_EQ(Format(w, "ms"), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 400);
  // A seek past the end is not an error; it goes to the end, 2000.
  EXPECT_EQ(Send(w, MCI_SEEK, 0, 99999), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 2000);

  EXPECT_EQ(Send(w, MCI_SEEK, 0, 1500), 0);
  EXPECT_EQ(Send(w, MCI_PLAY), 0);
  Run(800);
  EXPECT_EQ(Mode(w), "stopped");
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 2000);
  // At 2000 ms there is no frame 20, so the last picture, 19, stays on show.
  EXPECT_EQ(Pixel(w, 3, 3), FrameColour(kFrames - 1));
  Send(w, MCI_PLAY);  // at the end: no looping
  Run(100);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 2000);

  EXPECT_EQ(Send(w, MCIWNDM_PLAYREVERSE), 0);
  Run(500);
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 1500);
  EXPECT_EQ(Pixel(w, 3, 3), FrameColour(15));
  // 2000 ms back from 1500 would pass the start, so the play stops at 0.
  Run(2000);
  EXPECT_EQ(Mode(w), "stopped");
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 0);
}

TEST_F(MovieWindowTest, ZoomScalesTheWindowAndThePicture) {
  HWND w = Open(WriteVideo("a.avi", false));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Send(w, MCIWNDM_GETZOOM), 100);
  EXPECT_EQ(Send(w, MCIWNDM_SETZOOM, 0, 200), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETZOOM), 200);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 2 * kWidth);
  EXPECT_EQ(client.bottom, 2 * kHeight);
  // The far corner of the doubled window has the frame's colour only if the picture was stretched
  // over the whole client area.
  EXPECT_EQ(Pixel(w, 2 * kWidth - 1, 2 * kHeight - 1), FrameColour(0));
  // A zoom of 0 is taken as 100, the movie's own size.
  EXPECT_EQ(Send(w, MCIWNDM_SETZOOM, 0, 0), 0);
  EXPECT_EQ(Send(w, MCIWNDM_GETZOOM), 100);
}

TEST_F(MovieWindowTest, TheSoundTrackIsHeardSampleForSampleAndLeadsThePicture) {
  HWND w = Open(WriteVideo("sound.avi", true));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Format(w, "frames"), 0);
  ASSERT_EQ(Send(w, MCI_PLAY), 0);
  // Half a second of output, pulled as a device would; the clock has not moved.
  std::vector<std::int16_t> out(2 * 22050);
  audio::GetMixer().Render(out.data(), 22050);
  // ASSERT stops at the first wrong value instead of reporting up to 44,100 of them.
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], SoundSample(i)) << i;
  }
  clock_.Advance(10);
  Drain();
  // The 22,050 rendered frames are 500 ms of sound, hence picture 5, although the clock has moved
  // by only 10 ms: the picture follows the sound.
  EXPECT_EQ(Send(w, MCIWNDM_GETPOSITIONA), 5);

  // From a seek the sound starts at the time sought.
  ASSERT_EQ(Format(w, "ms"), 0);
  ASSERT_EQ(Send(w, MCI_SEEK, 0, 1000), 0);
  ASSERT_EQ(Send(w, MCI_PLAY), 0);
  audio::GetMixer().Render(out.data(), 1000);
  // One second in is stereo frame 44,100, whose first value has index 88,200 in the interleaved
  // data.
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(out[i], SoundSample(88200 + i)) << i;
  ASSERT_EQ(Send(w, MCI_STOP), 0);
  audio::GetMixer().Render(out.data(), 100);
  EXPECT_EQ(out[0], 0);
}

TEST_F(MovieWindowTest, WithoutAMovieEveryCommandFails) {
  // The empty string stands for creating the window with a null file name; the other case names a
  // file that does not exist.
  for (const std::string& name : {scratch_.PathOf("missing.avi"), std::string()}) {
    HWND w = MCIWndCreateA(nullptr, nullptr, WS_POPUP, name.empty() ? nullptr : name.c_str());
    // The window is made even without a movie, so callers learn of the failure from the mode and
    // the command results, not from a null handle.
    ASSERT_NE(w, nullptr);
    made_.push_back(w);
    LRESULT mode = 0;
    EXPECT_EQ(Mode(w, &mode), "not ready");
    EXPECT_EQ(mode, MCI_MODE_NOT_READY);
    for (UINT command : {MCI_PLAY, MCI_STOP, MCI_SEEK, MCIWNDM_GETLENGTH, MCIWNDM_SETZOOM}) {
      EXPECT_EQ(Send(w, command), MCIERR_INVALID_DEVICE_ID) << command;
    }
  }
}

}  // namespace
