/*
 * Runs two byte streams, one over a memory block and one over a file, through the same reads, then
 * through the behaviour particular to each. The parameterised tests obtain a stream from a fixture
 * helper that puts given bytes behind the chosen kind, so both kinds must agree on byte order,
 * short data and mapping. The file tests instead lend a stream one open handle and compare the
 * stream's position with the handle's own, which reveals when data is buffered, read directly or
 * sought. Seeks answer the new position, so they are checked by return value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/tests/scratch_files.h"

namespace {

enum class Kind { kMemory, kFile };

// GoogleTest uses this operator to print the parameter in its messages; without it the value would
// appear as a bare number or raw bytes.
std::ostream& operator<<(std::ostream& out, Kind kind) { return out << (kind == Kind::kMemory ? "memory" : "file"); }

// The same readers over a memory block and over a file.
class InputStreamKinds : public ::testing::TestWithParam<Kind> {
 protected:
  // Puts the bytes behind a fresh stream of the kind under test. The reference returned is good
  // until the next call, which destroys that stream; a test that needs several reads in a row must
  // therefore keep one reference and not call this again meanwhile.
  CInputStream& Over(std::vector<std::uint8_t> bytes) {
    // The memory stream points into this vector instead of owning the data, so the bytes must be
    // stored in the fixture before the stream is set up. A local or the parameter itself would be
    // gone when the caller reads.
    bytes_ = std::move(bytes);
    if (GetParam() == Kind::kMemory) {
      auto stream = std::make_unique<CMemoryInputStream>();
      stream->SetMemory(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
      stream_ = std::move(stream);
    } else {
      EXPECT_TRUE(scratch_.IsReady());
      // The previous stream is still alive here and may have its file open, since stream_ is
      // replaced further down. Counting up gives a new name for the second call, stream2.bin,
      // instead of writing over a file in use.
      const std::string name = scratch_.PathOf("stream" + std::to_string(++files_) + ".bin");
      EXPECT_TRUE(WriteWholeFile(name, bytes_));
      auto stream = std::make_unique<CFileInputStream>();
      EXPECT_EQ(stream->OpenFile(name.c_str()), RESULT_OK);
      stream_ = std::move(stream);
    }
    return *stream_;
  }

  win::paths::ScratchFolder scratch_;
  std::vector<std::uint8_t> bytes_;
  // Declared after the bytes and the folder, so it is destroyed before them: the stream goes
  // first, then the memory or file it reads.
  std::unique_ptr<CInputStream> stream_;
  int files_ = 0;
};

const std::vector<std::uint8_t> kBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

TEST_P(InputStreamKinds, TypedReadersInBothByteOrders) {
  std::uint8_t byte = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::int32_t i32 = 0;
  EXPECT_EQ(Over(kBytes).ReadU16LE(&u16), RESULT_OK);
  EXPECT_EQ(u16, 0x2211);
  EXPECT_EQ(Over(kBytes).ReadU16BE(&u16), RESULT_OK);
  EXPECT_EQ(u16, 0x1122);
  EXPECT_EQ(Over(kBytes).ReadU32LE(&u32), RESULT_OK);
  EXPECT_EQ(u32, 0x44332211u);  // D most significant, A least
  EXPECT_EQ(Over(kBytes).ReadU32BE(&u32), RESULT_OK);
  EXPECT_EQ(u32, 0x11223344u);
  // -2 is 0xFFFFFFFE, so the odd byte 0xFE comes first in little-endian order and last in
  // big-endian order.
  EXPECT_EQ(Over({0xFE, 0xFF, 0xFF, 0xFF}).ReadI32LE(&i32), RESULT_OK);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(Over({0xFF, 0xFF, 0xFF, 0xFE}).ReadI32BE(&i32), RESULT_OK);
  EXPECT_EQ(i32, -2);

  // One stream is kept here to show that reads follow on from each other: one byte, then four from
  // offset 1, which leaves the position at 5.
  CInputStream& s = Over(kBytes);
  EXPECT_EQ(s.ReadByte(&byte), RESULT_OK);
  EXPECT_EQ(byte, 0x11);
  EXPECT_EQ(s.ReadU32BE(&u32), RESULT_OK);  // values need no alignment
  EXPECT_EQ(u32, 0x22334455u);
  EXPECT_EQ(s.Tell(), 5u);
}

// The count given to an array reader is in elements, not bytes: four 16-bit values or two 32-bit
// values both use up the eight bytes. Swapping works within an element; the order of the elements
// stays that of the stream.
TEST_P(InputStreamKinds, ArrayReadersInBothByteOrders) {
  std::uint16_t u16[4] = {};
  std::uint32_t u32[2] = {};
  std::int32_t i32[2] = {};
  EXPECT_EQ(Over(kBytes).ReadU16ArrayLE(u16, 4), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint16_t>(u16, u16 + 4), (std::vector<std::uint16_t>{0x2211, 0x4433, 0x6655, 0x8877}));
  EXPECT_EQ(Over(kBytes).ReadU16ArrayBE(u16, 4), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint16_t>(u16, u16 + 4), (std::vector<std::uint16_t>{0x1122, 0x3344, 0x5566, 0x7788}));
  EXPECT_EQ(Over(kBytes).ReadU32ArrayLE(u32, 2), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint32_t>(u32, u32 + 2), (std::vector<std::uint32_t>{0x44332211u, 0x88776655u}));
  EXPECT_EQ(Over(kBytes).ReadU32ArrayBE(u32, 2), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint32_t>(u32, u32 + 2), (std::vector<std::uint32_t>{0x11223344u, 0x55667788u}));
  EXPECT_EQ(Over({0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}).ReadI32ArrayLE(i32, 2), RESULT_OK);
  EXPECT_EQ(std::vector<std::int32_t>(i32, i32 + 2), (std::vector<std::int32_t>{-2, 1}));
  EXPECT_EQ(Over({0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 1}).ReadI32ArrayBE(i32, 2), RESULT_OK);
  EXPECT_EQ(std::vector<std::int32_t>(i32, i32 + 2), (std::vector<std::int32_t>{-2, 1}));
}

TEST_P(InputStreamKinds, ShortDataIsEndOfDataWithTheBytesKept) {
  std::uint8_t buffer[12];
  // The filler makes bytes that were not written recognisable. Ten bytes are asked for and six
  // exist, so the seventh must still be 0xEE.
  std::memset(buffer, 0xEE, sizeof buffer);
  CInputStream& s = Over({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(s.ReadExact(buffer, 10), RESULT_END_OF_DATA);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 7), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0xEE}));
  EXPECT_EQ(s.Tell(), 6u);
  // Asking for nothing succeeds even at the end of the data, while the next read of one byte does
  // not.
  EXPECT_EQ(s.ReadExact(buffer, 0), RESULT_OK);
  std::uint8_t byte = 0;
  EXPECT_EQ(s.ReadByte(&byte), RESULT_END_OF_DATA);

  // A value that no read here could produce, so the 3 expected below proves that the count is
  // written on a short read too.
  std::uint32_t count = 99;
  EXPECT_EQ(Over({1, 2, 3}).Read(buffer, 5, &count), RESULT_END_OF_DATA);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Over({1, 2, 3}).Read(buffer, 2, &count), RESULT_OK);
  EXPECT_EQ(count, 2u);

  // The typed readers leave their output alone.
  std::uint16_t u16 = 0xABCD;
  // These start values differ from anything the short inputs could yield, even in part, so a
  // reader that stored a half-read value would be caught.
  std::uint32_t u32 = 0xABCDEF01;
  std::int32_t i32 = 77;
  EXPECT_EQ(Over({1}).ReadU16LE(&u16), RESULT_END_OF_DATA);
  EXPECT_EQ(Over({1}).ReadU16BE(&u16), RESULT_END_OF_DATA);
  EXPECT_EQ(Over({1, 2, 3}).ReadU32LE(&u32), RESULT_END_OF_DATA);
  EXPECT_EQ(Over({1, 2, 3}).ReadU32BE(&u32), RESULT_END_OF_DATA);
  EXPECT_EQ(Over({1, 2, 3}).ReadI32BE(&i32), RESULT_END_OF_DATA);
  EXPECT_EQ(u16, 0xABCD);
  EXPECT_EQ(u32, 0xABCDEF01u);
  EXPECT_EQ(i32, 77);

  // A big-endian array that came short is delivered as it came, unswapped.
  std::uint32_t values[2] = {0, 0};
  EXPECT_EQ(Over({1, 2, 3, 4, 5, 6}).ReadU32ArrayBE(values, 2), RESULT_END_OF_DATA);
  // The six bytes fill the first element and half of the second. The first keeps memory order,
  // which a little-endian host reads as 0x04030201; swapped it would have been 0x01020304.
  EXPECT_EQ(values[0], 0x04030201u);
  // A count whose byte size passes 32 bits cannot be in any stream.
  EXPECT_EQ(Over({1, 2, 3, 4}).ReadU32ArrayLE(values, 0x40000001u), RESULT_END_OF_DATA);
}

// Mapping moves the position like a read: from 10, a block of 20 bytes ends at 30. It is all or
// nothing, unlike a read, so asking for 71 when 70 remain gives null, and so does a length of
// zero. The first block is unmapped before the next is requested.
TEST_P(InputStreamKinds, MapGivesTheNextBytesAsOneBlock) {
  CInputStream& s = Over(PatternBytes(100));
  EXPECT_EQ(s.Map(0), nullptr);
  s.Seek(10, SEEK_FROM_START);
  const auto* block = static_cast<const std::uint8_t*>(s.Map(20));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 10);
  EXPECT_EQ(block[19], 29);
  EXPECT_EQ(s.Tell(), 30u);
  s.Unmap(block);
  EXPECT_EQ(s.Map(71), nullptr);
}

// Makes two runs of each parameterised test and ends their names in Memory or File. GoogleTest
// needs these suffixes to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Streams, InputStreamKinds, ::testing::Values(Kind::kMemory, Kind::kFile),
                         [](const auto& info) { return info.param == Kind::kMemory ? "Memory" : "File"; });

TEST(MemoryInputStream, SeekIsClampedToTheBlock) {
  const std::vector<std::uint8_t> bytes = PatternBytes(8);
  CMemoryInputStream s;
  s.SetMemory(bytes.data(), 8);
  struct Case {
    std::int32_t offset;
    int whence;
    std::uint32_t position;
  };
  // The cases share one stream and build on each other, so their order matters. From 3, going back
  // 2 gives 1; 100 from the start is cut to the size, 8; -100 from the end is cut to 0; -3 from
  // the end gives 5. The unknown origin 7 then leaves the position at that 5.
  const Case cases[] = {{3, 0, 3}, {-2, 1, 1}, {100, 0, 8}, {-100, 2, 0}, {-3, 2, 5}, {2, 7, 5}, {-9, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.Seek(c.offset, c.whence), c.position) << c.offset << "," << c.whence;
    EXPECT_EQ(s.Tell(), c.position);
    EXPECT_EQ(s.Size(), 8u);
  }
  s.Seek(5, SEEK_FROM_START);
  const void* block = s.Map(3);
  EXPECT_EQ(block, bytes.data() + 5);  // in place, nothing copied
  // A memory stream has no file behind it, yet it accepts this handle call, and detaching yields
  // the invalid handle.
  EXPECT_EQ(s.Attach(win::INVALID_HANDLE_VALUE), RESULT_OK);
  EXPECT_EQ(s.Detach(), win::INVALID_HANDLE_VALUE);
}

// Provides a file of 60000 patterned bytes and one read handle that the tests lend to their
// streams. Those streams are locals of the test body, so they are destroyed before TearDown closes
// the handle.
class FileInputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    name_ = scratch_.PathOf("data.bin");
    bytes_ = PatternBytes(60000);
    ASSERT_TRUE(WriteWholeFile(name_, bytes_));
    file_ = OpenFileHandle(name_.c_str(), FILE_OPEN_READ);
    ASSERT_NE(file_, win::INVALID_HANDLE_VALUE);
  }
  void TearDown() override { CloseFileHandle(file_); }

  win::paths::ScratchFolder scratch_;
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  // TearDown also runs when SetUp stops early, in which case this initial invalid value is what
  // gets closed.
  FileHandle file_ = win::INVALID_HANDLE_VALUE;
};

// The window covers file bytes 100 to 149, and positions count from its start. Reading 60 delivers
// 50 and leaves buffer[50] untouched although the file goes on. Seeks are held between 0 and 50,
// and position 49 is file byte 149.
TEST_F(FileInputStreamTest, AWindowShowsOnlyItsBytes) {
  CFileInputStream s;
  ASSERT_EQ(s.UseHandleRange(file_, 100, 50), RESULT_OK);
  EXPECT_EQ(s.Size(), 50u);
  std::vector<std::uint8_t> buffer(60, 0xEE);
  EXPECT_EQ(s.ReadExact(buffer.data(), 60), RESULT_END_OF_DATA);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 50),
            std::vector<std::uint8_t>(bytes_.begin() + 100, bytes_.begin() + 150));
  EXPECT_EQ(buffer[50], 0xEE);
  EXPECT_EQ(s.Seek(0, SEEK_FROM_END), 50u);
  EXPECT_EQ(s.Seek(-10, SEEK_FROM_START), 0u);
  EXPECT_EQ(s.Seek(1000, SEEK_FROM_CURRENT), 50u);
  std::uint8_t byte = 0;
  EXPECT_EQ(s.Seek(-1, SEEK_FROM_END), 49u);
  EXPECT_EQ(s.ReadByte(&byte), RESULT_OK);
  EXPECT_EQ(byte, bytes_[149]);
  EXPECT_EQ(s.ReadByte(&byte), RESULT_END_OF_DATA);
}

TEST_F(FileInputStreamTest, AttachShowsTheFileFromItsCurrentPositionToItsEnd) {
  // Must come before UseHandle, which takes the file's position at that moment as the stream's
  // zero. Everything before byte 300 is then out of reach, and the size is 59700.
  SeekFileFromStart(file_, 300);
  CFileInputStream s;
  ASSERT_EQ(s.UseHandle(file_), RESULT_OK);
  EXPECT_EQ(s.Tell(), 0u);
  EXPECT_EQ(s.Size(), 60000u - 300);
  EXPECT_EQ(s.Seek(0, SEEK_FROM_END), 60000u - 300);
  EXPECT_EQ(s.Seek(0, SEEK_FROM_START), 0u);
  std::vector<std::uint8_t> rest(60000 - 300);
  EXPECT_EQ(s.ReadExact(rest.data(), static_cast<std::uint32_t>(rest.size())), RESULT_OK);
  EXPECT_EQ(rest, std::vector<std::uint8_t>(bytes_.begin() + 300, bytes_.end()));
  std::uint8_t byte = 0;
  EXPECT_EQ(s.ReadByte(&byte), RESULT_END_OF_DATA);
}

TEST_F(FileInputStreamTest, LargeRequestsBypassTheBuffer) {
  CFileInputStream s;
  ASSERT_EQ(s.UseHandle(file_), RESULT_OK);
  // Two whole buffers plus a remainder of 100 bytes that has to come through the stream's own
  // buffer. The file must hold at least three buffers, otherwise the last refill would stop at its
  // end and the handle's position checked below would fall short.
  const std::uint32_t n = 2 * CFileInputStream::kBufferSize + 100;
  std::vector<std::uint8_t> buffer(n);
  ASSERT_EQ(s.ReadExact(buffer.data(), n), RESULT_OK);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(bytes_.begin(), bytes_.begin() + n));
  EXPECT_EQ(s.Tell(), n);
  // Two whole pieces went straight into the buffer given, and one refill of the stream's buffer.
  EXPECT_EQ(GetFilePosition(file_), 3 * CFileInputStream::kBufferSize);
}

TEST_F(FileInputStreamTest, SeeksBackWithinTheBufferStayThere) {
  CFileInputStream s;
  ASSERT_EQ(s.UseHandle(file_), RESULT_OK);
  EXPECT_EQ(s.Seek(1000, SEEK_FROM_START), 1000u);
  std::uint8_t buffer[10];
  ASSERT_EQ(s.ReadExact(buffer, 10), RESULT_OK);
  // After ten bytes the stream stands at 1010, but the handle is already a full buffer past 1000.
  // As long as this value does not change, seeks have been answered from the buffer.
  const std::uint32_t pointer = GetFilePosition(file_);
  EXPECT_EQ(pointer, 1000u + CFileInputStream::kBufferSize);

  EXPECT_EQ(s.Seek(-4, SEEK_FROM_CURRENT), 1006u);
  EXPECT_EQ(GetFilePosition(file_), pointer);  // within the buffer
  std::uint8_t byte = 0;
  ASSERT_EQ(s.ReadByte(&byte), RESULT_OK);
  EXPECT_EQ(byte, bytes_[1006]);
  // The byte just read moved the stream from 1006 to 1007, hence 1107. That still lies in the
  // buffer, provided the buffer holds more than 107 bytes.
  EXPECT_EQ(s.Seek(100, SEEK_FROM_CURRENT), 1107u);
  EXPECT_EQ(GetFilePosition(file_), pointer);

  EXPECT_EQ(s.Seek(-200, SEEK_FROM_CURRENT), 907u);  // before the buffer: the file is sought
  EXPECT_EQ(GetFilePosition(file_), 907u);
  ASSERT_EQ(s.ReadByte(&byte), RESULT_OK);
  EXPECT_EQ(byte, bytes_[907]);
}

// Buffering can carry the handle's position past what the caller has read. Detaching sets it back
// to the window's start plus the stream's position, 200 + 10. Afterwards the stream has no file,
// and reading is then an error, not an end of data.
TEST_F(FileInputStreamTest, DetachLeavesTheFileAtTheStreamsPosition) {
  CFileInputStream s;
  ASSERT_EQ(s.UseHandleRange(file_, 200, 1000), RESULT_OK);
  std::uint8_t buffer[10];
  ASSERT_EQ(s.ReadExact(buffer, 10), RESULT_OK);
  EXPECT_EQ(s.Detach(), file_);
  EXPECT_EQ(GetFilePosition(file_), 210u);
  EXPECT_EQ(s.Detach(), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(s.ReadExact(buffer, 1), RESULT_READ_ERROR);
}

TEST_F(FileInputStreamTest, AFailingReadIsAReadError) {
  FileHandle writer = OpenFileHandle(scratch_.PathOf("out.bin").c_str(), FILE_OPEN_WRITE);
  // Opening for writing does not create a file, so this first attempt fails; the file is written
  // next and then opened. The handle so gained cannot be read, which is what makes the reads below
  // fail.
  ASSERT_EQ(writer, win::INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteWholeFile(scratch_.PathOf("out.bin"), PatternBytes(100)));
  writer = OpenFileHandle(scratch_.PathOf("out.bin").c_str(), FILE_OPEN_WRITE);
  ASSERT_NE(writer, win::INVALID_HANDLE_VALUE);
  CFileInputStream s;
  ASSERT_EQ(s.UseHandle(writer), RESULT_OK);
  // Larger than the stream's buffer, so the two reads fail along different routes: ten bytes need
  // a refill, the whole array starts with a direct read.
  std::uint8_t buffer[CFileInputStream::kBufferSize + 10];
  EXPECT_EQ(s.ReadExact(buffer, 10), RESULT_READ_ERROR);
  EXPECT_EQ(s.ReadExact(buffer, sizeof buffer), RESULT_READ_ERROR);
  std::uint8_t byte = 0;
  EXPECT_EQ(s.ReadByte(&byte), RESULT_READ_ERROR);
  EXPECT_EQ(s.Tell(), 0u);  // a failed read moves nothing
  // The stream outlives the handle in this scope, so it has to let go before the handle is closed.
  s.Detach();
  CloseFileHandle(writer);
}

TEST_F(FileInputStreamTest, OpenedFilesAreOwnedAndHandlesGivenAreNot) {
  {
    CFileInputStream s;
    // A failed open leaves the stream usable: the next line opens another file with it.
    EXPECT_EQ(s.OpenFile(scratch_.PathOf("missing.bin").c_str()), RESULT_OPEN_FAILED);
    ASSERT_EQ(s.OpenFileRange(name_.c_str(), 10, 20), RESULT_OK);
    EXPECT_EQ(s.Size(), 20u);
  }
  {
    CFileInputStream s;
    ASSERT_EQ(s.UseHandle(file_), RESULT_OK);
  }
  // The given handle still works; the opened one is closed, so an unshared open gets through.
  EXPECT_EQ(SeekFileFromStart(file_, 5), 5u);
  // The fixture's own read handle goes first, so that it cannot be what blocks the open for
  // writing. The new handle is stored in file_ for TearDown to close.
  CloseFileHandle(file_);
  file_ = OpenFileHandle(name_.c_str(), FILE_OPEN_WRITE);
  EXPECT_NE(file_, win::INVALID_HANDLE_VALUE);
}

// A length of 0 means that reads run to the end of the file: from 59990, ten of the twenty bytes
// arrive. Seeks still take the length as 0, so position 5 is cut back to 0.
TEST_F(FileInputStreamTest, AWindowWithoutLengthHasNoLimitAndStaysAtItsStart) {
  CFileInputStream s;
  ASSERT_EQ(s.UseHandleRange(file_, 59990, 0), RESULT_OK);
  std::uint8_t buffer[20];
  EXPECT_EQ(s.ReadExact(buffer, 20), RESULT_END_OF_DATA);
  EXPECT_EQ(s.Tell(), 10u);
  EXPECT_EQ(s.Seek(5, SEEK_FROM_START), 0u);
  // Attaching the invalid handle is no error; it leaves the stream without a file, as the detach
  // shows.
  EXPECT_EQ(s.Attach(win::INVALID_HANDLE_VALUE), RESULT_OK);
  EXPECT_EQ(s.Detach(), win::INVALID_HANDLE_VALUE);
}

}  // namespace
