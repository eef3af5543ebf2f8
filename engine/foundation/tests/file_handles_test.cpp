/*
 * Checks the file handle functions on real files in a scratch folder: sharing between open
 * handles, block and string reads, writes, seeks, whole-file loads and the working directory. A
 * test writes its files first, opens them through the functions under test and closes each handle
 * before it needs the file in another mode. Failures are checked by result code, by a special
 * return value or by the last error, which is read right after the failed call.
 */
#include "engine/foundation/file_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/memory.h"
#include "engine/foundation/tests/scratch_files.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

namespace {

class FileHandlesTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test works without its
  // folder.
  void SetUp() override { ASSERT_TRUE(scratch_.IsReady()); }
  std::string Name(const char* name) const { return scratch_.PathOf(name); }

  // The test framework makes a new fixture object for each test, so each has its own scratch
  // object.
  win::paths::ScratchFolder scratch_;
};

TEST_F(FileHandlesTest, OpenModesShareAsTheCallersExpect) {
  ASSERT_TRUE(WriteWholeFile(Name("f.bin"), PatternBytes(10)));
  const std::string name = Name("f.bin");

  FileHandle reader = OpenFileHandle(name.c_str(), FILE_OPEN_READ);
  ASSERT_NE(reader, win::INVALID_HANDLE_VALUE);
  FileHandle second_reader = OpenFileHandle(name.c_str(), FILE_OPEN_READ);
  EXPECT_NE(second_reader, win::INVALID_HANDLE_VALUE);
  // Readers share the file with each other but not with a writer. Both reading handles must be
  // closed before the open for writing below can succeed.
  EXPECT_EQ(OpenFileHandle(name.c_str(), FILE_OPEN_WRITE), win::INVALID_HANDLE_VALUE);
  CloseFileHandle(second_reader);
  CloseFileHandle(reader);

  FileHandle writer = OpenFileHandle(name.c_str(), FILE_OPEN_WRITE);
  ASSERT_NE(writer, win::INVALID_HANDLE_VALUE);
  // A writer keeps readers out as well. The failed open leaves no handle to close, and the last
  // error is read before another call can change it.
  EXPECT_EQ(OpenFileHandle(name.c_str(), FILE_OPEN_READ), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  CloseFileHandle(writer);

  EXPECT_EQ(OpenFileHandle(Name("missing.bin").c_str(), FILE_OPEN_READ), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  CloseFileHandle(win::INVALID_HANDLE_VALUE);  // does nothing
}

TEST_F(FileHandlesTest, CreateTruncatesAndKeepsOthersOut) {
  ASSERT_TRUE(WriteWholeFile(Name("c.bin"), PatternBytes(100)));
  FileHandle file = CreateFileHandle(Name("c.bin").c_str());
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  // The 100 old bytes are gone as soon as the file is created, before anything is written.
  EXPECT_EQ(GetFileLength(file), 0u);
  EXPECT_EQ(OpenFileHandle(Name("c.bin").c_str(), FILE_OPEN_READ), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteFileBlock(file, "abc", 3), RESULT_OK);
  CloseFileHandle(file);
  EXPECT_EQ(ReadWholeFile(Name("c.bin")), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(FileHandlesTest, BlockReadsAnswerResultCodesAndKeepTheBytesThatCame) {
  ASSERT_TRUE(WriteWholeFile(Name("r.bin"), PatternBytes(14)));
  FileHandle file = OpenFileHandle(Name("r.bin").c_str(), FILE_OPEN_READ);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  std::uint8_t buffer[16] = {};
  // Ten of the 14 bytes are read here, which leaves four for the next read that asks for any.
  EXPECT_EQ(ReadFileBlock(file, buffer, 10), RESULT_OK);
  EXPECT_EQ(ReadFileBlock(file, buffer, 0), RESULT_OK);
  // The fill shows how far the short read got: bytes 10 to 13 land in buffer[0] to buffer[3], and
  // buffer[4] keeps 0xEE.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(ReadFileBlock(file, buffer, 10), RESULT_END_OF_DATA);
  EXPECT_EQ(buffer[0], 10);
  EXPECT_EQ(buffer[3], 13);
  EXPECT_EQ(buffer[4], 0xEE);

  SeekFileFromStart(file, 8);
  // From position 8 there are 14 - 8 = 6 bytes left. ReadFileBytes answers the count, so a short
  // read is no failure, 0 means the end and -1 an error.
  EXPECT_EQ(ReadFileBytes(file, buffer, 16), 6);
  EXPECT_EQ(ReadFileBytes(file, buffer, 16), 0);
  CloseFileHandle(file);

  // A handle without read access fails to read: a read error, not the end of the data.
  file = OpenFileHandle(Name("r.bin").c_str(), FILE_OPEN_WRITE);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBlock(file, buffer, 4), RESULT_READ_ERROR);
  EXPECT_EQ(ReadFileBytes(file, buffer, 4), -1);
  CloseFileHandle(file);
}

TEST_F(FileHandlesTest, CountedStrings) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    ResultCode result;
    const char* text;  // null: no block
  };
  // The text follows a two-byte length, low byte first: {5, 0} means five characters, and the X
  // behind them is not taken. {10, 0} promises ten but only three follow, and {1} is half a
  // length; both end the data early.
  const Case cases[] = {
      {{0, 0}, RESULT_OK, ""},
      {{5, 0, 'h', 'e', 'l', 'l', 'o', 'X'}, RESULT_OK, "hello"},
      {{10, 0, 'a', 'b', 'c'}, RESULT_END_OF_DATA, nullptr},
      {{1}, RESULT_END_OF_DATA, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(Name("s.bin"), c.bytes));
    FileHandle file = OpenFileHandle(Name("s.bin").c_str(), FILE_OPEN_READ);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    // The pointer starts as a value that is not null, so a failed read has to clear it itself.
    // Otherwise FreeMemory below would be given an address that was never allocated.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(ReadCountedString(file, &text), c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    }
    FreeMemory(&text);
    CloseFileHandle(file);
  }
}

TEST_F(FileHandlesTest, WritesReportAFullDiskApartFromOtherFailures) {
  FileHandle file = OpenFileHandle(Name("w.bin").c_str(), FILE_OPEN_WRITE);
  EXPECT_EQ(file, win::INVALID_HANDLE_VALUE);  // opening never creates
  ASSERT_TRUE(WriteWholeFile(Name("w.bin"), {}));

  file = OpenFileHandle(Name("w.bin").c_str(), FILE_OPEN_READ);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  // Writing through a handle opened for reading is a plain write error, which must stay apart from
  // the full disk below.
  EXPECT_EQ(WriteFileBlock(file, "x", 1), RESULT_WRITE_ERROR);
  CloseFileHandle(file);

  // The path leads to /dev/full, a device that refuses writes as if the disk were full. Where it
  // does not exist the test is skipped from here on, after the checks above have run.
  file = OpenFileHandle("C:\\dev\\full", FILE_OPEN_WRITE);
  if (file == win::INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(WriteFileBlock(file, "data", 4), RESULT_DISK_FULL);
  // Writing no bytes succeeds even on the full device.
  EXPECT_EQ(WriteFileBlock(file, "data", 0), RESULT_OK);
  CloseFileHandle(file);
}

TEST_F(FileHandlesTest, PositionsLengthAndSeeks) {
  ASSERT_TRUE(WriteWholeFile(Name("p.bin"), PatternBytes(1000)));
  FileHandle file = OpenFileHandle(Name("p.bin").c_str(), FILE_OPEN_READ_WRITE);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(SeekFileFromStart(file, 300), 300u);
  EXPECT_EQ(GetFileLength(file), 1000u);
  EXPECT_EQ(GetFilePosition(file), 300u);  // the length query leaves the pointer alone
  // The move is relative: 300 - 100 = 200.
  EXPECT_EQ(SeekFileFromCurrent(file, -100), 200u);
  EXPECT_EQ(SeekFileFromEnd(file, 0), 1000u);
  EXPECT_EQ(SeekFileFromEnd(file, -1), 999u);
  // 999 - 5000 lies before the start of the file, so the seek fails and the position stays at 999.
  EXPECT_EQ(SeekFileFromCurrent(file, -5000), FILE_POSITION_ERROR);
  EXPECT_EQ(GetFilePosition(file), 999u);
  // Positions from 2 GB up are reached from the start.
  EXPECT_EQ(SeekFileFromStart(file, 0x90000000u), 0x90000000u);
  // The error value cannot serve as a position, since the answer could not be told from a failure;
  // the pointer stays where it was.
  EXPECT_EQ(SeekFileFromStart(file, FILE_POSITION_ERROR), FILE_POSITION_ERROR);
  EXPECT_EQ(GetFilePosition(file), 0x90000000u);
  CloseFileHandle(file);
  // Once closed, the handle gives the error value for both queries.
  EXPECT_EQ(GetFilePosition(file), FILE_POSITION_ERROR);
  EXPECT_EQ(GetFileLength(file), FILE_POSITION_ERROR);
}

TEST_F(FileHandlesTest, WholeFilesLoadByNameOrSayWhyNot) {
  const std::vector<std::uint8_t> pattern = PatternBytes(200000);  // several reads' worth
  ASSERT_TRUE(WriteWholeFile(Name("big.bin"), pattern));
  ASSERT_TRUE(WriteWholeFile(Name("empty.bin"), {}));
  // The old content shows that a load replaces the string and does not append to it.
  std::string bytes = "left over";
  EXPECT_EQ(LoadWholeFile(Name("big.bin").c_str(), bytes), 0u);
  EXPECT_EQ(bytes, std::string(pattern.begin(), pattern.end()));
  EXPECT_EQ(LoadWholeFile(Name("empty.bin").c_str(), bytes), 0u);
  EXPECT_EQ(bytes, "");

  struct Refused {
    std::string name;
    win::DWORD error;
  };
  // A missing file and a missing folder on the way to it give different errors, and a folder in
  // place of a file is refused as access denied.
  const Refused refused[] = {{Name("missing.bin"), win::ERROR_FILE_NOT_FOUND},
                             {Name("nowhere\\missing.bin"), win::ERROR_PATH_NOT_FOUND},
                             {scratch_.Path(), win::ERROR_ACCESS_DENIED}};  // a folder
  for (const Refused& r : refused) {
    bytes = "left over";
    // The answer and the last error must be the same code, and the string is emptied on failure
    // too, so old bytes cannot pass for the file's content.
    EXPECT_EQ(LoadWholeFile(r.name.c_str(), bytes), r.error) << r.name;
    EXPECT_EQ(win::GetLastError(), r.error) << r.name;
    EXPECT_EQ(bytes, "") << r.name;
  }
}

TEST_F(FileHandlesTest, WorkingDirectoryIsInWindowsForm) {
  char buffer[4096];
  const std::uint32_t length = GetWorkingDirectory(sizeof buffer, buffer);
  ASSERT_GT(length, 2u);
  // The answered length leaves out the NUL, so a buffer needs one byte more than that.
  EXPECT_EQ(std::strlen(buffer), length);
  EXPECT_EQ(std::string(buffer).substr(1, 2), ":\\");
  EXPECT_EQ(std::string(buffer).find('/'), std::string::npos);

  char small[2] = {'x', 'x'};
  // Two bytes cannot hold even a drive and its root. The answer is 0, and the buffer gets an empty
  // text, not a cut path.
  EXPECT_EQ(GetWorkingDirectory(sizeof small, small), 0u);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(GetWorkingDirectory(length, buffer), 0u);  // no room for the NUL
}

}  // namespace
