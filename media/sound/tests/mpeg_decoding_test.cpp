// Decoding behaviour: seeking, the controls, the two synthesis loops and damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/sound/mpeg_cpu.h"
#include "media/sound/tests/mpeg_test_support.h"

namespace {

using mpeg_test::AsFloats;
using mpeg_test::Decoding;
using mpeg_test::RandomStreamOptions;
using mpeg_test::WriteRandomStream;

// Back to the start with a fresh decode of the first unit, so that controls set since apply to all.
void Restart(Decoding& d) {
  d.decoder->Seek(3 * std::uint64_t{d.decoder->BytesPerUnit()});
  d.decoder->Seek(0);
}

std::vector<std::uint8_t> Random(int layer, int version, int mode, int frames, std::uint32_t seed, bool intensity = false) {
  RandomStreamOptions o;
  o.layer = layer;
  o.version = version;
  o.rateIndex = static_cast<int>(seed % 3);
  o.mode = mode;
  o.frames = frames;
  o.seed = seed;
  o.intensity = intensity;
  return WriteRandomStream(o);
}

// Seek(x) then reading to the end gives what the continuous decode gives from x, bit for bit.
TEST(MpegSeek, EqualsTheContinuousDecode) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"Layer I stereo", Random(1, 0, 0, 30, 3)},
      {"Layer I mono, lower rate", Random(1, 1, 3, 30, 4)},
      {"Layer III MPEG-1 joint", Random(3, 0, 1, 40, 5)},
      {"Layer III MPEG-2 stereo", Random(3, 1, 0, 40, 6)},
      {"Layer III MPEG 2.5 mono", Random(3, 2, 3, 40, 7)},
  };
  for (const Case& c : cases) {
    Decoding whole(c.bytes);
    ASSERT_EQ(whole.result, 0) << c.what;
    const std::vector<std::uint8_t> all = whole.ReadAll();
    const std::uint64_t unit = whole.decoder->BytesPerUnit();
    const std::uint64_t total = whole.decoder->TotalUnits() * unit;
    ASSERT_GT(total, 8 * unit) << c.what;
    ASSERT_LE(total, all.size()) << c.what;
    for (std::uint64_t x : {std::uint64_t{0}, unit, 3 * unit, 3 * unit + 2, 6 * unit + unit / 2, total - unit - 4, total}) {
      Decoding d(c.bytes);
      EXPECT_EQ(d.decoder->Seek(x), static_cast<std::int64_t>(x)) << c.what;
      const std::vector<std::uint8_t> rest = d.ReadAll(3001);
      ASSERT_EQ(rest.size(), all.size() - x) << c.what << " at " << x;
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + static_cast<std::ptrdiff_t>(x))) << c.what << " at " << x;
    }
    // Inside the current unit only the read position moves.
    Decoding d(c.bytes);
    std::vector<std::uint8_t> buffer(100);
    d.decoder->Read(buffer.data(), 100);
    EXPECT_EQ(d.decoder->Seek(40), 40);
    d.decoder->Read(buffer.data(), 10);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10, all.begin() + 40)) << c.what;
    // Beyond the end clamps to the end.
    EXPECT_EQ(d.decoder->Seek(total + 12345), static_cast<std::int64_t>(total)) << c.what;
  }
}

TEST(MpegSeek, FastSeekFlag) {
  Decoding d(Random(3, 0, 0, 20, 9));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_FAST_SEEK, nullptr, 0), 0);
  EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_SET_FAST_SEEK, nullptr, 1), 0);
  EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_FAST_SEEK, nullptr, 0), 1);
  EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_SET_FAST_SEEK, nullptr, 0), 1);
  EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_FAST_SEEK, nullptr, 0), 0);
  // A fast seek lands at the same place and delivers as much.
  d.decoder->Control(MPEG_CONTROL_SET_FAST_SEEK, nullptr, 1);
  const std::uint64_t unit = d.decoder->BytesPerUnit();
  EXPECT_EQ(d.decoder->Seek(5 * unit + 8), static_cast<std::int64_t>(5 * unit + 8));
  EXPECT_EQ(d.ReadAll().size(), (d.decoder->TotalUnits() + 1) * unit - (5 * unit + 8));
}

TEST(MpegControls, GainChannelsMatrixEqualiser) {
  const std::vector<std::uint8_t> stereo = Random(3, 0, 0, 12, 21);
  const std::vector<std::uint8_t> mono = Random(3, 0, 3, 12, 22);
  const std::vector<float> plain = AsFloats(Decoding(stereo, false).ReadAll());
  ASSERT_FALSE(plain.empty());
  // Float rounding of the synthesis, relative to the loudest sample.
  float peak = 0;
  for (float v : plain) peak = std::fabs(v) > peak ? std::fabs(v) : peak;
  const float rounding = 1e-5f * peak;

  {  // Gain 0.5 halves the output (to float rounding).
    Decoding d(stereo, false);
    const float half = 0.5f;
    EXPECT_EQ(d.decoder->Control(MPEG_CONTROL_GAIN, const_cast<float*>(&half), 0), 0);
    Restart(d);
    const std::vector<float> out = AsFloats(d.ReadAll());
    ASSERT_EQ(out.size(), plain.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f * plain[i], rounding) << i;
  }
  {  // Channel request 1 on a stereo stream: the mean of the two channels.
    Decoding d(stereo, false, 0, 1);
    EXPECT_EQ(d.stereo, 0);
    const std::vector<float> out = AsFloats(d.ReadAll());
    ASSERT_EQ(out.size() * 2, plain.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const float mean = 0.5f * (plain[2 * i] + plain[2 * i + 1]);
      ASSERT_NEAR(out[i], mean, rounding) << i;
    }
  }
  {  // Request -2 on a mono stream duplicates it; request 2 likewise.
    const std::vector<float> one = AsFloats(Decoding(mono, false).ReadAll());
    for (int request : {-2, 2}) {
      Decoding d(mono, false, 0, request);
      EXPECT_EQ(d.stereo, 1);
      const std::vector<float> out = AsFloats(d.ReadAll());
      ASSERT_EQ(out.size(), 2 * one.size());
      for (std::size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(out[2 * i], one[i]);
        ASSERT_EQ(out[2 * i + 1], one[i]);
      }
    }
  }
  {  // The neutral matrix and an all-1.0 equaliser are the same as none, bit for bit.
    Decoding d(stereo, false);
    const float neutral[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
    std::vector<float> ones(576, 1.0f);
    d.decoder->Control(MPEG_CONTROL_MATRIX, const_cast<float*>(neutral), 0);
    d.decoder->Control(MPEG_CONTROL_EQUALISER, ones.data(), 0);
    d.decoder->Control(MPEG_CONTROL_EQUALISER_576, ones.data(), 0);
    Restart(d);
    EXPECT_EQ(AsFloats(d.ReadAll()), plain);
  }
  {  // A matrix that swaps the channels; an equaliser of 0 silences.
    Decoding d(stereo, false);
    const float swap[9] = {0, 1, 1, 1, 0, 1, 0.5f, 0.5f, 1};
    d.decoder->Control(MPEG_CONTROL_MATRIX, const_cast<float*>(swap), 0);
    Restart(d);
    const std::vector<float> out = AsFloats(d.ReadAll());
    for (std::size_t i = 0; i < out.size(); i += 2) {
      ASSERT_EQ(out[i], plain[i + 1]);
      ASSERT_EQ(out[i + 1], plain[i]);
    }
    std::vector<float> zeros(576, 0.0f);
    d.decoder->Control(MPEG_CONTROL_MATRIX, nullptr, 0);
    d.decoder->Control(MPEG_CONTROL_EQUALISER_576, zeros.data(), 0);
    Restart(d);
    for (float v : AsFloats(d.ReadAll())) ASSERT_EQ(v, 0.0f);
  }
  {  // Layer I: the 576 values are averaged into the 32-band equaliser.
    const std::vector<std::uint8_t> layer1 = Random(1, 0, 0, 9, 23);
    Decoding d(layer1, false);
    std::vector<float> zeros(576, 0.0f);
    d.decoder->Control(MPEG_CONTROL_EQUALISER_576, zeros.data(), 0);
    Restart(d);
    for (float v : AsFloats(d.ReadAll())) ASSERT_EQ(v, 0.0f);
  }
}

TEST(MpegControls, EndAnswer) {
  Decoding d(Random(3, 0, 0, 6, 31));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.decoder->Control(BYTE_READER_AT_END, nullptr, 0), 0);
  d.ReadAll();
  EXPECT_EQ(d.decoder->Control(BYTE_READER_AT_END, nullptr, 0), 1);
  EXPECT_EQ(d.decoder->Control(BYTE_READER_SIZE, nullptr, 0), static_cast<std::int64_t>(d.decoder->Size()));
}

// The SSE2 (and, where the processor has it, AVX) IMDCT, synthesis and output loops give the bits
// of the portable ones.
TEST(MpegSynthesis, VectorAndScalarLoopsAgree) {
  for (bool avx : {true, false}) {
    mpeg::AvxLoopsAllowed() = avx;
    for (int down = 0; down < 3; ++down) {
      for (bool sixteen : {true, false}) {
        for (int layer : {1, 3}) {
          const std::vector<std::uint8_t> bytes = Random(layer, 0, 0, 10, 41 + down);
          Decoding vector(bytes, sixteen, down);
          Decoding scalar(bytes, sixteen, down);
          scalar.decoder->UseScalarSynthesis(true);
          Restart(scalar);
          Restart(vector);
          EXPECT_EQ(vector.ReadAll(), scalar.ReadAll()) << avx << down << sixteen << layer;
        }
      }
    }
  }
  mpeg::AvxLoopsAllowed() = true;
}

// Damaged streams: random bytes written over valid frames of every layer and version decode to
// something bounded without reading or writing outside a buffer (the sanitizers check that).
TEST(MpegDamage, OverwrittenFramesStayBounded) {
  int decoded = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    const int layer = seed % 2 == 0 ? 1 : 3;
    std::vector<std::uint8_t> bytes = Random(layer, static_cast<int>(seed % 3 == 2 && layer == 1 ? 1 : seed % 3),
                                             static_cast<int>(seed % 4), 10, seed, true);
    std::uint32_t state = seed * 7919u;
    for (int k = 0; k < 40; ++k) {
      state = state * 1103515245u + 12345u;
      const std::size_t at = 4 + (state >> 8) % (bytes.size() - 4);
      bytes[at] = static_cast<std::uint8_t>(state >> 3);
    }
    Decoding d(bytes, false);
    if (d.result != 0) continue;
    ++decoded;
    for (float v : AsFloats(d.ReadAll())) ASSERT_TRUE(std::isfinite(v)) << seed;
    Decoding sixteen(bytes, true);
    sixteen.ReadAll();
  }
  EXPECT_GT(decoded, 20);
}

// Each index that a stream may push out of range, set in a valid stream.
TEST(MpegDamage, IndicesOutOfRange) {
  // Layer III MPEG-1 stereo frames: the side information starts after the 4-byte header.
  const std::vector<std::uint8_t> base = Random(3, 0, 0, 8, 51);
  struct Patch {
    const char* what;
    int bit;  // from the start of the side information
    int width;
    std::uint32_t value;
  } patches[] = {
      {"main data begin beyond the reservoir", 0, 9, 511},
      {"part2_3_length beyond the frame", 20, 12, 4095},
      {"big values above 288", 32, 9, 511},
      {"table select 4", 32 + 9 + 8 + 4 + 1, 5, 4},
      {"table select 14", 32 + 9 + 8 + 4 + 1, 5, 14},
      {"region counts beyond the bands", 32 + 9 + 8 + 4 + 1 + 15, 7, 127},
  };
  for (const Patch& p : patches) {
    std::vector<std::uint8_t> bytes = base;
    // Every frame of 1,044 or 1,045 bytes (320 kbit/s at 44.1 kHz... the frame length varies with
    // the rate): patch the frames found by their headers.
    for (std::size_t at = 0; at + 40 < bytes.size(); ++at) {
      if (bytes[at] != 0xFF || (bytes[at + 1] & 0xFE) != 0xFA) continue;
      mpeg_test::BitWriter w;
      (void)w;
      const std::size_t first = (at + 4) * 8 + static_cast<std::size_t>(p.bit);
      for (int b = 0; b < p.width; ++b) {
        const std::size_t bit = first + static_cast<std::size_t>(b);
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
        if ((p.value >> (p.width - 1 - b)) & 1u) {
          bytes[bit / 8] |= mask;
        } else {
          bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
      }
    }
    Decoding d(bytes, false);
    if (d.result != 0) continue;
    for (float v : AsFloats(d.ReadAll())) ASSERT_TRUE(std::isfinite(v)) << p.what;
  }
  // Layer I: allocation 15 and scale factor index 63 everywhere.
  std::vector<std::uint8_t> layer1 = Random(1, 0, 3, 6, 52);
  for (std::size_t i = 4; i < 20; ++i) layer1[i] = 0xFF;
  Decoding d(layer1, false);
  ASSERT_EQ(d.result, 0);
  for (float v : AsFloats(d.ReadAll())) ASSERT_TRUE(std::isfinite(v));
  // Truncated in the middle of a frame.
  std::vector<std::uint8_t> cut = Random(3, 1, 1, 9, 53, true);
  cut.resize(cut.size() - 200);
  Decoding t(cut);
  ASSERT_EQ(t.result, 0);
  EXPECT_FALSE(t.ReadAll().empty());
}

}  // namespace
