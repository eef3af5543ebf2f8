/*
 * Checks two output streams, one writing to memory and one to a file handle. The memory stream
 * either grows its own block in steps or fills a fixed one. The file stream buffers what is
 * appended and writes straight through when it stands inside the file, so the tests compare the
 * file's real length with the size the stream reports. A failed write is remembered and reported
 * again by later calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/file_output_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "engine/foundation/tests/scratch_files.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

namespace {

// Leaves out the terminating zero, so the result compares directly with file contents.
std::vector<std::uint8_t> Bytes(const char* text) { return std::vector<std::uint8_t>(text, text + std::strlen(text)); }

// Capacity is rounded up to whole steps, 512 by default: 1 byte takes 512, 601 bytes take 1024,
// and with a step of 100, 250 bytes take 300. Writing over earlier bytes moves the position but
// not the size.
TEST(MemoryOutputStream, GrowsInStepsAndKeepsTheHighestEnd) {
  CMemoryOutputStream s;
  const std::vector<std::uint8_t> data = PatternBytes(600);
  ASSERT_EQ(s.Write(data.data(), 1), RESULT_OK);
  EXPECT_EQ(s.Capacity(), 512u);
  ASSERT_EQ(s.Write(data.data(), 600), RESULT_OK);
  EXPECT_EQ(s.Capacity(), 1024u);
  EXPECT_EQ(s.Size(), 601u);
  EXPECT_EQ(s.Seek(10, SEEK_FROM_START), 10u);
  ASSERT_EQ(s.Write("ab", 2), RESULT_OK);
  EXPECT_EQ(s.Size(), 601u);
  EXPECT_EQ(s.Tell(), 12u);
  EXPECT_EQ(s.Data()[10], 'a');
  // The first write contributed a single byte, so everything from the second write lies one place
  // further on: byte 12 is data[11].
  EXPECT_EQ(s.Data()[12], data[11]);

  EXPECT_EQ(s.Seek(5000, SEEK_FROM_START), 601u);
  EXPECT_EQ(s.Seek(-1, SEEK_FROM_END), 600u);
  EXPECT_EQ(s.Seek(-1000, SEEK_FROM_CURRENT), 0u);
  // An unknown origin leaves the position where it was.
  EXPECT_EQ(s.Seek(3, 9), 0u);
  ASSERT_EQ(s.WriteU32(0x44332211u), RESULT_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(s.Data(), s.Data() + 4), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(s.Flush(), RESULT_OK);

  CMemoryOutputStream stepped;
  stepped.SetGrowthStep(100);
  ASSERT_EQ(stepped.Write(data.data(), 250), RESULT_OK);
  EXPECT_EQ(stepped.Capacity(), 300u);
}

TEST(MemoryOutputStream, AFixedBlockRefusesToOverflowAndWritesNothing) {
  std::uint8_t block[10];
  std::memset(block, 0xEE, sizeof block);
  CMemoryOutputStream s;
  s.SetBuffer(block, sizeof block);
  ASSERT_EQ(s.Write("123456", 6), RESULT_OK);
  // Six bytes plus five exceed ten, and the write is refused as a whole instead of filling the
  // four free places; block[6] still holds the filler.
  EXPECT_EQ(s.Write("abcde", 5), RESULT_BUFFER_FULL);
  EXPECT_EQ(block[6], 0xEE);
  EXPECT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.Write("abcd", 4), RESULT_OK);  // exactly full
  EXPECT_EQ(s.Write("x", 1), RESULT_BUFFER_FULL);
  EXPECT_EQ(s.Write("x", 0), RESULT_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 10), "123456abcd");

  // Room in place: what is left of the block after the write pointer.
  s.Seek(4, SEEK_FROM_START);
  std::uint32_t room = 0;
  EXPECT_EQ(s.DirectSpace(&room), block + 4);
  EXPECT_EQ(room, 6u);
  // Committing moves the position from 4 to 6 without going through Write. The size stays at 10,
  // because the highest end reached lies beyond.
  s.CommitDirect(2);
  EXPECT_EQ(s.Tell(), 6u);
  EXPECT_EQ(s.Size(), 10u);
}

class FileOutputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    name_ = scratch_.PathOf("out.bin");
    file_ = CreateFileHandle(name_.c_str());
    ASSERT_NE(file_, win::INVALID_HANDLE_VALUE);
  }
  void TearDown() override { CloseFileHandle(file_); }

  // Reads back what has reached the file, not what still waits in a stream's buffer. The stream
  // under test shares this handle, so the position is saved and restored; otherwise its next write
  // could land in the wrong place.
  std::vector<std::uint8_t> Contents() {
    const std::uint32_t position = GetFilePosition(file_);
    std::vector<std::uint8_t> bytes(GetFileLength(file_));
    SeekFileFromStart(file_, 0);
    EXPECT_EQ(ReadFileBlock(file_, bytes.data(), static_cast<std::uint32_t>(bytes.size())), RESULT_OK);
    SeekFileFromStart(file_, position);
    return bytes;
  }

  win::paths::ScratchFolder scratch_;
  std::string name_;
  FileHandle file_ = win::INVALID_HANDLE_VALUE;
};

TEST_F(FileOutputStreamTest, AppendingIsBufferedUntilTheBufferOverflowsOrIsFlushed) {
  CFileOutputStream s;
  ASSERT_EQ(s.SetHandle(file_, 16), RESULT_OK);
  const std::vector<std::uint8_t> data = PatternBytes(40);
  ASSERT_EQ(s.Write(data.data(), 16), RESULT_OK);
  EXPECT_EQ(GetFileLength(file_), 0u);  // exactly full: waits
  EXPECT_EQ(s.Size(), 16u);
  EXPECT_EQ(s.Tell(), 16u);
  // With 16 bytes waiting, 24 more make 40: two full buffers of 16 are written and 8 bytes stay
  // behind until the flush. The stream's size counts both parts.
  ASSERT_EQ(s.Write(data.data() + 16, 24), RESULT_OK);
  EXPECT_EQ(GetFileLength(file_), 32u);
  EXPECT_EQ(s.Size(), 40u);
  ASSERT_EQ(s.Flush(), RESULT_OK);
  EXPECT_EQ(Contents(), data);
}

TEST_F(FileOutputStreamTest, WritesInsideTheFileGoStraightToIt) {
  CFileOutputStream s;
  ASSERT_EQ(s.SetHandle(file_, 4096), RESULT_OK);
  ASSERT_EQ(s.Write("0123456789", 10), RESULT_OK);
  // Leaving the end of the file writes the waiting bytes out first, which the contents show
  // without a flush.
  EXPECT_EQ(s.Seek(2, SEEK_FROM_START), 2u);
  EXPECT_EQ(Contents(), Bytes("0123456789"));
  ASSERT_EQ(s.Write("AB", 2), RESULT_OK);
  EXPECT_EQ(Contents(), Bytes("01AB456789"));
  EXPECT_EQ(s.Tell(), 4u);
  EXPECT_EQ(s.Seek(-1, SEEK_FROM_CURRENT), 3u);
  EXPECT_EQ(s.Seek(-20, SEEK_FROM_END), 0u);

  EXPECT_EQ(s.Seek(0, SEEK_FROM_END), 10u);  // appending is buffered again
  ASSERT_EQ(s.Write("xyz", 3), RESULT_OK);
  EXPECT_EQ(GetFileLength(file_), 10u);
  EXPECT_EQ(s.Size(), 13u);
  // Held to 13, the ten bytes in the file plus the three still in the buffer.
  EXPECT_EQ(s.Seek(100, SEEK_FROM_START), 13u);
  ASSERT_EQ(s.Flush(), RESULT_OK);
  EXPECT_EQ(Contents(), Bytes("01AB456789xyz"));
}

TEST_F(FileOutputStreamTest, WithoutABufferEveryWriteGoesOut) {
  CFileOutputStream s;
  ASSERT_EQ(s.SetHandle(file_, 0), RESULT_OK);
  ASSERT_EQ(s.Write("abc", 3), RESULT_OK);
  EXPECT_EQ(GetFileLength(file_), 3u);
}

TEST_F(FileOutputStreamTest, BytesLeftAtDestructionAreWritten) {
  {
    CFileOutputStream s;
    s.SetHandle(file_, 4096);
    ASSERT_EQ(s.Write("tail", 4), RESULT_OK);
  }
  // The stream's destructor has written its buffer but left the handle open, since it is still
  // usable here.
  EXPECT_EQ(Contents(), Bytes("tail"));
}

// Uses the device that accepts being opened but fails every write for lack of space. Where it
// cannot be opened the tests are skipped.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = OpenFileHandle("C:\\dev\\full", FILE_OPEN_WRITE);
    if (file_ == win::INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full";
  }
  void TearDown() override { CloseFileHandle(file_); }
  FileHandle file_ = win::INVALID_HANDLE_VALUE;
};

TEST_F(FullDiskTest, AFullDiskIsReportedByFlushAndKept) {
  CFileOutputStream s;
  s.SetHandle(file_, 4096);
  EXPECT_EQ(s.Write("data", 4), RESULT_OK);  // still in the buffer
  EXPECT_EQ(s.Flush(), RESULT_DISK_FULL);
  // The failure sticks: a second flush and a further write report it again, although that write
  // would fit in the buffer.
  EXPECT_EQ(s.Flush(), RESULT_DISK_FULL);
  EXPECT_EQ(s.Write("more", 4), RESULT_DISK_FULL);

  CFileOutputStream unbuffered;
  unbuffered.SetHandle(file_, 0);
  EXPECT_EQ(unbuffered.Write("data", 4), RESULT_DISK_FULL);
  EXPECT_EQ(unbuffered.Flush(), RESULT_DISK_FULL);
}

TEST_F(FullDiskTest, AFailureThatNoFlushReportedIsLeftAsTheLastError) {
  {
    CFileOutputStream s;
    s.SetHandle(file_, 4096);
    ASSERT_EQ(s.Write("data", 4), RESULT_OK);
    s.Seek(0, SEEK_FROM_START);  // writes the buffer out, which fails
    // Clears the error left by the failed write, so the one found after the scope must have been
    // set by the stream's destructor. Seek answers a position and cannot report the failure
    // itself.
    win::SetLastError(0);
  }
  EXPECT_EQ(win::GetLastError(), win::ERROR_DISK_FULL);

  {
    CFileOutputStream s;
    s.SetHandle(file_, 4096);
    ASSERT_EQ(s.Write("data", 4), RESULT_OK);
    EXPECT_EQ(s.Flush(), RESULT_DISK_FULL);
    // Here Flush has told the caller, so the destructor must leave this zero alone.
    win::SetLastError(0);
  }
  EXPECT_EQ(win::GetLastError(), 0u);  // reported already
}

}  // namespace
