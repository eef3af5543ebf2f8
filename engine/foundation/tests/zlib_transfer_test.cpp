#include "engine/foundation/zlib_transfer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "engine/foundation/tests/scratch_files.h"

namespace {

// An output stream without room in place, so that inflating goes through the transfer's own
// output buffer; it records the size of every write.
class RecordingOutput : public COutputStream {
 public:
  ResultCode Write(const void* buffer, std::uint32_t n) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    data.insert(data.end(), bytes, bytes + n);
    writes.push_back(n);
    return RESULT_OK;
  }
  ResultCode Flush() override { return RESULT_OK; }
  std::uint32_t Size() override { return static_cast<std::uint32_t>(data.size()); }
  std::uint32_t Tell() override { return Size(); }
  std::uint32_t Seek(std::int32_t, int) override { return Size(); }

  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> writes;
};

// Text-like bytes with some noise: they pack well but not trivially.
std::vector<std::uint8_t> SampleData(std::size_t n) {
  static const char* const words[] = {"sprite ", "surface ", "bank ", "module ", "frame ", "palette "};
  std::vector<std::uint8_t> data;
  std::uint32_t seed = 99;
  while (data.size() < n) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 27) == 0) {
      data.push_back(static_cast<std::uint8_t>(seed >> 16));
      continue;
    }
    for (const char* w = words[(seed >> 16) % 6]; *w != '\0' && data.size() < n; ++w) data.push_back(*w);
  }
  return data;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(data.size());
  std::vector<std::uint8_t> packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, data.data(), data.size(), level), Z_OK);
  packed.resize(size);
  return packed;
}

ResultCode Inflate(const std::vector<std::uint8_t>& packed, COutputStream& out, std::uint32_t n = ZLIB_WHOLE_SOURCE) {
  CMemoryInputStream in;
  in.SetMemory(packed.data(), static_cast<std::uint32_t>(packed.size()));
  return InflateStream(&out, &in, n);
}

TEST(ZlibTransfer, DeflatedDataInflatesBackThroughEitherKindOfOutput) {
  const std::vector<std::uint8_t> data = SampleData(300000);
  CMemoryInputStream in;
  in.SetMemory(data.data(), static_cast<std::uint32_t>(data.size()));
  CMemoryOutputStream packed;
  ASSERT_EQ(DeflateStream(&packed, &in, ZLIB_WHOLE_SOURCE, 6), RESULT_OK);
  ASSERT_GT(packed.Size(), 0u);
  EXPECT_LT(packed.Size(), data.size() / 2);
  const std::vector<std::uint8_t> bytes(packed.Data(), packed.Data() + packed.Size());

  // zlib itself agrees with what was written.
  std::vector<std::uint8_t> check(data.size());
  uLongf size = check.size();
  ASSERT_EQ(uncompress(check.data(), &size, bytes.data(), bytes.size()), Z_OK);
  EXPECT_EQ(check, data);

  RecordingOutput recorded;
  ASSERT_EQ(Inflate(bytes, recorded), RESULT_OK);
  EXPECT_EQ(recorded.data, data);
  for (std::uint32_t n : recorded.writes) EXPECT_LE(n, CZlibTransfer::kDefaultBufferSize);

  std::vector<std::uint8_t> block(data.size());
  CMemoryOutputStream fixed;
  fixed.SetBuffer(block.data(), static_cast<std::uint32_t>(block.size()));
  ASSERT_EQ(Inflate(bytes, fixed), RESULT_OK);
  EXPECT_EQ(block, data);

  CMemoryOutputStream growing;
  ASSERT_EQ(Inflate(bytes, growing), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(growing.Data(), growing.Data() + growing.Size()), data);
}

TEST(ZlibTransfer, LevelsAreHeldToTheRangeZlibKnows) {
  const std::vector<std::uint8_t> data = SampleData(50000);
  struct Case {
    int given, used;
  };
  ASSERT_NE(Compress(data, 9), Compress(data, 6));
  ASSERT_NE(Compress(data, 1), Compress(data, 6));
  const Case cases[] = {{12, 9}, {-5, 0}, {-1, Z_DEFAULT_COMPRESSION}, {1, 1}};
  for (const Case& c : cases) {
    CMemoryInputStream in;
    in.SetMemory(data.data(), static_cast<std::uint32_t>(data.size()));
    RecordingOutput out;
    ASSERT_EQ(DeflateStream(&out, &in, ZLIB_WHOLE_SOURCE, c.given), RESULT_OK);
    if (c.used == 0) {
      // Stored blocks: framed by the pieces fed in, so compare what they hold.
      EXPECT_GT(out.data.size(), data.size());
      std::vector<std::uint8_t> back(data.size());
      uLongf size = back.size();
      ASSERT_EQ(uncompress(back.data(), &size, out.data.data(), out.data.size()), Z_OK);
      EXPECT_EQ(back, data);
    } else {
      EXPECT_EQ(out.data, Compress(data, c.used)) << "level " << c.given;
    }
  }
}

TEST(ZlibTransfer, EmptyInputs) {
  RecordingOutput out;
  const std::vector<std::uint8_t> packed = Compress(SampleData(100));
  EXPECT_EQ(Inflate(packed, out, 0), RESULT_OK);
  EXPECT_TRUE(out.data.empty());

  // Deflating nothing still makes a whole zlib stream, which inflates to nothing.
  CMemoryInputStream empty;
  empty.SetMemory(nullptr, 0);
  RecordingOutput closing;
  ASSERT_EQ(DeflateStream(&closing, &empty, 0, 6), RESULT_OK);
  EXPECT_EQ(closing.data, Compress({}));
  RecordingOutput nothing;
  EXPECT_EQ(Inflate(closing.data, nothing), RESULT_OK);
  EXPECT_TRUE(nothing.data.empty());
}

TEST(ZlibTransfer, RejectedDataIsADataErrorAndKeepsWhatCameBefore) {
  const std::vector<std::uint8_t> data = SampleData(200000);
  std::vector<std::uint8_t> packed = Compress(data);

  std::vector<std::uint8_t> bad_header = packed;
  bad_header[0] ^= 0xFF;
  RecordingOutput out;
  EXPECT_EQ(Inflate(bad_header, out), RESULT_DATA_ERROR);
  EXPECT_TRUE(out.data.empty());

  // Damage after three quarters: at least the first half of the data was written before zlib
  // noticed (what it made of the damaged bytes themselves may be wrong).
  std::vector<std::uint8_t> bad_middle = packed;
  for (std::size_t i = packed.size() * 3 / 4; i < packed.size() * 3 / 4 + 64; ++i) bad_middle[i] = 0xFF;
  RecordingOutput partial;
  EXPECT_EQ(Inflate(bad_middle, partial), RESULT_DATA_ERROR);
  ASSERT_GE(partial.data.size(), data.size() / 2);
  ASSERT_LT(partial.data.size(), data.size());
  EXPECT_EQ(std::vector<std::uint8_t>(partial.data.begin(), partial.data.begin() + data.size() / 2),
            std::vector<std::uint8_t>(data.begin(), data.begin() + data.size() / 2));

  std::vector<std::uint8_t> bad_checksum = packed;
  bad_checksum.back() ^= 0x01;
  RecordingOutput checked;
  EXPECT_EQ(Inflate(bad_checksum, checked), RESULT_DATA_ERROR);
}

TEST(ZlibTransfer, AStreamCutShortIsADataError) {
  const std::vector<std::uint8_t> data = SampleData(100000);
  const std::vector<std::uint8_t> packed = Compress(data);
  // Cut inside the data, at a piece boundary, and just before the checksum's last byte.
  for (std::size_t keep : {packed.size() / 3, std::size_t{CZlibTransfer::kDefaultBufferSize}, packed.size() - 1}) {
    std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + keep);
    RecordingOutput out;
    EXPECT_EQ(Inflate(cut, out), RESULT_DATA_ERROR) << "kept " << keep;
  }
  // More packed bytes asked for than the source has: the source's end of data.
  RecordingOutput out;
  EXPECT_EQ(Inflate(packed, out, static_cast<std::uint32_t>(packed.size() + 10)), RESULT_END_OF_DATA);
  // Bytes after the end of the zlib stream are read and ignored.
  std::vector<std::uint8_t> trailing = packed;
  trailing.insert(trailing.end(), 100, 0xAB);
  RecordingOutput whole;
  EXPECT_EQ(Inflate(trailing, whole), RESULT_OK);
  EXPECT_EQ(whole.data, data);
}

// A zlib stream whose first 8192 packed bytes unpack to exactly a multiple of 8192 bytes and
// leave nothing pending: compressed data up to a full flush, then a stored block whose bytes fill
// the rest of the first piece and go on after it.
// Packs data at level 9 up to a full flush: byte-aligned, everything so far unpackable, no end.
std::vector<std::uint8_t> PackWithFullFlush(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<std::uint8_t> packed(compressBound(data.size()) + 64);
  z.next_in = const_cast<std::uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  packed.resize(packed.size() - z.avail_out);
  deflateEnd(&z);
  return packed;
}

// A zlib stream whose first 8192 packed bytes unpack to exactly 2 x 8192 bytes and leave nothing
// pending: packed data up to a full flush, then a stored block whose bytes fill the rest of the
// first piece and go on after it.
std::vector<std::uint8_t> StreamFillingTheFirstPiece(std::vector<std::uint8_t>& unpacked) {
  const std::size_t piece = CZlibTransfer::kDefaultBufferSize;
  // The head of h bytes packs to p(h) bytes; the piece then holds piece - p - 5 stored bytes, and
  // h + piece - p - 5 must be 2 x piece: look for h = piece + p(h) + 5.
  std::size_t head_size = piece * 3 / 2;
  std::vector<std::uint8_t> packed;
  for (int tries = 0; tries < 200; ++tries) {
    packed = PackWithFullFlush(SampleData(head_size));
    const std::size_t wanted = piece + packed.size() + 5;
    if (wanted == head_size) break;
    head_size = tries < 100 ? wanted : head_size + 1;
    packed.clear();
  }
  if (packed.empty() || packed.size() + 5 >= piece) {
    ADD_FAILURE() << "no such stream found";
    return {};
  }
  const std::vector<std::uint8_t> head = SampleData(head_size);
  const std::size_t stored_in_piece = piece - packed.size() - 5;
  const auto stored_length = static_cast<std::uint16_t>(stored_in_piece + 300);
  const std::vector<std::uint8_t> stored = PatternBytes(stored_length, 7);
  packed.push_back(0x01);  // final block, stored
  packed.push_back(static_cast<std::uint8_t>(stored_length));
  packed.push_back(static_cast<std::uint8_t>(stored_length >> 8));
  packed.push_back(static_cast<std::uint8_t>(~stored_length));
  packed.push_back(static_cast<std::uint8_t>(~stored_length >> 8));
  packed.insert(packed.end(), stored.begin(), stored.end());
  unpacked = head;
  unpacked.insert(unpacked.end(), stored.begin(), stored.end());
  const uLong check = adler32(adler32(0, nullptr, 0), unpacked.data(), static_cast<uInt>(unpacked.size()));
  for (int shift = 24; shift >= 0; shift -= 8) packed.push_back(static_cast<std::uint8_t>(check >> shift));
  return packed;
}

TEST(ZlibTransfer, OutputThatExactlyFillsTheBufferWhenTheInputRunsOutGoesOn) {
  std::vector<std::uint8_t> unpacked;
  const std::vector<std::uint8_t> packed = StreamFillingTheFirstPiece(unpacked);
  ASSERT_FALSE(packed.empty());
  ASSERT_GT(packed.size(), CZlibTransfer::kDefaultBufferSize);
  RecordingOutput out;
  ASSERT_EQ(Inflate(packed, out), RESULT_OK);
  EXPECT_EQ(out.data, unpacked);
}

TEST(ZlibTransfer, OutputThatExactlyFillsTheBufferAtTheStreamsEndSucceeds) {
  for (std::size_t size : {std::size_t{8192}, std::size_t{16384}}) {
    const std::vector<std::uint8_t> data = SampleData(size);
    RecordingOutput out;
    ASSERT_EQ(Inflate(Compress(data), out), RESULT_OK) << size;
    EXPECT_EQ(out.data, data);
    // Stored data makes the last piece of input end with the output.
    RecordingOutput stored;
    ASSERT_EQ(Inflate(Compress(data, 0), stored), RESULT_OK) << size;
    EXPECT_EQ(stored.data, data);
  }
}

TEST(ZlibTransfer, InflatingAFileIntoACallersBlock) {
  win::paths::ScratchFolder scratch;
  ASSERT_TRUE(scratch.IsReady());
  const std::vector<std::uint8_t> data = SampleData(70000);
  const std::vector<std::uint8_t> packed = Compress(data);
  std::vector<std::uint8_t> file_bytes = PatternBytes(50);
  file_bytes.insert(file_bytes.end(), packed.begin(), packed.end());
  file_bytes.insert(file_bytes.end(), {1, 2, 3, 4});
  ASSERT_TRUE(WriteWholeFile(scratch.PathOf("packed.bin"), file_bytes));
  FileHandle file = OpenFileHandle(scratch.PathOf("packed.bin").c_str(), FILE_OPEN_READ);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  const auto n = static_cast<std::uint32_t>(packed.size());

  std::vector<std::uint8_t> block(data.size());
  SeekFileFromStart(file, 50);
  ASSERT_EQ(InflateFileToMemory(block.data(), static_cast<std::uint32_t>(block.size()), file, n), RESULT_OK);
  EXPECT_EQ(block, data);
  EXPECT_EQ(GetFilePosition(file), 50 + n);  // right after the packed bytes

  std::vector<std::uint8_t> short_block(data.size() - 1);
  SeekFileFromStart(file, 50);
  EXPECT_EQ(InflateFileToMemory(short_block.data(), static_cast<std::uint32_t>(short_block.size()), file, n),
            RESULT_BUFFER_FULL);
  EXPECT_EQ(short_block, std::vector<std::uint8_t>(data.begin(), data.end() - 1));

  SeekFileFromStart(file, 50);
  EXPECT_EQ(InflateFileToMemory(block.data(), static_cast<std::uint32_t>(block.size()), file, n - 20),
            RESULT_DATA_ERROR);
  CloseFileHandle(file);
}

TEST(ZlibTransfer, TheTransferCanBeDrivenStepByStep) {
  const std::vector<std::uint8_t> data = SampleData(40000);
  const std::vector<std::uint8_t> packed = Compress(data);
  CMemoryInputStream in;
  in.SetMemory(packed.data(), static_cast<std::uint32_t>(packed.size()));
  RecordingOutput out;
  CZlibTransfer transfer;
  ASSERT_EQ(transfer.BeginInflate(&out, &in, 1000), RESULT_OK);
  const auto half = static_cast<std::uint32_t>(packed.size() / 2);
  ASSERT_EQ(transfer.InflateBytes(half), RESULT_OK);
  ASSERT_EQ(transfer.InflateBytes(static_cast<std::uint32_t>(packed.size()) - half), RESULT_OK);
  EXPECT_EQ(transfer.EndInflate(), RESULT_OK);
  EXPECT_EQ(out.data, data);
  for (std::uint32_t n : out.writes) EXPECT_LE(n, 1000u);

  // Ended before the data did: the end says so.
  in.SetMemory(packed.data(), static_cast<std::uint32_t>(packed.size()));
  ASSERT_EQ(transfer.BeginInflate(&out, &in, 0), RESULT_OK);
  ASSERT_EQ(transfer.InflateBytes(half), RESULT_OK);
  EXPECT_EQ(transfer.EndInflate(), RESULT_DATA_ERROR);
  EXPECT_EQ(transfer.InflateBytes(10), RESULT_DATA_ERROR);  // no longer inflating
}

}  // namespace
