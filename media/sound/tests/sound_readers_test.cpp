// The WAV and AIFF readers against files made by sox, the MS-ADPCM decoder against a decoder written
// here from the format's formula, the PCM kernels, the factory and the WAVE writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "media/sound/aiff_source.h"
#include "media/sound/ms_adpcm.h"
#include "media/sound/sound_source_holder.h"
#include "media/sound/wave_source.h"

namespace {

// Drains the holder in 1000-byte requests until one delivers nothing. The chunk is smaller than
// the sounds compared here, so reads also have to continue correctly from where the last one
// stopped.
std::vector<std::uint8_t> ReadAll(cSoundSourceHolder& holder) {
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[1000];
  for (;;) {
    std::uint32_t got = 0;
    // A failing read that still delivered bytes is kept, since the last short piece may come with
    // a failure code. Only a failure with nothing read ends the loop here.
    if (holder.Read(chunk, sizeof chunk, &got) != RESULT_OK && got == 0) break;
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

// The holder is given a pointer to the stream, so the stream is declared first and destroyed last.
// A file that cannot be opened leaves result at -1, which fails the same check for 0 as a refused
// format.
struct Opened {
  CFileInputStream stream;
  cSoundSourceHolder holder;
  int result = -1;
  explicit Opened(const char* path) {
    if (stream.OpenFile(path) == RESULT_OK) result = holder.Open(&stream);
  }
};

// The test fills bytes before calling Open, which passes their address and size on. The member
// order makes the holder go first on destruction, then the stream, then the bytes.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  CMemoryInputStream stream;
  cSoundSourceHolder holder;
  int Open() {
    stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return holder.Open(&stream);
  }
};

// Little-endian: 0x1234 becomes 34 12. Bits above the low 16 are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Writes exactly four characters and no terminator, so shorter names need their padding blank, as
// in "fmt ".
void PutId(std::vector<std::uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A RIFF/WAVE image; fmt_first false puts "data" before "fmt ".
std::vector<std::uint8_t> Wave(const std::vector<std::uint8_t>& fmt, const std::vector<std::uint8_t>& data,
                               bool fmt_first = true, std::uint32_t data_claim = 0) {
  std::vector<std::uint8_t> f, d, out;
  PutId(f, "fmt ");
  Put32(f, static_cast<std::uint32_t>(fmt.size()));
  f.insert(f.end(), fmt.begin(), fmt.end());
  PutId(d, "data");
  // A non-zero data_claim puts a false size into the chunk header only. The RIFF size below still
  // counts the bytes really present.
  Put32(d, data_claim != 0 ? data_claim : static_cast<std::uint32_t>(data.size()));
  d.insert(d.end(), data.begin(), data.end());
  PutId(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header. A 16-byte format and 400 data bytes give 4 +
  // 24 + 408 = 436 in a file of 444 bytes.
  Put32(out, static_cast<std::uint32_t>(4 + f.size() + d.size()));
  PutId(out, "WAVE");
  if (fmt_first) out.insert(out.end(), f.begin(), f.end());
  out.insert(out.end(), d.begin(), d.end());
  if (!fmt_first) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// Builds the 16-byte PCM record. With align 0 the block size follows from the other fields, 2
// channels of 16 bits giving 4; a non-zero align is written as it is, so a test can make the
// record contradict itself.
std::vector<std::uint8_t> PcmFormat(unsigned channels, unsigned rate, unsigned bits, unsigned align = 0) {
  std::vector<std::uint8_t> f;
  const unsigned block = align != 0 ? align : channels * bits / 8;
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * block);
  Put16(f, block);
  Put16(f, bits);
  return f;
}

// AIFF keeps 16-bit samples big-endian and 8-bit samples signed, while WAV has them little-endian
// and unsigned. Equal bytes therefore show that the AIFF side delivers its samples in WAV's form.
TEST(SoundReaders, AiffFilesFromSoxEqualTheSameSoundAsWav) {
  Opened wav("files/tone16.wav"), aiff("files/tone16.aiff"), aifc("files/tone16.aifc");
  ASSERT_EQ(wav.result, 0);
  ASSERT_EQ(aiff.result, 0);
  ASSERT_EQ(aifc.result, 0);
  const auto reference = ReadAll(wav.holder);
  // 1103 x 4 = 4412 bytes. Without this check two empty results would compare equal below.
  EXPECT_EQ(reference.size(), 1103u * 4);
  EXPECT_EQ(ReadAll(aiff.holder), reference);
  EXPECT_EQ(ReadAll(aifc.holder), reference);
  Opened wav8("files/tone8.wav"), aiff8("files/tone8.aiff");
  ASSERT_EQ(wav8.result, 0);
  ASSERT_EQ(aiff8.result, 0);
  EXPECT_EQ(ReadAll(aiff8.holder), ReadAll(wav8.holder));
  const std::uint32_t rate = aiff8.holder.GetOutputFormat()->samplesPerSecond;
  EXPECT_EQ(rate, 11025u);
}

TEST(SoundReaders, ProbeOrderAndNullSafeHolder) {
  CFileInputStream wav, aiff;
  ASSERT_EQ(wav.OpenFile("files/tone16.wav"), RESULT_OK);
  ASSERT_EQ(aiff.OpenFile("files/tone16.aiff"), RESULT_OK);
  EXPECT_EQ(ProbeSoundStream(&wav), 1);
  EXPECT_EQ(ProbeSoundStream(&aiff), 2);
  MemoryFile riff_other;
  auto fmt = PcmFormat(1, 8000, 8);
  fmt[0] = 3;  // float: not taken as WAV
  riff_other.bytes = Wave(fmt, std::vector<std::uint8_t>(100, 0x80));
  // The image is still RIFF/WAVE, but with this format tag it ends in -1 for a stream that is not
  // taken, not in the 7 that a PCM record with bad values gives.
  EXPECT_EQ(riff_other.Open(), -1);
  // A holder that was never opened must answer these calls without a source behind it: zeros, a
  // failing read and no format.
  cSoundSourceHolder empty;
  std::uint32_t got = 7;
  EXPECT_EQ(empty.Rewind(), 0);
  EXPECT_EQ(empty.Seek(10), 0);
  EXPECT_EQ(empty.GetLength(), 0u);
  EXPECT_EQ(empty.Read(nullptr, 10, &got), static_cast<ResultCode>(-1));
  EXPECT_EQ(empty.GetOutputFormat(), nullptr);
}

TEST(SoundReaders, WaveChunkOrderTruncationAndBadFormats) {
  std::vector<std::uint8_t> data(400);
  // 7 has no common factor with 256, so the pattern repeats only after 256 bytes, and a read that
  // is shifted or out of order shows up in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  MemoryFile reversed;
  // With "data" in front, the reader has to remember where the samples are and walk on to find
  // their format.
  reversed.bytes = Wave(PcmFormat(2, 22050, 16), data, false);
  ASSERT_EQ(reversed.Open(), 0);
  EXPECT_EQ(ReadAll(reversed.holder), data);

  MemoryFile claims_more;
  claims_more.bytes = Wave(PcmFormat(1, 22050, 16), data, true, 100000);
  ASSERT_EQ(claims_more.Open(), 0);
  // The chunk header claims 100000 bytes but 400 follow, so the length has to be cut to what the
  // stream holds.
  EXPECT_EQ(claims_more.holder.GetLength(), 400u);

  // The cases, in order: no channels, too many channels, 24-bit samples, rate 0, a rate of 500,
  // and a block of 3 bytes where 2 channels of 16 bits need 4. The 12-channel and 24-bit cases
  // carry a matching align, so it is not the align that gets them refused.
  struct Case { unsigned channels, rate, bits, align; };
  for (const Case c : {Case{0, 22050, 16, 0}, Case{12, 22050, 16, 24}, Case{2, 22050, 24, 6}, Case{1, 0, 16, 2},
                       Case{1, 500, 16, 2}, Case{2, 22050, 16, 3}}) {
    MemoryFile bad;
    bad.bytes = Wave(PcmFormat(c.channels, c.rate, c.bits, c.align), data);
    EXPECT_EQ(bad.Open(), 7) << c.channels << " " << c.rate << " " << c.bits;
  }
  // Truncated and damaged files: each ParseWave result.
  std::vector<std::uint8_t> record;
  std::uint32_t start = 0, length = 0;
  const auto good = Wave(PcmFormat(1, 8000, 8), data);
  struct Damage { std::size_t keep; int result; };
  // The format chunk's header starts at byte 12, its record at 20, and the data chunk at 36. The
  // cuts thus fall inside the "WAVE" id, right before the record, inside the record, and between
  // the data chunk's id and its size.
  for (const Damage d : {Damage{10, 4}, Damage{20, 4}, Damage{30, 4}, Damage{40, 4}}) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + d.keep);
    CMemoryInputStream s;
    s.SetMemory(cut.data(), static_cast<std::uint32_t>(cut.size()));
    EXPECT_EQ(ParseWave(&s, &start, &length, &record), d.result) << d.keep;
  }
  std::vector<std::uint8_t> small = good;
  // Bytes 4 to 7 are the RIFF size. A size of 4 covers the "WAVE" id alone, so the chunks that
  // follow lie outside the form and must not be found.
  small[4] = 4;
  small[5] = small[6] = small[7] = 0;
  CMemoryInputStream s;
  s.SetMemory(small.data(), static_cast<std::uint32_t>(small.size()));
  EXPECT_EQ(ParseWave(&s, &start, &length, &record), 2);
  // A chunk size that would bring a 32-bit walk back to where it was ends the walk.
  std::vector<std::uint8_t> loop;
  PutId(loop, "RIFF");
  // The form size is nearly 4 GB so that the end of the form does not stop the walk before the
  // chunk size is looked at.
  Put32(loop, 0xFFFFFFF0u);
  PutId(loop, "WAVE");
  PutId(loop, "junk");
  // The chunk starts at 12 and its body at 20. In 32 bits, 20 + 0xFFFFFFF8 is 12 again, the same
  // chunk header, so a walk without an overflow check would never finish.
  Put32(loop, 0xFFFFFFF8u);
  CMemoryInputStream l;
  l.SetMemory(loop.data(), static_cast<std::uint32_t>(loop.size()));
  EXPECT_EQ(IsWaveStream(&l), 0);
  EXPECT_EQ(ParseWave(&l, &start, &length, &record), 2);
}

// AIFF and AIFC images written here, big-endian, with the rate as an 80-bit extended number.
void PutBe16(std::vector<std::uint8_t>& b, unsigned v) {
  // High byte first, the reverse of Put16.
  b.push_back((v >> 8) & 0xFF);
  b.push_back(v & 0xFF);
}
void PutBe32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutBe16(b, v >> 16);
  PutBe16(b, v & 0xFFFF);
}
// A whole positive rate, 0, or (exponent all ones) infinity.
void PutExtended(std::vector<std::uint8_t>& b, std::uint32_t rate, bool infinite = false) {
  int exponent = 0;
  std::uint64_t mantissa = 0;
  // Infinity is the all-ones exponent with a zero mantissa. For rate 0 neither branch runs and the
  // ten bytes are zero.
  if (infinite) {
    exponent = 0x7FFF;
  } else if (rate != 0) {
    // Finds the highest set bit; the loop ends only because rate is not 0. For 22050 that is bit
    // 14, so the exponent is 16383 + 14 = 16397.
    int top = 31;
    while (!(rate >> top)) --top;
    exponent = 16383 + top;
    // The extended format stores its leading 1 explicitly, so the top bit has to land on bit 63.
    // For 22050 the shift is 49 and the mantissa starts with AC 44.
    mantissa = static_cast<std::uint64_t>(rate) << (63 - top);
  }
  PutBe16(b, static_cast<unsigned>(exponent));
  PutBe32(b, static_cast<std::uint32_t>(mantissa >> 32));
  PutBe32(b, static_cast<std::uint32_t>(mantissa));
}
// The defaults describe a file that parses, so a test changes just the field it is about. The
// compression id is written only when form is "AIFC".
struct AiffSpec {
  const char* form = "AIFF";
  unsigned channels = 1, bits = 16;
  std::uint32_t rate = 22050;
  bool infinite = false;
  const char* compression = "NONE";
};
std::vector<std::uint8_t> Aiff(const AiffSpec& spec, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> comm, b;
  PutBe16(comm, spec.channels);
  // The frame count, 100 for 200 bytes of 16-bit mono. The inner test replaces a frame size of 0
  // by 1 so that the division cannot fail.
  PutBe32(comm, static_cast<std::uint32_t>(data.size() / (spec.channels * spec.bits / 8 ? spec.channels * spec.bits / 8 : 1)));
  PutBe16(comm, spec.bits);
  PutExtended(comm, spec.rate, spec.infinite);
  // This makes the record 22 bytes long instead of 18.
  if (std::strcmp(spec.form, "AIFC") == 0) PutId(comm, spec.compression);
  PutId(b, "FORM");
  // After the form id come the COMM header and record, then 16 bytes for the SSND header with its
  // two leading words, then the samples. The default spec with 200 bytes gives 4 + 8 + 18 + 16 +
  // 200 = 246.
  PutBe32(b, static_cast<std::uint32_t>(4 + 8 + comm.size() + 16 + data.size()));
  PutId(b, spec.form);
  PutId(b, "COMM");
  PutBe32(b, static_cast<std::uint32_t>(comm.size()));
  b.insert(b.end(), comm.begin(), comm.end());
  PutId(b, "SSND");
  // The size includes the offset and block size words written next. Both are 0, so the samples
  // begin right behind them.
  PutBe32(b, static_cast<std::uint32_t>(8 + data.size()));
  PutBe32(b, 0);
  PutBe32(b, 0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(SoundReaders, ParseAiffResultsForGoodTruncatedAndDamagedFiles) {
  const std::vector<std::uint8_t> data(200, 0x11);
  // A keep of 0 means the whole file; other values cut it to that many bytes.
  struct Case { const char* what; AiffSpec spec; std::size_t keep; int result; };
  AiffSpec aifc;
  aifc.form = "AIFC";
  AiffSpec ima = aifc;
  ima.compression = "ima4";
  AiffSpec deep, slow, zero, endless, fast, eight;
  deep.bits = 24;
  slow.rate = 500;
  zero.rate = 0;
  endless.infinite = true;
  fast.rate = 400000;
  eight.bits = 8;
  // COMM's header starts at byte 12, its record at 20, and SSND at 38, which is where the four
  // cuts come from. The results fall into three groups: 7 for a missing or broken structure, 8 for
  // a format outside what is accepted, and 9 for a compression other than "NONE".
  const Case cases[] = {
      {"plain", AiffSpec{}, 0, 0}, {"aifc none", aifc, 0, 0}, {"8 bits", eight, 0, 0},
      {"no form", AiffSpec{}, 10, 7}, {"in comm header", AiffSpec{}, 16, 7}, {"in comm", AiffSpec{}, 30, 7},
      {"no ssnd", AiffSpec{}, 38, 7}, {"compressed", ima, 0, 9}, {"24 bits", deep, 0, 8},
      {"rate 500", slow, 0, 8}, {"rate 0", zero, 0, 8}, {"rate infinite", endless, 0, 8}, {"rate 400000", fast, 0, 8},
  };
  for (const Case& c : cases) {
    auto bytes = Aiff(c.spec, data);
    if (c.keep != 0) bytes.resize(c.keep);
    CMemoryInputStream s;
    s.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::uint32_t start = 0, length = 0;
    WaveFormat native;
    EXPECT_EQ(ParseAiff(&s, &start, &length, &native), c.result) << c.what;
    if (c.result == 0) {
      // The length counts samples only, without the two words in front of them.
      EXPECT_EQ(length, 200u) << c.what;
      EXPECT_EQ(native.samplesPerSecond, 22050u) << c.what;
    }
  }
}

// MS-ADPCM: an encoder of random valid blocks and a decoder written from the format's formula.
constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Weights of the last and the last but one sample, in 1/256: {512, -256} predicts 2 x s1 - s2, a
// straight line on. The record builder writes this same table that the reference decoder uses.
constexpr int kCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// samples: per block; 0 for as many as a block holds.
std::vector<std::uint8_t> AdpcmFormat(unsigned channels, unsigned rate, unsigned block, unsigned samples = 0) {
  std::vector<std::uint8_t> f;
  // A channel's 7 header bytes hold predictor, delta and two samples, and each byte after the
  // headers holds two codes. A 256-byte block has 249 x 2 + 2 = 500 samples in mono and 242 x 2 /
  // 2 + 2 = 244 per channel in stereo.
  if (samples == 0) samples = (block - 7 * channels) * 2 / channels + 2;
  Put16(f, 2);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * block / samples);
  Put16(f, block);
  Put16(f, 4);
  // Bytes that follow this field: 2 for the samples per block, 2 for the number of coefficient
  // pairs and 7 x 4 for the pairs.
  Put16(f, 32);
  Put16(f, samples);
  Put16(f, 7);
  for (const auto& c : kCoef) {
    // The mask keeps the 16-bit two's complement of a negative weight: -256 is stored as 0xFF00.
    Put16(f, static_cast<unsigned>(c[0]) & 0xFFFF);
    Put16(f, static_cast<unsigned>(c[1]) & 0xFFFF);
  }
  return f;
}

// A fixed seed makes the blocks repeatable. Header fields are grouped by kind, not by channel: the
// predictors first, then the deltas, then the two starting samples.
std::vector<std::uint8_t> RandomBlocks(unsigned channels, unsigned block, unsigned count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> b;
  for (unsigned k = 0; k < count; ++k) {
    // Keeps the predictor inside the seven-entry table; an index past it would make the block
    // invalid. The codes further down need no such limit, since any byte is two usable codes.
    for (unsigned c = 0; c < channels; ++c) b.push_back(static_cast<std::uint8_t>(rng() % 7));
    // Starts the delta between 16, the lowest value the decoder lets it fall to, and 2015.
    for (unsigned c = 0; c < channels; ++c) Put16(b, 16 + rng() % 2000);
    for (unsigned c = 0; c < 2 * channels; ++c) Put16(b, rng() & 0xFFFF);
    for (unsigned i = 7 * channels; i < block; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
  }
  return b;
}

std::vector<std::int16_t> ReferenceDecode(const std::vector<std::uint8_t>& in, unsigned channels, unsigned block,
                                          unsigned samples = 0) {
  std::vector<std::int16_t> out;
  if (samples == 0) samples = (block - 7 * channels) * 2 / channels + 2;
  auto s16 = [&](std::size_t at) { return static_cast<std::int16_t>(in[at] | (in[at + 1] << 8)); };
  // Decodes whole blocks only; a shorter rest is left out. State is loaded anew from the block's
  // header, so blocks do not depend on one another.
  for (std::size_t base = 0; base + block <= in.size(); base += block) {
    int pred[2], delta[2], s1[2], s2[2];
    for (unsigned c = 0; c < channels; ++c) {
      pred[c] = in[base + c];
      // With two channels the deltas are at bytes 2 and 4, the newer samples at 6 and 8, and the
      // older ones at 10 and 12.
      delta[c] = s16(base + channels + 2 * c);
      s1[c] = s16(base + 3 * channels + 2 * c);
      s2[c] = s16(base + 5 * channels + 2 * c);
    }
    // The header lists the newer sample first, but the older one has to be played first.
    for (unsigned c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s2[c]));
    for (unsigned c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s1[c]));
    for (unsigned n = 0; n < (samples - 2) * channels; ++n) {
      const std::uint8_t byte = in[base + 7 * channels + n / 2];
      // The high half comes first. In stereo it belongs to the first channel and the low half to
      // the second; in mono both are consecutive samples.
      const int code = n % 2 == 0 ? byte >> 4 : byte & 15;
      const unsigned c = n % channels;
      // Rounds down, as an arithmetic shift by 8 does: a sum of -1 gives -1, where integer
      // division would give 0. The code counts as signed, so 15 means -1.
      long long p = static_cast<long long>(std::floor((s1[c] * kCoef[pred[c]][0] + s2[c] * kCoef[pred[c]][1]) / 256.0)) +
                    static_cast<long long>(code >= 8 ? code - 16 : code) * delta[c];
      // The limit must come before the value enters the history, because the next prediction works
      // from the clipped sample.
      p = std::max(-32768LL, std::min(32767LL, p));
      s2[c] = s1[c];
      s1[c] = static_cast<int>(p);
      // Runs after the sample, which still used the old delta. The table is indexed by the
      // unsigned code. A delta of 16 with code 0 gives 16 x 230 / 256 = 14, raised to 16 again;
      // the upper limit keeps delta x 768 within 32 bits.
      delta[c] = static_cast<int>(std::min<long long>(0x7FFFFFFF / 768, std::max(16LL, 1LL * delta[c] * kAdapt[code] / 256)));
      out.push_back(static_cast<std::int16_t>(p));
    }
  }
  return out;
}

TEST(SoundReaders, MsAdpcmEqualsTheFormulaAcrossBlockSizes) {
  for (unsigned channels : {1u, 2u})
    for (unsigned block : {256u, 512u, 1024u, 2048u}) {
      MemoryFile file;
      const auto blocks = RandomBlocks(channels, block, 40, channels * 10000 + block);
      file.bytes = Wave(AdpcmFormat(channels, 22050, block), blocks);
      ASSERT_EQ(file.Open(), 0) << channels << " " << block;
      const auto decoded = ReadAll(file.holder);
      const auto expected = ReferenceDecode(blocks, channels, block);
      ASSERT_EQ(decoded.size(), expected.size() * 2);
      ASSERT_EQ(std::memcmp(decoded.data(), expected.data(), decoded.size()), 0) << channels << " " << block;
      // The reported length is four times the compressed size, not the exact decoded one: 40 mono
      // blocks of 256 bytes report 40960 but decode to 40000 bytes.
      EXPECT_EQ(file.holder.GetLength(), blocks.size() * 4);
      // Seeking lands exactly where a straight read is.
      const std::uint64_t at = 3 * (expected.size() * 2 / 40) + 1000 * channels;
      // The target is 500 frames past the third block. For mono blocks of 512 bytes, 2024 decoded,
      // that is byte 7072, inside the fourth block; decoding can only start at that block's
      // header, so the samples before the target have to be dropped.
      file.holder.Seek(at);
      std::vector<std::uint8_t> tail(4000);
      std::uint32_t got = 0;
      file.holder.Read(tail.data(), 4000, &got);
      ASSERT_EQ(got, 4000u);
      EXPECT_EQ(std::memcmp(tail.data(), decoded.data() + at, 4000), 0);
    }
}

TEST(SoundReaders, MsAdpcmMonoBlockWithAnOddCodeCountStaysInsideTheBlock) {
  // 2 + 2 x 249 - 1 samples: the block's last byte holds one code, its low half unused. Each block
  // sits in an allocation of its own size, so a read past it is a sanitizer report.
  constexpr unsigned kBlock = 256, kSamples = (kBlock - 7) * 2 + 1;
  const auto record = AdpcmFormat(1, 22050, kBlock, kSamples);
  MsAdpcmFormat format;
  ASSERT_EQ(ReadMsAdpcmFormat(record.data(), static_cast<std::uint32_t>(record.size()), &format), 1);
  const WaveFormat native{1, 1, 22050, 44100, 2, 16, 0};
  const auto blocks = RandomBlocks(1, kBlock, 3, 77);
  const auto expected = ReferenceDecode(blocks, 1, kBlock, kSamples);
  ASSERT_EQ(expected.size(), 3u * kSamples);
  for (unsigned k = 0; k < 3; ++k) {
    auto one = std::make_unique<std::uint8_t[]>(kBlock);
    std::memcpy(one.get(), blocks.data() + k * kBlock, kBlock);
    std::vector<std::uint8_t> out(kSamples * 2);
    // One block gives 499 samples, 998 bytes, which is also all the room that out has.
    ASSERT_EQ(DecodeMsAdpcm(format, one.get(), native, out.data(), kBlock, kSamples * 2), kSamples * 2);
    // The offset counts 16-bit samples, while the length is in bytes.
    EXPECT_EQ(std::memcmp(out.data(), expected.data() + k * kSamples, out.size()), 0) << k;
  }
  // Through the reader, the data chunk ending the file.
  MemoryFile file;
  file.bytes = Wave(record, blocks);
  ASSERT_EQ(file.Open(), 0);
  const auto decoded = ReadAll(file.holder);
  ASSERT_EQ(decoded.size(), expected.size() * 2);
  EXPECT_EQ(std::memcmp(decoded.data(), expected.data(), decoded.size()), 0);
}

TEST(SoundReaders, MsAdpcmFromSoxMatchesSoxDecoding) {
  Opened adpcm("files/adpcm-mono.wav"), pcm("files/adpcm-mono-sox.wav");
  ASSERT_EQ(adpcm.result, 0);
  ASSERT_EQ(pcm.result, 0);
  const auto ours = ReadAll(adpcm.holder), theirs = ReadAll(pcm.holder);
  // ADPCM comes in whole blocks, so our output may run past the end of sox's. Only the part sox
  // wrote is compared.
  ASSERT_GE(ours.size(), theirs.size());
  EXPECT_EQ(std::memcmp(ours.data(), theirs.data(), theirs.size()), 0);
}

TEST(SoundReaders, MsAdpcmRecordsThatAreRefused) {
  auto fmt = AdpcmFormat(1, 22050, 512);
  struct Change { std::size_t at; std::uint16_t value; };
  // Offsets in the record: 12 is the block size, 16 the size of the extra part, 18 the samples per
  // block and 20 the number of coefficient pairs. A 6-byte block cannot hold a 7-byte header, 512
  // bytes hold 1012 samples and not 2000, and a record with 7 pairs cannot have 300.
  for (const Change c : {Change{12, 6}, Change{12, 20000}, Change{18, 1}, Change{18, 2000}, Change{20, 300}, Change{16, 2}}) {
    auto bad = fmt;
    bad[c.at] = c.value & 0xFF;
    bad[c.at + 1] = c.value >> 8;
    MemoryFile file;
    file.bytes = Wave(bad, RandomBlocks(1, 512, 2, 1));
    EXPECT_EQ(file.Open(), 7) << c.at << "=" << c.value;
  }
  // A predictor outside the table ends the sound there.
  auto blocks = RandomBlocks(1, 512, 4, 2);
  // Byte 512 is the second block's predictor. Opening still works because the format record is
  // good, but the read then delivers nothing, not even the valid first block.
  blocks[512] = 9;
  MemoryFile file;
  file.bytes = Wave(fmt, blocks);
  ASSERT_EQ(file.Open(), 0);
  EXPECT_EQ(ReadAll(file.holder).size(), 0u);
}

TEST(SoundReaders, PcmKernelsAndTheirTables) {
  auto format = [](unsigned ch, unsigned rate, unsigned bits) {
    WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<std::uint16_t>(ch);
    f.samplesPerSecond = rate;
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    f.blockAlign = static_cast<std::uint16_t>(ch * bits / 8);
    f.averageBytesPerSecond = rate * f.blockAlign;
    return f;
  };
  // -1 means that no conversion is needed. In the other cases the index starts from 0 for equal
  // rates, from 12 when the output rate is higher and from 24 when it is lower.
  EXPECT_EQ(SelectPcmKernelIndex(format(1, 8000, 8), format(1, 8000, 8)), -1);
  EXPECT_EQ(SelectPcmKernelIndex(format(1, 8000, 8), format(2, 8000, 8)), 0);
  EXPECT_EQ(SelectPcmKernelIndex(format(2, 8000, 8), format(1, 8000, 16)), 4);
  EXPECT_EQ(SelectPcmKernelIndex(format(2, 8000, 16), format(2, 8000, 8)), 11);
  EXPECT_EQ(SelectPcmKernelIndex(format(1, 8000, 16), format(2, 16000, 16)), 12 + 6);
  EXPECT_EQ(SelectPcmKernelIndex(format(2, 44100, 16), format(2, 22050, 16)), 24 + 3);
  const std::uint8_t eight[2] = {0x80, 200};
  std::uint8_t out[16] = {};
  SelectPcmKernel(format(1, 8000, 8), format(2, 8000, 8))(eight, out, 2, 1, 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0x80, 0x80, 200, 200}));
  const std::int16_t pair[2] = {-1, 1};
  std::int16_t mono = 7;
  SelectPcmKernel(format(2, 8000, 16), format(1, 8000, 16))(pair, &mono, 1, 1, 1);
  // The result must be 0 for -1 and 1; mono starts at 7 so that a kernel that writes nothing is
  // noticed.
  EXPECT_EQ(mono, 0);
  const std::int16_t frames[3] = {10, 20, 30};
  std::int16_t twice[6] = {};
  // Three input frames at a ratio of 1 to 2. Frames are repeated, with no values in between.
  SelectPcmKernel(format(1, 22050, 16), format(1, 44100, 16))(frames, twice, 3, 1, 2);
  EXPECT_EQ(std::vector<int>(twice, twice + 6), (std::vector<int>{10, 10, 20, 20, 30, 30}));

  // Conversion through a source never writes more than asked: 44.1 kHz to 32 kHz reads in rounds.
  std::vector<std::uint8_t> data(44100 * 4 * 3);
  MemoryFile file;
  file.bytes = Wave(PcmFormat(2, 44100, 16), data);
  ASSERT_EQ(file.Open(), 0);
  file.holder.SetOutputFormat(format(2, 32000, 16));
  // Three seconds are 384000 bytes at 32 kHz, enough to fill the request. The 64 extra bytes are a
  // guard: the source is silence, so a write past the end would replace 0xEE.
  std::vector<std::uint8_t> buffer(300000 + 64, 0xEE);
  std::uint32_t got = 0;
  file.holder.Read(buffer.data(), 300000, &got);
  EXPECT_EQ(got, 300000u);
  for (std::size_t i = 300000; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE);
}

TEST(SoundReaders, WaveWriterImage) {
  MemoryFile file;
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  file.bytes = Wave(PcmFormat(1, 11025, 8), data);
  ASSERT_EQ(file.Open(), 0);
  // A 44-byte header and 1000 bytes of samples. The RIFF size checked below is 8 less, 1036.
  EXPECT_EQ(GetWaveFileSize(file.holder), 1044u);
  CMemoryOutputStream out;
  file.holder.Rewind();
  ASSERT_EQ(WriteWaveFile(&out, file.holder), 1);
  ASSERT_EQ(out.Size(), 1044u);
  const auto* bytes = out.Data();
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 1036);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes + 44, bytes + 1044), data);
}

}  // namespace
