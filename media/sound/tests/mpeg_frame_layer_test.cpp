// The frame layer: the probe, ID3v2 tags, length estimates, unit sizes, look-ahead counts, the
// byte reader and the MPEG source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "media/sound/mpeg_huffman_codes.h"
#include "media/sound/mpeg_source.h"
#include "media/sound/mpeg_tables.h"
#include "media/sound/tests/mpeg_test_support.h"

namespace {

using mpeg_test::Decoding;
using mpeg_test::WriteSilentLayer3;

// Checks the MPEG frame layer on streams built in memory, mostly silent Layer III frames whose
// header bytes the tests choose. The expected numbers follow from those bytes: frame length,
// samples per frame, rate and channels. The probe tests ask only whether a block of bytes is
// accepted, while the stream tests open a decoder through a reader, or a cMpegSource over a
// stream, and compare unit counts, sizes and positions. The table tests need no stream and hold
// the shared lookup tables against known values and the lists of code words.
int Probe(const std::vector<std::uint8_t>& bytes) {
  CMemoryInputStream stream;
  stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return IsMpegAudioStream(&stream);
}

// The three bytes of a case follow the 0xFF that begins a frame. In 0xFB the bits after the sync
// are 11 for MPEG-1, 01 for Layer III and 1 for no CRC, so changing that one byte selects another
// version or layer. In 0x9C the high half is bitrate index 9 and the next two bits are the
// reserved rate index 3.
TEST(MpegProbe, HeaderTable) {
  struct Case {
    const char* what;
    std::uint8_t b1, b2, b3;
    int accepted;
  } cases[] = {
      {"MPEG-1 Layer III", 0xFB, 0x90, 0x00, 1},
      {"MPEG-1 Layer III with CRC", 0xFA, 0x90, 0x00, 1},
      {"MPEG-1 Layer III mono", 0xFB, 0x90, 0xC0, 1},
      {"MPEG-2 Layer III", 0xF3, 0x80, 0x00, 1},
      {"MPEG 2.5 Layer III", 0xE3, 0x80, 0x00, 1},
      {"reserved version", 0xEB, 0x90, 0x00, 0},
      {"layer bits 00", 0xF9, 0x90, 0x00, 0},
      {"MPEG 2.5 Layer II", 0xE5, 0x80, 0x00, 0},
      {"MPEG 2.5 Layer I", 0xE7, 0x80, 0x00, 0},
      {"rate index 3", 0xFB, 0x9C, 0x00, 0},
      {"free format", 0xFB, 0x00, 0x00, 0},
      {"bitrate index 15", 0xFB, 0xF0, 0x00, 0},
  };
  for (const Case& c : cases) {
    // Six frames are written so that a rejected case fails because of its own header and not for
    // lack of data behind it.
    std::vector<std::uint8_t> bytes = WriteSilentLayer3(6);
    // The first header only; the frames behind it stay those of a 128 kbit/s stream.
    bytes[1] = c.b1;
    bytes[2] = c.b2;
    bytes[3] = c.b3;
    // A header of another layout than the rest is followed by a non-matching second header; give the
    // accepted ones a matching stream.
    if (c.accepted != 0) bytes = WriteSilentLayer3(6, c.b1, c.b2, c.b3);
    EXPECT_EQ(Probe(bytes), c.accepted) << c.what;
  }
}

TEST(MpegProbe, SearchAndSecondHeader) {
  // No 0xFF before the end.
  EXPECT_EQ(Probe(std::vector<std::uint8_t>(5000, 0x12)), 0);
  // An empty block has to give a plain refusal too, as there is no byte to start the search from.
  EXPECT_EQ(Probe({}), 0);
  // A 0xFF that begins a plausible header, with no frame behind it.
  std::vector<std::uint8_t> lookalike(3000, 0x00);
  // FF FB 90 00 is a complete MPEG-1 Layer III header with a frame length of 417 bytes, so its
  // successor would start at 517, where the block holds zeros.
  lookalike[100] = 0xFF;
  lookalike[101] = 0xFB;
  lookalike[102] = 0x90;
  EXPECT_EQ(Probe(lookalike), 0);
  // The second header of another layer or rate ends the check.
  std::vector<std::uint8_t> changed = WriteSilentLayer3(4);
  // A frame at 128 kbit/s and 44.1 kHz takes 144 * 128000 / 44100 = 417.96 bytes, cut to 417 when
  // the padding bit is clear.
  const std::size_t second = 417;
  // If the frame length ever changed, the next write would hit the inside of a frame and test
  // nothing, so the test stops here.
  ASSERT_EQ(changed[second], 0xFF);
  changed[second + 1] = 0xFD;  // Layer II
  EXPECT_EQ(Probe(changed), 0);
  // One frame alone is accepted; so is junk in front of the first frame.
  EXPECT_EQ(Probe(WriteSilentLayer3(1)), 1);
  // The filler holds no 0xFF, so the search has to pass 777 bytes before it meets a possible sync.
  std::vector<std::uint8_t> junk(777, 0x55);
  const std::vector<std::uint8_t> frames = WriteSilentLayer3(5);
  junk.insert(junk.end(), frames.begin(), frames.end());
  EXPECT_EQ(Probe(junk), 1);
}

// The tag body holds 0xFF bytes followed by 0xF3, which look like a sync, so the decoder has to
// step over the tag by its stored size.
TEST(MpegStream, Id3TagIsSkippedEverywhere) {
  const std::vector<std::uint8_t> plain = WriteSilentLayer3(40);
  for (bool footer : {false, true}) {
    const std::vector<std::uint8_t> tagged = mpeg_test::WithTag(plain, 1000, footer);
    Decoding d(tagged);
    ASSERT_EQ(d.result, 0);
    // A tag is 10 bytes of header and 1000 of body, and the footer adds 10 that the stored size
    // leaves out.
    EXPECT_EQ(d.decoder->FirstFrameOffset(), footer ? 1020u : 1010u);
    // The estimate counts the bytes from the first frame: the same as without the tag.
    Decoding untagged(plain);
    EXPECT_EQ(d.decoder->TotalUnits(), untagged.decoder->TotalUnits());
    // A rewind (as every loop pass makes) starts at the first frame again.
    const std::vector<std::uint8_t> first = d.ReadAll();
    d.decoder->Seek(0);
    // The first pass ran to the end of the data, so this also shows that the seek makes the
    // decoder readable again.
    EXPECT_EQ(d.ReadAll(), first);
  }
}

TEST(MpegStream, LengthEstimateOfAMillionBytes) {
  std::vector<std::uint8_t> bytes = WriteSilentLayer3(2400);
  // At 417 bytes a frame, 2400 frames make 1,000,800 bytes, so the resize cuts the end off and
  // adds no zeros.
  bytes.resize(1000000);
  CMemoryInputStream stream;
  stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  cMpegSource source;
  ASSERT_EQ(source.Open(&stream), 0);
  // The estimate uses the exact average frame length: 1000000 / 417.96 is about 2392.6, counted as
  // 2393. Dividing by the 417 bytes of an unpadded frame would give more than 2398.
  EXPECT_EQ(source.Decoder().TotalUnits(), 2393u);
  // 2393 units of 4608 bytes, which is 1152 samples of two 16-bit channels.
  EXPECT_EQ(source.GetLength(), 11026944u);
  const WaveFormat& format = *source.GetNativeFormat();
  // The length in milliseconds, at 176,400 bytes a second. The product is 11,026,944,000, which
  // does not fit in 32 bits, so the arithmetic has to be wider.
  EXPECT_EQ(source.GetLength() * 1000 / format.averageBytesPerSecond, 62511u);
}

// A unit is 1152 samples per channel before down-sampling. An MPEG-1 Layer III frame fills it
// alone, while MPEG-2 and 2.5 frames hold 576 samples and two are needed. Each down-sampling step
// halves the samples and the rate: step 2 leaves 288 samples, or 576 bytes in 16-bit mono.
TEST(MpegStream, UnitSizesAndRates) {
  struct Case {
    const char* what;
    std::uint8_t b1, b2, b3;
    bool sixteen;
    int down;
    int rate;
    std::uint32_t unit_bytes;
    int frames_per_unit;
  } cases[] = {
      {"mono MPEG-1", 0xFB, 0x90, 0xC0, true, 0, 44100, 2304, 1},
      {"stereo MPEG-1", 0xFB, 0x90, 0x00, true, 0, 44100, 4608, 1},
      {"MPEG-2 at 22,050 Hz", 0xF3, 0x80, 0x00, true, 0, 22050, 4608, 2},
      {"MPEG 2.5 at 11,025 Hz", 0xE3, 0x80, 0x00, true, 0, 11025, 4608, 2},
      {"down-sampling 1", 0xFB, 0x90, 0x00, true, 1, 22050, 576 * 4, 1},
      {"down-sampling 2", 0xFB, 0x90, 0xC0, true, 2, 11025, 288 * 2, 1},
      {"float output", 0xFB, 0x90, 0x00, false, 0, 44100, 9216, 1},
  };
  for (const Case& c : cases) {
    // An even number, so that streams with two frames per unit end on a full unit: 12 frames give
    // 12 + 1 or 6 + 1 units.
    const int frames = 12;
    Decoding d(WriteSilentLayer3(frames, c.b1, c.b2, c.b3), c.sixteen, c.down);
    ASSERT_EQ(d.result, 0) << c.what;
    EXPECT_EQ(d.rate, c.rate) << c.what;
    EXPECT_EQ(d.decoder->BytesPerUnit(), c.unit_bytes) << c.what;
    // Every frame's unit, then the unit after the last frame.
    const std::size_t units = frames / c.frames_per_unit + 1;
    // ReadAll asks for 5000 bytes at a time, which is no multiple of these unit sizes, so reads
    // also have to continue within a unit.
    EXPECT_EQ(d.ReadAll().size(), units * c.unit_bytes) << c.what;
  }
}

// A Layer III frame may keep part of its data in earlier frames, so the smaller the frames, the
// more of them are needed before one can be decoded. The divisions drop the remainder: 510 / 58 is
// 8, which gives 11.
TEST(MpegStream, LookAheadCounts) {
  struct Case {
    std::uint8_t b1, b2;
    int look_ahead;
  } cases[] = {
      {0xFB, 0x90, 4},   // MPEG-1 128 kbit/s 44.1 kHz: 510 / (417 - 38) + 3
      {0xFB, 0x14, 11},  // MPEG-1 32 kbit/s 48 kHz: 510 / (96 - 38) + 3
      {0xF3, 0x80, 3},   // MPEG-2 64 kbit/s 22.05 kHz: 254 / (417 - 38) + 3
      {0xF3, 0x14, 28},  // MPEG-2 8 kbit/s 24 kHz: 254 / (48 - 38) + 3
      {0xE3, 0x18, 5},   // MPEG 2.5 8 kbit/s 8 kHz: 254 / (144 - 38) + 3
  };
  for (const Case& c : cases) {
    Decoding d(WriteSilentLayer3(10, c.b1, c.b2));
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.decoder->LookAheadUnits(), c.look_ahead) << int(c.b1) << " " << int(c.b2);
  }
}

TEST(MpegStream, AChangeOfRateOrLayerEndsTheStream) {
  for (std::uint8_t other_byte1 : {std::uint8_t{0xFB}, std::uint8_t{0xFD}}) {
    std::vector<std::uint8_t> bytes = WriteSilentLayer3(10);
    // The same layer at 48 kHz, or Layer II at 44.1 kHz.
    const std::vector<std::uint8_t> rest =
        other_byte1 == 0xFB ? WriteSilentLayer3(10, 0xFB, 0x94) : WriteSilentLayer3(10, 0xFD, 0x90);
    // The first ten frames stay intact, so opening succeeds and the change shows only while
    // reading.
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    Decoding d(bytes);
    ASSERT_EQ(d.result, 0);
    // Ten units for the ten matching frames and one for the tail; decoding the other frames as
    // well would give more.
    EXPECT_EQ(d.ReadAll().size(), 11u * 4608u) << int(other_byte1);
  }
}

// A reader that cannot seek: no length, no seeking, the minimum look-ahead.
class StreamOnlyReader : public cByteReader {
 public:
  // Only kReadable is set; the missing kSeekable is what the decoder can go by.
  explicit StreamOnlyReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) { m_flags = kReadable; }

 protected:
  std::int64_t RawRead(void* buffer, std::uint32_t n) override {
    // Reading is a peek followed by a step forward, so both return the same bytes at the same
    // position.
    const std::int64_t got = RawPeek(buffer, n);
    m_at += static_cast<std::size_t>(got);
    return got;
  }
  std::int64_t RawPeek(void* buffer, std::uint32_t n) override {
    const std::size_t left = m_bytes.size() - m_at;
    // Cut to what is left, so a request at the end copies nothing and returns 0.
    const std::size_t take = n < left ? n : left;
    std::memcpy(buffer, m_bytes.data() + m_at, take);
    return static_cast<std::int64_t>(take);
  }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_at = 0;
};

TEST(MpegStream, InputThatCannotSeek) {
  // With no seeking available, the tag can only be passed by reading through it.
  const std::vector<std::uint8_t> bytes = mpeg_test::WithTag(WriteSilentLayer3(10), 300, false);
  StreamOnlyReader reader(bytes);
  cMpegDecoder decoder;
  int rate = 0, stereo = 0;
  ASSERT_EQ(decoder.Init(&reader, &rate, &stereo, true, 0, 0), 0);
  EXPECT_EQ(decoder.TotalUnits(), 0u);
  EXPECT_EQ(decoder.Size(), 0u);
  // The same header gives 4 on a seekable stream in LookAheadCounts; here only the constant part
  // of 3 remains.
  EXPECT_EQ(decoder.LookAheadUnits(), 3);
  EXPECT_EQ(decoder.Flags() & cByteReader::kSeekable, 0u);
  EXPECT_EQ(decoder.Seek(0), -1);
}

TEST(MpegTables, WindowAndFactors) {
  const mpeg::Tables& t = mpeg::GetTables();
  float largest = 0;
  for (float w : t.synthesisWindow) largest = std::fabs(w) > largest ? std::fabs(w) : largest;
  // The peak of the standard's synthesis window is about 1.14499, and times 32768 that is 37519.
  // The table thus carries the 16-bit scale already, and float output comes out in the same units.
  EXPECT_EQ(std::lround(largest), 37519);
  EXPECT_FLOAT_EQ(t.dctFactors[0], static_cast<float>(0.5 / std::cos(3.14159265358979323846 / 4)));
  EXPECT_FLOAT_EQ(t.scalefactor[0], 2.0f);
  EXPECT_EQ(t.scalefactor[63], 0.0f);
  // In Layer III a global gain of 210 stands for a factor of one, and each step of 4 doubles it.
  EXPECT_FLOAT_EQ(t.globalGain[210], 1.0f);
}

// Every code word of every Huffman table decodes to its own value through the lookup tables.
TEST(MpegTables, HuffmanLookupTablesDecodeEveryCode) {
  const mpeg::Tables& t = mpeg::GetTables();
  // Follows one code through the linked tables. The length has to be from 1 to 32, as a shift by
  // 32 is undefined.
  auto decode = [](const mpeg::HuffmanDecodeTable& h, std::uint32_t code, int length, int* used) {
    // The code at the top of a 32-bit window.
    const std::uint32_t window = code << (32 - length);
    int consumed = 0, bits = h.rootBits;
    mpeg::HuffmanEntry e = h.entries[window >> (32 - bits)];
    // A length of 0 marks a link and not a code: value is then the start of the next table and
    // bits its index width.
    while (e.length == 0) {
      consumed += bits;
      bits = e.bits;
      // The bits already used are shifted out at the top, so the index comes from the bits right
      // after them.
      e = h.entries[e.value + ((window << consumed) >> (32 - bits))];
    }
    *used = consumed + e.length;
    return static_cast<int>(e.value);
  };
  for (int n = 0; n < mpeg::kPairTableCount; ++n) {
    const mpeg::HuffmanCodeTable& source = mpeg::kPairCodeTables[n];
    // A table number without codes must have no lookup entries either.
    if (source.words == nullptr) {
      EXPECT_EQ(t.pairs[n].entries, nullptr) << n;
      continue;
    }
    EXPECT_EQ(t.pairs[n].linbits, source.linbits) << n;
    for (int i = 0; i < source.size * source.size; ++i) {
      // A source word packs the code length in its top 8 bits and the code in the low 24.
      const int length = static_cast<int>(source.words[i] >> 24);
      int used = 0;
      const int value = decode(t.pairs[n], source.words[i] & 0xFFFFFF, length, &used);
      EXPECT_EQ(used, length) << "table " << n << " entry " << i;
      // The entry index counts row by row, while the decoded value has the row in its high four
      // bits: entry 3 of a table of size 2 is 0x11.
      EXPECT_EQ(value, (i / source.size) << 4 | (i % source.size)) << "table " << n << " entry " << i;
    }
  }
  for (int i = 0; i < 16; ++i) {
    int used = 0;
    EXPECT_EQ(decode(t.quads[0], mpeg::kQuadCodesA[i] & 0xFFFFFF, static_cast<int>(mpeg::kQuadCodesA[i] >> 24), &used), i);
    // The second table has fixed 4-bit codes that are the complement of the value: 5 is written as
    // 10.
    EXPECT_EQ(decode(t.quads[1], static_cast<std::uint32_t>(15 - i), 4, &used), i);
    EXPECT_EQ(used, 4);
  }
}

TEST(ByteReader, ControlCodesOfAStreamReader) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CMemoryInputStream stream;
  stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  cInputStreamReader reader;
  ASSERT_TRUE(reader.Open(&stream));
  std::uint8_t buffer[16];
  EXPECT_EQ(reader.Peek(buffer, 4), 4);
  // Peeking leaves the position alone, so the read below gets the same four bytes.
  EXPECT_EQ(reader.Control(BYTE_READER_POSITION, nullptr, 0), 0);
  EXPECT_EQ(reader.Read(buffer, 4), 4);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(reader.Control(BYTE_READER_POSITION, nullptr, 0), 4);
  EXPECT_EQ(reader.Control(BYTE_READER_SIZE, nullptr, 0), 10);
  EXPECT_EQ(reader.Control(BYTE_READER_BYTES_LEFT, nullptr, 0), 6);
  EXPECT_EQ(reader.Control(BYTE_READER_AT_END, nullptr, 0), 0);
  reader.SetFillByte(0xAA);
  EXPECT_EQ(reader.Read(buffer, 8), 8);  // 6 bytes and two of padding
  EXPECT_EQ(buffer[6], 0xAA);
  EXPECT_EQ(reader.Control(BYTE_READER_SHORT_READ, nullptr, 0), 1);
  // Taking the flag returns it and clears it, so the order of these three checks matters. The
  // end-of-data state below is separate and stays set.
  EXPECT_EQ(reader.Control(BYTE_READER_TAKE_SHORT_READ, nullptr, 0), 1);
  EXPECT_EQ(reader.Control(BYTE_READER_SHORT_READ, nullptr, 0), 0);
  EXPECT_EQ(reader.Control(BYTE_READER_END_OF_DATA, nullptr, 0), 1);
  EXPECT_EQ(reader.Seek(2), 2);
  EXPECT_EQ(reader.Write(buffer, 1), -1);
}

TEST(MpegSource, OpenFormatReadAndLength) {
  const std::vector<std::uint8_t> bytes = WriteSilentLayer3(30, 0xFB, 0x90, 0xC0);
  CMemoryInputStream stream;
  stream.SetMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  cMpegSource source;
  ASSERT_EQ(source.Open(&stream), 0);
  const WaveFormat& f = *source.GetNativeFormat();
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samplesPerSecond, 44100u);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.blockAlign, 2);
  EXPECT_EQ(f.averageBytesPerSecond, 88200u);
  source.SetOutputFormat(f);
  // Room for 10,000 bytes beyond the length, so that the buffer is not what stops the read.
  std::vector<std::uint8_t> all(source.GetLength() + 10000);
  std::uint32_t got = 0;
  EXPECT_EQ(source.Read(all.data(), static_cast<std::uint32_t>(all.size()), &got), RESULT_OK);
  // Never more than the estimate.
  EXPECT_EQ(got, source.GetLength());
  EXPECT_EQ(source.GetPosition(), source.GetLength());
  // Reading at the end is a success with zero bytes and no error.
  EXPECT_EQ(source.Read(all.data(), 100, &got), RESULT_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(source.Rewind(), 1);
  EXPECT_EQ(source.GetPosition(), 0u);
  // A target far behind the end is accepted and cut to the length.
  EXPECT_EQ(source.Seek(1u << 30), 1);
  EXPECT_EQ(source.GetPosition(), source.GetLength());
  source.Close();
  EXPECT_EQ(source.GetLength(), 0u);
  // Not MPEG audio.
  const std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  CMemoryInputStream other;
  other.SetMemory(wave.data(), static_cast<std::uint32_t>(wave.size()));
  // The same source object is opened again after Close, and the refusal has its own result code.
  EXPECT_EQ(source.Open(&other), 7);
}

}  // namespace
