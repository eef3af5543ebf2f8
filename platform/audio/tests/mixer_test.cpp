/*
 * Checks the mixer's output sample by sample, through DirectSound buffers and through stream
 * channels. Buffer tests fill a buffer with known bytes, play it, render a number of frames and
 * compare them with the expected values, mostly exactly. Paced tests replace the clock with a
 * manual one, so that cursor reads render a known number of frames. Stream tests give the mixer
 * small sources with computable frames. The mixer is shared by the whole process, so it is reset
 * around each fixture test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/audio/direct_sound.h"
#include "platform/audio/mixer.h"
#include "platform/base/clock.h"

namespace {

using namespace win;

// Owns the DirectSound object and the buffers that Make creates. TearDown releases the buffers
// before the object they came from; a buffer created directly in a test must be released there.
struct MixerFixture : ::testing::Test {
  void SetUp() override {
    audio::GetMixer().ResetForTest();
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  }
  void TearDown() override {
    for (IDirectSoundBuffer* b : buffers) b->Release();
    ds->Release();
    audio::GetMixer().ResetForTest();
  }
  // Creates a buffer of exactly the given bytes and fills it. Locking the whole buffer from offset
  // 0 does not wrap, so only the first region is copied. The checks are EXPECT because gtest's
  // ASSERT cannot be used in a function that returns a value.
  IDirectSoundBuffer* Make(DWORD rate, WORD channels, WORD bits, const std::vector<std::uint8_t>& bytes,
                           DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8, static_cast<WORD>(channels * bits / 8), bits, 0};
    DSBUFFERDESC d{20, flags, static_cast<DWORD>(bytes.size()), 0, &f};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    void* p1; DWORD n1; void* p2; DWORD n2;
    EXPECT_EQ(b->Lock(0, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    b->Unlock(p1, n1, p2, n2);
    buffers.push_back(b);
    return b;
  }
  std::vector<std::int16_t> Render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    audio::GetMixer().Render(out.data(), frames);
    return out;
  }
  IDirectSound* ds = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;
};

// Counts 16-bit values, not frames, so 1000 stereo frames need 2 * 1000. The fixed seed repeats
// the data on every run, and tests compare with these bytes rather than with stored numbers.
std::vector<std::uint8_t> Noise16(std::size_t samples, unsigned seed, int lo = -32768, int hi = 32767) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  std::vector<std::uint8_t> bytes(samples * 2);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::int16_t s = static_cast<std::int16_t>(d(rng));
    std::memcpy(&bytes[2 * i], &s, 2);
  }
  return bytes;
}

// The index counts 16-bit values: stereo frame f has its left sample at 2 * f and its right at 2 *
// f + 1.
std::int16_t At(const std::vector<std::uint8_t>& b, std::size_t i) {
  std::int16_t s;
  std::memcpy(&s, &b[2 * i], 2);
  return s;
}

TEST_F(MixerFixture, OneFullVolumeVoiceAt44100IsBitExactThenStops) {
  const auto bytes = Noise16(2 * 1000, 1);
  IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // The buffer holds 1000 frames, so values 0 to 1999 are its own and the 200 extra frames, values
  // 2000 to 2399, must be silent.
  const auto out = Render(1200);
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(out[i], At(bytes, i)) << i;
  for (std::size_t i = 2000; i < 2400; ++i) ASSERT_EQ(out[i], 0);
  // Started at 9 so that the zeros checked below must have been written by the calls.
  DWORD status = 9, play = 9, write = 9;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
}

TEST_F(MixerFixture, LoopingBufferWrapsAndCursorAdvancesByBlocks) {
  const auto bytes = Noise16(2 * 100, 2);
  IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // 250 frames run through the 100-frame buffer two and a half times, which leaves the cursor at
  // frame 50, or byte 200 at 4 bytes a frame.
  const auto out = Render(250);
  for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(out[i], At(bytes, i % 200));
  DWORD play, write, status;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 50u * 4);
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(MixerFixture, DoubleRateIsAnExactDecimation) {
  const auto bytes = Noise16(2 * 400, 3);
  IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
  // Twice the output rate steps two source frames per output frame, so no interpolation is needed:
  // output frame f is source frame 2 * f, whose left value has index 4 * f. The 200 rendered
  // frames use up all 400.
  ASSERT_EQ(b->SetFrequency(88200), DS_OK);
  b->Play(0, 0, 0);
  const auto out = Render(200);
  for (std::size_t f = 0; f < 200; ++f) {
    ASSERT_EQ(out[2 * f], At(bytes, 4 * f));
    ASSERT_EQ(out[2 * f + 1], At(bytes, 4 * f + 1));
  }
}

TEST_F(MixerFixture, TwoVoicesClipAndNoiseSumsExactly) {
  std::vector<std::uint8_t> loud(4 * 10), quiet(4 * 10);
  for (int i = 0; i < 20; ++i) {
    const std::int16_t p = 20000, m = -20000;
    std::memcpy(&loud[2 * i], i % 2 ? &m : &p, 2);
  }
  Make(44100, 2, 16, loud)->Play(0, 0, 0);
  Make(44100, 2, 16, loud)->Play(0, 0, 0);
  auto out = Render(10);
  // The sums of 40000 and -40000 lie outside 16 bits and must stop at the limits instead of
  // wrapping round.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(out[i], i % 2 ? -32768 : 32767);
  // Takes the loud voices out of the mix; their buffers are still released in TearDown.
  audio::GetMixer().ResetForTest();
  // Two values of at most 16000 either way sum to at most 32000, so nothing clips and the sum must
  // be exact.
  const auto a = Noise16(2000, 4, -16000, 16000), c = Noise16(2000, 5, -16000, 16000);
  Make(44100, 2, 16, a)->Play(0, 0, 0);
  Make(44100, 2, 16, c)->Play(0, 0, 0);
  out = Render(1000);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(out[i], At(a, i) + At(c, i));
}

TEST_F(MixerFixture, VolumeAndPanScaleWithinOneStep) {
  const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(4 * 4);
    for (int i = 0; i < 8; ++i) {
      const std::int16_t s = 30000;
      std::memcpy(&b[2 * i], &s, 2);
    }
    return b;
  }();
  // Volume and pan are in hundredths of a decibel, so the gain is 10^(value / 2000): -1003 gives
  // about 0.315 and turns 30000 into about 9454. A positive pan lowers the left side and a
  // negative one the right, while the other side stays at full volume.
  struct Case { LONG volume, pan; double left, right; };
  const Case cases[] = {
      {-1003, 0, std::pow(10.0, -1003 / 2000.0), std::pow(10.0, -1003 / 2000.0)},
      {0, 6666, std::pow(10.0, -3.333), 1.0},
      {0, -3333, 1.0, std::pow(10.0, -1.6665)},
      {-10000, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // Without this reset the voices of earlier cases would be added to this one.
    audio::GetMixer().ResetForTest();
    IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
    b->SetVolume(c.volume);
    b->SetPan(c.pan);
    b->Play(0, 0, 0);
    const auto out = Render(1);
    EXPECT_NEAR(out[0], 30000 * c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], 30000 * c.right, 1.0) << c.volume << " " << c.pan;
  }
  EXPECT_NEAR(audio::GainOfVolume(-1003), 0.315136, 1e-5);
}

TEST_F(MixerFixture, EightBitMonoAt11025GoesIntoBothChannels) {
  // 8-bit samples are unsigned around 128: 192 is 64 above the middle, and 64 * 256 is 16384. At a
  // quarter of the output rate the 40 frames use only 10 of the 100 source samples, so the end of
  // the buffer is not reached.
  IDirectSoundBuffer* b = Make(11025, 1, 8, std::vector<std::uint8_t>(100, 192));
  b->Play(0, 0, 0);
  const auto out = Render(40);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(out[i], 16384) << i;
}

// Starts from a description that is refused and corrects it step by step until a 400-byte buffer
// is made; the order matters because each step keeps the earlier corrections.
TEST_F(MixerFixture, BufferRulesAndErrorCodes) {
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  DSBUFFERDESC d{20, DSBCAPS_CTRLVOLUME, 0, 0, &f};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);  // zero bytes
  d.dwBufferBytes = 400;
  d.dwFlags = 0x80000000u;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
  d.dwFlags = 0;
  f.wBitsPerSample = 24;
  f.nBlockAlign = 6;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
  f = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  // The buffer was made with flags 0, so it has no volume control to set.
  EXPECT_EQ(b->SetVolume(-5), DSERR_CONTROLUNAVAIL);
  // Starts non-null so that the check below shows that the failed query cleared it.
  void* p3d = &d;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, &p3d), E_NOINTERFACE);
  EXPECT_EQ(p3d, nullptr);
  void* p1; DWORD n1; void* p2; DWORD n2;
  // A lock of 200 bytes from offset 300 of 400 wraps: 100 bytes up to the end, then 100 from the
  // start. An offset equal to the size, as in the later call, is already out of range.
  ASSERT_EQ(b->Lock(300, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(b->Lock(400, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // A lost buffer reports only the lost status and refuses to play until Restore succeeds.
  b->LoseForTest();
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  b->Release();

  // The primary buffer is described with no size and no format; its format is set afterwards
  // through SetFormat.
  DSBUFFERDESC pd{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  WAVEFORMATEX want{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}, got{};
  EXPECT_EQ(primary->SetFormat(&want), DS_OK);
  primary->GetFormat(&got, sizeof got, nullptr);
  EXPECT_EQ(got.nSamplesPerSec, 44100u);
  primary->Release();
}

TEST_F(MixerFixture, ClockPacedReadsRenderUpToNow) {
  platform::ScopedManualClock clock(1000);
  std::vector<std::int16_t> captured;
  // Pacing starts at the manual clock's present time, so no frames are due yet. The function
  // collects what is rendered as the clock moves on.
  audio::GetMixer().SetClockPacing(true, 1000, [&](const std::int16_t* p, std::size_t n) {
    captured.insert(captured.end(), p, p + 2 * n);
  });
  const auto bytes = Noise16(2 * 44100, 7);
  IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
  clock.Advance(10);  // 441 frames of silence first
  b->Play(0, 0, 0);
  clock.Advance(100);
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4410u * 4);
  // 110 ms make 4851 frames: 441 silent ones (882 values) from before Play, then 4410 of the
  // buffer. The cursor counts only the latter.
  ASSERT_EQ(captured.size(), 4851u * 2);
  for (std::size_t i = 0; i < 882; ++i) ASSERT_EQ(captured[i], 0);
  for (std::size_t i = 0; i < 4410 * 2; ++i) ASSERT_EQ(captured[882 + i], At(bytes, i));
  // The function given to the mixer refers to the local captured, so pacing is switched off before
  // that vector goes.
  audio::GetMixer().SetClockPacing(false, 0);
}

}  // namespace

namespace {

TEST_F(MixerFixture, OutputPullsWhatTheCursorsRendered) {
  platform::ScopedManualClock clock(0);
  audio::GetMixer().SetClockPacing(true, 0);
  const auto bytes = Noise16(2 * 4410, 11);
  IDirectSoundBuffer* b = Make(44100, 2, 16, bytes);
  b->Play(0, 0, 0);
  clock.Advance(50);
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);  // renders 2205 frames into the queue
  std::vector<std::int16_t> out(2 * 4410);
  // Asks for twice what is queued: the first 2205 frames come from the queue and the rest must be
  // mixed on the spot, with no frame lost or repeated where the two meet.
  audio::GetMixer().Pull(out.data(), 4410);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], At(bytes, i)) << i;
  audio::GetMixer().SetClockPacing(false, 0);
}

}  // namespace

namespace {

// A stream of given frames, handed out in pulls of any size.
class FramesSource final : public audio::StreamSource {
 public:
  explicit FramesSource(std::vector<float> frames) : frames_(std::move(frames)) {}
  std::size_t Pull(float* out, std::size_t frames) override {
    // The position counts frames, while the vector holds two floats for each. Near the end the
    // count returned is smaller than asked, and after it zero.
    const std::size_t have = std::min(frames, frames_.size() / 2 - at_);
    std::memcpy(out, frames_.data() + 2 * at_, have * 2 * sizeof(float));
    at_ += have;
    return have;
  }

 private:
  std::vector<float> frames_;
  std::size_t at_ = 0;
};

// Every frame of a stream at the output rate is heard once, the last one included, then silence,
// whatever the sizes of the renders that take them.
TEST_F(MixerFixture, AStreamAtTheOutputRatePlaysEveryFrameThenEnds) {
  // The lengths lie on both sides of 256 and the pieces run from single frames to more than a
  // whole stream, so the end falls at many different places within a render.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{254}, std::size_t{4096}}) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{255},
                                     std::size_t{256}, std::size_t{257}, std::size_t{700}}) {
      std::vector<float> frames(2 * length);
      for (std::size_t i = 0; i < length; ++i) {
        // Dividing by powers of two keeps the floats exact. Scaled by 32768 the left sample is 16
        // * (i + 1), at most 11200 for 700 frames, and the right is -8 * (i + 1), so neither
        // clips.
        frames[2 * i] = static_cast<float>(i + 1) / 2048.0f;
        frames[2 * i + 1] = -static_cast<float>(i + 1) / 4096.0f;
      }
      FramesSource source(frames);
      audio::StreamChannel channel(&source, 44100);
      audio::GetMixer().Add(&channel);
      audio::GetMixer().Start(&channel);
      std::vector<std::int16_t> out;
      // Renders at least 300 frames beyond the stream, to show that silence follows its last
      // frame.
      while (out.size() < 2 * (length + 300)) {
        const auto part = Render(piece);
        out.insert(out.end(), part.begin(), part.end());
      }
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(out[2 * i], static_cast<std::int16_t>(16 * (i + 1))) << "piece " << piece << " length " << length << " frame " << i;
        ASSERT_EQ(out[2 * i + 1], static_cast<std::int16_t>(-8 * static_cast<int>(i + 1))) << "piece " << piece << " length " << length;
      }
      for (std::size_t i = 2 * length; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "piece " << piece << " length " << length << " at " << i;
      EXPECT_TRUE(channel.Ended());
      EXPECT_EQ(channel.FramesPlayed(), length);
      // The mixer was given a pointer to a local channel, so it is taken out before the channel
      // and its source are destroyed.
      audio::GetMixer().Remove(&channel);
    }
  }
}

// A source whose frame n is (n + 1) / 32768 on the left and minus that on the right, from a
// position that can be moved.
class CountingSource final : public audio::StreamSource {
 public:
  // Always fills the whole request, so this stream has no end, and at runs ahead of what has been
  // heard by the frames the channel holds.
  std::size_t Pull(float* out, std::size_t frames) override {
    for (std::size_t i = 0; i < frames; ++i) {
      out[2 * i] = static_cast<float>(at + 1) / 32768.0f;
      out[2 * i + 1] = -out[2 * i];
      ++at;
    }
    return frames;
  }
  std::size_t at = 0;
};

// After a reposition the next frame heard is the source's new one, whether the channel plays on,
// is stopped and restarted, or plays at another rate; a stop and start without one goes on from
// the frames the channel still held.
TEST_F(MixerFixture, ARepositionedStreamPlaysFromItsNewPositionNotWhatItHeld) {
  struct Case {
    const char* name;
    std::uint32_t rate;
    bool stop_first;
    bool move;
    std::int16_t first;  // the left sample heard next
  };
  const Case cases[] = {
      {"moved while playing", 44100, false, true, 5001},
      {"moved while stopped", 44100, true, true, 5001},
      {"moved at half rate", 22050, false, true, 5001},
      {"stopped and started", 44100, true, false, 101},
  };
  for (const Case& c : cases) {
    CountingSource source;
    audio::StreamChannel channel(&source, c.rate);
    audio::GetMixer().Add(&channel);
    audio::GetMixer().Start(&channel);
    // At half rate 200 output frames use 100 source frames, so in each case the next one due is
    // frame 100, whose left sample is 101.
    Render(c.rate == 44100 ? 100 : 200);  // 100 source frames heard, more pulled
    // Makes sure the channel has pulled ahead; with nothing held, the cases could not tell dropped
    // frames from kept ones.
    ASSERT_GT(source.at, 101u) << c.name;
    if (c.stop_first) audio::GetMixer().Stop(&channel);
    // The source is moved inside Reposition because setting at alone would leave the frames
    // already pulled to be heard first. Frame 5000 has the left sample 5001.
    if (c.move) audio::GetMixer().Reposition(&channel, [&source] { source.at = 5000; });
    if (c.stop_first) audio::GetMixer().Start(&channel);
    const auto out = Render(4);
    EXPECT_EQ(out[0], c.first) << c.name;
    EXPECT_EQ(out[1], -c.first) << c.name;
    // At the output rate the frames follow one by one; at half the rate each is heard twice, the
    // second time half-way to the next.
    if (c.rate == 44100) {
      EXPECT_EQ(out[2], c.first + 1) << c.name;
    } else {
      // Output frame 1 lies between 5001 and 5002, so the check goes to frame 2, at index 4, where
      // the next source frame falls exactly.
      EXPECT_EQ(out[4], c.first + 1) << c.name;
    }
    audio::GetMixer().Remove(&channel);
  }
}

}  // namespace
