// Voices through the manager and the mixer, under a manual clock: captures compared with the
// sounds they play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/sound_manager.h"
#include "media/sound/sound_voice.h"
#include "platform/audio/mixer.h"
#include "platform/base/clock.h"
#include "platform/base/wait.h"

namespace {

// A plain PCM file with a 44-byte header. The RIFF size is 36 more than the data: 4 for "WAVE", 24
// for the format chunk and 8 for the data header.
std::vector<std::uint8_t> WaveImage(unsigned channels, unsigned rate, unsigned bits, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  auto put16 = [&](unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  auto id = [&](const char* s) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i])); };
  const unsigned block = channels * bits / 8;
  id("RIFF"); put32(static_cast<std::uint32_t>(36 + data.size())); id("WAVE");
  id("fmt "); put32(16); put16(1); put16(channels); put32(rate); put32(rate * block); put16(block); put16(bits);
  id("data"); put32(static_cast<std::uint32_t>(data.size()));
  b.resize(b.size() + data.size());
  // An empty vector may have a null data pointer, which memcpy must not get even for 0 bytes. One
  // test does load a sound without data.
  if (!data.empty()) std::memcpy(b.data() + b.size() - data.size(), data.data(), data.size());
  return b;
}

// Noise does not repeat, so a dropped, doubled or shifted piece cannot match by accident. The seed
// makes it the same in each run.
std::vector<std::uint8_t> Noise(std::size_t bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(bytes);
  for (auto& x : v) x = static_cast<std::uint8_t>(rng());
  return v;
}

// The first byte where two byte strings differ, or -1 (readable failures on long captures).
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  // When one string is the start of the other, the result is the shorter length. An empty capture
  // against real data thus gives 0, not the -1 of a match.
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Time moves only when a test advances the clock, and buffers are refilled only by explicit ticks,
// so a capture is the same frame for frame in each run. Images and streams belong to the fixture
// because voices go on reading from them after Load returns.
struct VoiceFixture : ::testing::Test {
  void SetUp() override {
    GetDSoundMgr().SetManualTicksForTest(true);
    win::audio::GetMixer().ResetForTest();
    // n counts stereo frames, so 2 x n samples are appended. The callback uses this fixture, so it
    // must not be called once the fixture is gone; TearDown resets the mixer for that.
    win::audio::GetMixer().SetClockPacing(true, clock.NowMs(), [this](const std::int16_t* p, std::size_t n) {
      capture.insert(capture.end(), p, p + 2 * n);
    });
    device = static_cast<cDSoundDevice*>(GetDSoundMgr().CreateDevice(0, nullptr));
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Open(nullptr), 1);
  }
  void TearDown() override {
    device->Release();
    win::audio::GetMixer().ResetForTest();
    GetDSoundMgr().SetManualTicksForTest(false);
  }
  cSoundVoice* Load(const std::vector<std::uint8_t>& data, unsigned channels = 2, unsigned rate = 44100, unsigned bits = 16) {
    images.push_back(std::make_unique<std::vector<std::uint8_t>>(WaveImage(channels, rate, bits, data)));
    // Held by pointer so that the stream keeps its address when a later Load makes the vector
    // grow.
    streams.push_back(std::make_unique<CMemoryInputStream>());
    streams.back()->SetMemory(images.back()->data(), static_cast<std::uint32_t>(images.back()->size()));
    return device->CreateSound(streams.back().get(), 0);
  }
  // Runs the clock on in 50 ms ticks, refilling as the timer does.
  void Run(unsigned ms) {
    // Goes in whole steps, so a time that is no multiple of 50 is rounded up. The tick comes after
    // the clock has moved, so the refill sees what the step has played.
    for (unsigned t = 0; t < ms; t += 50) {
      clock.Advance(50);
      GetDSoundMgr().Tick();
      win::audio::GetMixer().SyncToClock();  // as the output back-end pulls
    }
  }
  // The capture from frame 'from' as bytes of 16-bit stereo.
  std::size_t Now() {
    // Without this the capture would lack frames that are already due, and a start position taken
    // from it would be too early.
    win::audio::GetMixer().SyncToClock();
    return capture.size() / 2;
  }
  std::vector<std::uint8_t> Captured(std::size_t from, std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    // A capture that is too short gives an empty result, which then fails the comparison instead
    // of reading past the end. Frames are 4 bytes, or two samples.
    if ((from + bytes / 4) * 2 > capture.size()) return {};
    std::memcpy(out.data(), capture.data() + from * 2, bytes);
    return out;
  }
  platform::ScopedManualClock clock;
  std::vector<std::int16_t> capture;
  cDSoundDevice* device = nullptr;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> images;
  std::vector<std::unique_ptr<CMemoryInputStream>> streams;
};

TEST_F(VoiceFixture, StaticAndStreamingSoundsComeOutBitExact) {
  for (unsigned seconds : {2u, 5u}) {
    capture.clear();
    const auto data = Noise(seconds * 176400, seconds);
    cSoundVoice* voice = Load(data);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->is_static(), seconds == 2);
    // The short sound gets a buffer for its full 2 x 176400 bytes. The long one streams through
    // 211680 bytes, which is 1.2 seconds.
    EXPECT_EQ(voice->buffer_size(), seconds == 2 ? 352800u : 211680u);
    Run(100);
    const std::size_t start = Now();
    ASSERT_EQ(voice->Play(), 1);
    // The extra 1.5 seconds are longer than the streaming buffer, so old data left in it would be
    // heard and fail the silence check.
    Run(seconds * 1000 + 1500);
    EXPECT_EQ(FirstDifference(Captured(start, data.size()), data), -1) << seconds;
    // The index is in samples: the start frame is turned into bytes, the sound's length is added,
    // and the sum is halved.
    for (std::size_t i = (start * 4 + data.size()) / 2; i < capture.size(); ++i) ASSERT_EQ(capture[i], 0);
    EXPECT_EQ(voice->IsPlaying(), 0);
    EXPECT_EQ(voice->IsCompleted(), 1);
    voice->Destroy();
  }
}

TEST_F(VoiceFixture, LoopCountGivesExactCopiesThenSilence) {
  const auto data = Noise(3 * 176400, 9);
  cSoundVoice* voice = Load(data);
  // The count is the total number of plays, not of repeats after the first.
  voice->SetLoop(true, 3);
  const std::size_t start = Now();
  ASSERT_EQ(voice->Play(), 1);
  std::vector<int> counts, looping;
  for (int pass = 0; pass < 3; ++pass) {
    // Looks at the state in the middle of a pass, at 1.5, 4.5 and 7.5 seconds. Reading is at most
    // a 1.2-second buffer ahead of playing, so both are still in the same pass. The count is the
    // number of passes still to come, and the last pass no longer counts as looping.
    Run(1500);
    counts.push_back(voice->GetLoopCount());
    looping.push_back(voice->IsLooping());
    Run(1500);
  }
  Run(2000);
  EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(looping, (std::vector<int>{1, 1, 0}));
  for (int pass = 0; pass < 3; ++pass)
    ASSERT_EQ(FirstDifference(Captured(start + pass * 3 * 44100, data.size()), data), -1) << pass;
  for (std::size_t i = (start + 9 * 44100) * 2; i < capture.size(); ++i) ASSERT_EQ(capture[i], 0);
  EXPECT_EQ(voice->IsCompleted(), 1);
  voice->Destroy();
}

TEST_F(VoiceFixture, AnEndlessLoopOfAShortSoundRepeatsExactly) {
  const auto data = Noise(1764 * 4, 14);  // 40 ms
  cSoundVoice* voice = Load(data);
  // A count of 0 repeats without end. The sound is shorter than one 50 ms tick, so a single refill
  // has to wrap around its end; 24 passes of 40 ms are 960 ms of the second that is run.
  voice->SetLoop(true, 0);
  const std::size_t start = Now();
  ASSERT_EQ(voice->Play(), 1);
  Run(1000);
  for (int pass = 0; pass < 24; ++pass)
    ASSERT_EQ(FirstDifference(Captured(start + pass * 1764, data.size()), data), -1) << pass;
  EXPECT_EQ(voice->IsPlaying(), 1);
  EXPECT_EQ(voice->IsLooping(), 1);
  voice->Stop(true, true);
}

TEST_F(VoiceFixture, StreamingSetPosStartsThereAndStaticStartsAtZero) {
  const auto data = Noise(5 * 176400, 3);
  cSoundVoice* voice = Load(data);
  // One second is byte 176400 of the data. The half second compared below is the 88200 bytes from
  // there.
  voice->SetPositionMs(1000);
  std::size_t start = Now();
  voice->Play();
  Run(500);
  EXPECT_EQ(FirstDifference(Captured(start, 176400 / 2), std::vector<std::uint8_t>(data.begin() + 176400, data.begin() + 176400 * 3 / 2)), -1);
  voice->Stop(true, true);
  const auto short_data = Noise(176400, 4);
  cSoundVoice* fixed = Load(short_data);
  // A static voice does not take this position over: the capture has to match the whole sound from
  // its first byte.
  fixed->SetPositionMs(500);
  start = Now();
  fixed->Play();
  Run(1100);
  EXPECT_EQ(FirstDifference(Captured(start, short_data.size()), short_data), -1);
}

TEST_F(VoiceFixture, ALostStreamingBufferIsRestoredRefilledAndRestarted) {
  const auto data = Noise(4 * 176400, 12);
  auto* voice = static_cast<cDSoundVoice*>(Load(data));
  ASSERT_FALSE(voice->is_static());
  ASSERT_EQ(voice->Play(), 1);
  Run(1000);
  const std::size_t lost_at = Now();
  voice->buffer()->LoseForTest();
  win::DWORD status = 0;
  voice->buffer()->GetStatus(&status);
  EXPECT_EQ(status, win::DSBSTATUS_BUFFERLOST);
  void* part = nullptr;
  win::DWORD bytes = 0;
  // While the buffer is lost, writing is refused as well, so the refill cannot just go on as
  // usual.
  EXPECT_EQ(voice->buffer()->Lock(0, 4, &part, &bytes, nullptr, nullptr, 0), win::DSERR_BUFFERLOST);
  // The next refill restores the buffer, writes a third of it from where the source stands and
  // starts it again: the sound goes on from there, what was queued is gone.
  clock.Advance(50);
  // Now brings the mixer up to date before the tick, so the 50 ms without a buffer, 2205 frames,
  // are in the capture as silence and the restart falls exactly on this frame.
  const std::size_t restart = Now();
  // Has to be taken before the tick, which reads further. It is the point in the data where the
  // sound resumes.
  const std::uint64_t read = voice->holder().GetPosition();
  GetDSoundMgr().Tick();
  EXPECT_EQ(voice->IsPlaying(), 1);
  Run(4000);
  for (std::size_t i = lost_at * 2; i < restart * 2; ++i) ASSERT_EQ(capture[i], 0) << i;
  const std::vector<std::uint8_t> rest(data.begin() + static_cast<std::ptrdiff_t>(read), data.end());
  EXPECT_EQ(FirstDifference(Captured(restart, rest.size()), rest), -1);
  for (std::size_t i = (restart * 4 + rest.size()) / 2; i < capture.size(); ++i) ASSERT_EQ(capture[i], 0) << i;
  EXPECT_EQ(voice->IsPlaying(), 0);
  EXPECT_EQ(voice->IsCompleted(), 1);
  voice->Destroy();
}

TEST_F(VoiceFixture, ATickDuringAHoldIsSkippedAndTheNextOneRefills) {
  const auto data = Noise(4 * 176400, 13);
  cSoundVoice* voice = Load(data);
  const std::size_t start = Now();
  ASSERT_EQ(voice->Play(), 1);
  Run(500);
  ASSERT_TRUE(GetDSoundMgr().timer_running());
  // Taken right after a refill, so that the later difference is what the two following periods
  // used up.
  const std::uint64_t before = voice->holder().GetPosition();
  GetDSoundMgr().HoldOffTimer();
  EXPECT_EQ(GetDSoundMgr().busy(), 1);
  clock.Advance(50);
  GetDSoundMgr().Tick();
  EXPECT_EQ(voice->holder().GetPosition(), before);  // skipped: nothing read, nothing written
  GetDSoundMgr().EndTimerHold();
  EXPECT_EQ(GetDSoundMgr().busy(), 0);
  clock.Advance(50);
  GetDSoundMgr().Tick();
  // The next tick writes what both periods played.
  EXPECT_EQ(voice->holder().GetPosition(), before + 2 * 8820u);  // 2 x 50 ms of 4-byte frames
  Run(4500);
  // The buffer reaches far more than 100 ms ahead, so the skipped refill leaves no gap in what is
  // heard.
  EXPECT_EQ(FirstDifference(Captured(start, data.size()), data), -1);
  voice->Destroy();
}

TEST_F(VoiceFixture, SettingsStopAllAndTables) {
  EXPECT_EQ(cDSoundMgr::VolumeToDirectSound(1000), 0);
  EXPECT_EQ(cDSoundMgr::VolumeToDirectSound(0), -10000);
  // The scale is logarithmic, about 3333 x log10(v / 1000) cut toward zero: 500 gives -1003 and
  // 250 gives -2006. Volume 0 has no logarithm and is set to DirectSound's lowest value, -10000.
  const std::pair<int, int> volumes[] = {{500, -1003}, {100, -3333}, {10, -6666}, {1, -9999}, {250, -2006}, {999, -1}};
  for (auto [v, db] : volumes) EXPECT_EQ(cDSoundMgr::VolumeToDirectSound(v), db) << v;
  // The same curve applied to the distance from the centre, with the sign kept: 2 gives 1003 and
  // -500 gives -8996. Both 0 and 1 give 0.
  const std::pair<int, int> pans[] = {{0, 0}, {1, 0}, {10, 3333}, {100, 6666}, {500, 8996}, {-500, -8996},
                                      {2, 1003}, {9, 3180}, {999, 9998}, {-1000, -10000}};
  for (auto [p, db] : pans) EXPECT_EQ(cDSoundMgr::PanToDirectSound(p), db) << p;
  WaveFormat f{1, 2, 22222, 88888, 4, 16, 0};
  // 1.2 seconds of sound: 1.2 x 88888 = 106665.6, cut to whole bytes.
  EXPECT_EQ(SoundBlockBytes(f), 106665u);

  // One streaming and one static voice, so that StopAll is tried on both kinds.
  cSoundVoice* a = Load(Noise(176400 * 3, 5));
  cSoundVoice* b = Load(Noise(176400, 6));
  a->Play();
  b->Play();
  EXPECT_EQ(a->IsPlaying() + b->IsPlaying(), 2);
  GetDSoundMgr().StopAll();
  // A second call finds nothing left to stop and must do no harm.
  GetDSoundMgr().StopAll();
  EXPECT_EQ(a->IsPlaying() + b->IsPlaying(), 0);
  EXPECT_EQ(GetDSoundMgr().direct_sound(), nullptr);
  EXPECT_FALSE(GetDSoundMgr().timer_running());
  EXPECT_EQ(b->Play(), 1);  // DirectSound comes back
  EXPECT_NE(GetDSoundMgr().direct_sound(), nullptr);
  b->Stop(true, true);

  cSoundVoice* nothing = Load(std::vector<std::uint8_t>());
  ASSERT_NE(nothing, nullptr);
  // A sound without data can be created, but playing it reports 0 and not the 1 of a start.
  EXPECT_EQ(nothing->Play(), 0);
}

}  // namespace

namespace {

// Frame 0 of a paced output is the making of the run's first device, however long after the
// manager's installation that comes: a sound played then starts the capture.
TEST(VoiceClockZero, TheRunsFirstDeviceIsFrameZero) {
  platform::ScopedManualClock clock;
  GetDSoundMgr().SetManualTicksForTest(true);
  win::audio::GetMixer().ResetForTest();
  std::vector<std::int16_t> capture;
  win::audio::GetMixer().SetClockPacing(true, clock.NowMs(), [&](const std::int16_t* p, std::size_t n) {
    capture.insert(capture.end(), p, p + 2 * n);
  });
  // These 300 ms pass before there is a device and must not appear in the capture.
  clock.Advance(300);
  cSoundDevice* device = GetDSoundMgr().CreateDevice(0, nullptr);
  ASSERT_NE(device, nullptr);
  device->Open(nullptr);
  // A quarter of a second. It is shorter than the 400 ms that are run, and the test gives no tick,
  // so what Play has put into the buffer must be enough.
  const auto data = Noise(44100, 31);
  const auto image = WaveImage(2, 44100, 16, data);
  CMemoryInputStream stream;
  stream.SetMemory(image.data(), static_cast<std::uint32_t>(image.size()));
  cSoundVoice* voice = device->CreateSound(&stream, 0);
  ASSERT_NE(voice, nullptr);
  ASSERT_EQ(voice->Play(), 1);
  clock.Advance(400);
  win::audio::GetMixer().SyncToClock();
  // 400 ms at 44.1 kHz are 17640 frames. Had the time before the device counted, there would be
  // 30870.
  ASSERT_EQ(capture.size(), 2u * 17640);
  std::vector<std::uint8_t> got(data.size());
  std::memcpy(got.data(), capture.data(), got.size());
  EXPECT_EQ(FirstDifference(got, data), -1);
  voice->Destroy();
  device->Release();
  // The pacing callback refers to the local capture, so the mixer is reset before the function
  // returns.
  win::audio::GetMixer().ResetForTest();
  GetDSoundMgr().SetManualTicksForTest(false);
}

// The interpreter's side plays, stops, loops and seeks streaming voices while the timer thread
// refills them on the real clock.
TEST(VoiceStress, InterpreterAndRefillThreadsKeepApart) {
  win::audio::GetMixer().ResetForTest();
  win::audio::GetMixer().SetClockPacing(true, platform::NowMs());
  cSoundDevice* device = GetDSoundMgr().CreateDevice(0, nullptr);
  ASSERT_NE(device, nullptr);
  device->Open(nullptr);
  std::vector<std::uint8_t> image = WaveImage(2, 44100, 16, Noise(176400 * 3, 21));
  std::vector<std::unique_ptr<CMemoryInputStream>> streams;
  std::vector<cSoundVoice*> voices;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(std::make_unique<CMemoryInputStream>());
    // The voices share one image, which is only read, but have a stream each, because a stream has
    // its own position.
    streams.back()->SetMemory(image.data(), static_cast<std::uint32_t>(image.size()));
    voices.push_back(device->CreateSound(streams.back().get(), 0));
    ASSERT_NE(voices.back(), nullptr);
  }
  for (int round = 0; round < 40; ++round) {
    // 3 and 5 have no common factor, so 15 rounds pair each voice with each action, and 40 rounds
    // do that at least twice.
    cSoundVoice* v = voices[round % 3];
    switch (round % 5) {
      case 0: v->Play(); break;
      // The highest position is 36 x 37 = 1332 ms, well inside the 3-second sound.
      case 1: v->SetPositionMs(static_cast<std::uint32_t>(round * 37)); break;
      // Over the rounds the count takes the values 2, 1 and 0, so endless loops are part of the
      // mix.
      case 2: v->SetLoop(true, round % 3); v->Play(); break;
      case 3: v->Stop(round % 2 == 0, true); break;
      default: v->GetPositionMs(); v->IsPlaying(); v->GetLoopCount(); break;
    }
    // Gives the timer thread time to refill between the calls; the 40 rounds last about 600 ms.
    win::Sleep(15);
  }
  GetDSoundMgr().StopAll();
  GetDSoundMgr().StopAll();
  for (cSoundVoice* v : voices) EXPECT_EQ(v->IsPlaying(), 0);
  // Voices go before the device that made them. The timer is checked after that, as nothing is
  // left for it to refill.
  for (cSoundVoice* v : voices) v->Destroy();
  device->Release();
  EXPECT_FALSE(GetDSoundMgr().timer_running());
  win::audio::GetMixer().ResetForTest();
}

}  // namespace
