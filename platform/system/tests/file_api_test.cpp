/*
 * Drives the win namespace's file calls (open, share, read, write, seek, close) against real files
 * on the host. The fixture resolves a scratch folder to its host path and maps that path as drive
 * S:, so a test can prepare or inspect a file through host streams while the calls under test
 * reach the same file by its drive name. Most failure checks come in pairs, the return value and
 * then GetLastError, read before another call can overwrite it. The drive map outlives the fixture
 * object, so it has to be reset after each test.
 */
#include "platform/system/file_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Real files in a scratch folder, mapped as drive S: so that the names read like a script's.
class FileApiTest : public ::testing::Test {
 protected:
  // The order matters: the scratch path is itself a drive-letter path and is resolved before S:
  // exists, and the host path it gives then becomes the root of S:. A fatal failure here makes
  // GoogleTest skip the test body, while TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath root;
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), root), 0u);
    host_ = root.path;
    ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));
  }
  // Runs before scratch_ is destroyed, so S: never points at the folder of a finished test.
  void TearDown() override { win::paths::ResetDriveMap(); }

  // Opens an existing file unless a disposition is passed, so a test that wants a file created has
  // to say so. The caller closes the handle; one left open would get in the way of later sharing
  // checks on the same file.
  static win::HANDLE Open(const char* name, win::DWORD access, win::DWORD share,
                          win::DWORD disposition = win::OPEN_EXISTING) {
    return win::CreateFile(name, access, share, nullptr, disposition, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Replaces any earlier content. The stream is a temporary, so it is flushed and closed at the
  // end of the statement, before the next call opens the file.
  void WriteHostFile(const std::string& relative, const std::string& content) {
    std::ofstream(fs::path(host_) / relative, std::ios::binary) << content;
  }

  // A missing file and an empty one both give an empty string, so use this only where the file is
  // known to exist or some content is expected.
  std::string ReadHostFile(const std::string& relative) {
    std::ifstream in(fs::path(host_) / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  win::paths::ScratchFolder scratch_;
  std::string host_;
};

constexpr win::DWORD R = win::GENERIC_READ;
constexpr win::DWORD W = win::GENERIC_WRITE;
constexpr win::DWORD SR = win::FILE_SHARE_READ;
constexpr win::DWORD SW = win::FILE_SHARE_WRITE;

TEST_F(FileApiTest, ScratchFolderIsPrivate) {
  struct stat info {};
  ASSERT_EQ(stat(host_.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries; 0700 leaves group and others
  // without access.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Starts at index 1, so any drive letter passes as long as a colon and a backslash follow it.
  EXPECT_EQ(scratch_.Path().substr(1, 2), ":\\");
}

// CREATE_ALWAYS succeeds in both cases, so only the last error tells them apart: 0 for a new file,
// ERROR_ALREADY_EXISTS for one that was truncated.
TEST_F(FileApiTest, CreateAlwaysMakesOrTruncatesAndSaysWhichItDid) {
  win::HANDLE file = Open("S:\\new.bin", R | W, 0, win::CREATE_ALWAYS);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), 0u);
  win::DWORD written = 0;
  ASSERT_TRUE(win::WriteFile(file, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  ASSERT_TRUE(win::CloseHandle(file));
  EXPECT_EQ(ReadHostFile("new.bin"), "hello");

  // Another spelling of the same name is the same file.
  file = Open("s:/NEW.BIN", R | W, 0, win::CREATE_ALWAYS);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(win::GetFileSize(file, nullptr), 0u);
  ASSERT_TRUE(win::CloseHandle(file));
  // Looks for a second host file under the new spelling; the open must have found new.bin instead.
  EXPECT_FALSE(fs::exists(fs::path(host_) / "NEW.BIN"));

  // Even a disposition that creates files does not create the folders above them.
  EXPECT_EQ(Open("S:\\no such folder\\new.bin", R | W, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApiTest, OpenFailuresAnswerTheSystemCodes) {
  fs::create_directory(fs::path(host_) / "folder");
  struct Case {
    const char* name;
    win::DWORD error;
  };
  // A missing last component is "file not found", while a missing folder above it or a drive
  // without a mapping, such as Q: here, is "path not found".
  const Case cases[] = {
      {"S:\\missing.txt", win::ERROR_FILE_NOT_FOUND},
      {"S:\\missing\\file.txt", win::ERROR_PATH_NOT_FOUND},
      {"Q:\\file.txt", win::ERROR_PATH_NOT_FOUND},
      {"S:\\folder", win::ERROR_ACCESS_DENIED},
      {"S:\\bad*name", win::ERROR_INVALID_NAME},
      {"", win::ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.name, R, SR), win::INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(win::GetLastError(), c.error) << c.name;
  }
}

// Sharing is checked in both directions: the first open must share what the second asks for, and
// the second must share what the first already holds. In the third row W is within SR | SW and R
// is within SR, so both pass; in the fourth the second open shares nothing, so the first one's R
// is refused.
TEST_F(FileApiTest, SharingDecidesWhetherASecondOpenGetsThrough) {
  WriteHostFile("shared.txt", "0123456789");
  struct Case {
    win::DWORD first_access, first_share, second_access, second_share;
    bool allowed;
  };
  const Case cases[] = {
      {R, SR, R, SR, true},         // readers sharing reads
      {R, SR, W, SR, false},        // the reader does not share writing
      {R, SR | SW, W, SR, true},    // it does, and the writer shares reading
      {R, SR | SW, W, 0, false},    // the writer does not share the reader's access
      {R | W, 0, R, SR, false},     // an unshared open keeps everyone out
      {W, SR, R, SR, false},        // the reader must share the writer's writing
      {W, SR, R, SR | SW, true},
  };
  for (const Case& c : cases) {
    win::HANDLE first = Open("S:\\shared.txt", c.first_access, c.first_share);
    ASSERT_NE(first, win::INVALID_HANDLE_VALUE);
    // Uses another letter case on purpose: the sharing record must belong to the file, not to the
    // spelling of its name.
    win::HANDLE second = Open("S:\\SHARED.TXT", c.second_access, c.second_share);
    EXPECT_EQ(second != win::INVALID_HANDLE_VALUE, c.allowed)
        << c.first_access << "/" << c.first_share << " then " << c.second_access << "/" << c.second_share;
    if (second != win::INVALID_HANDLE_VALUE) {
      win::CloseHandle(second);
    } else {
      EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    }
    // Each row needs the file free again, or the handle left from this row would decide the next
    // one.
    win::CloseHandle(first);
  }
  // A refused CREATE_ALWAYS leaves the file as it was.
  win::HANDLE reader = Open("S:\\shared.txt", R, SR);
  ASSERT_NE(reader, win::INVALID_HANDLE_VALUE);
  // The sharing check has to come before the truncation; otherwise the open would fail with the
  // content already gone.
  EXPECT_EQ(Open("S:\\shared.txt", R | W, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  win::CloseHandle(reader);
  EXPECT_EQ(ReadHostFile("shared.txt"), "0123456789");
  // Once closed, the file is free again.
  win::HANDLE writer = Open("S:\\shared.txt", R | W, 0);
  ASSERT_NE(writer, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(writer);
}

TEST_F(FileApiTest, ReadsStopAtTheEndAndRespectTheAccess) {
  WriteHostFile("data.bin", "abcdef");
  win::HANDLE file = Open("S:\\data.bin", R, SR);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  // Starts at a value no read here can return, so a count that was never stored would show.
  win::DWORD got = 99;
  ASSERT_TRUE(win::ReadFile(file, buffer, 4, &got, nullptr));
  EXPECT_EQ(got, 4u);
  // Asks for 10 bytes with 2 left: a short read is a success, and the count alone reveals it.
  ASSERT_TRUE(win::ReadFile(file, buffer + 4, 10, &got, nullptr));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buffer), "abcdef");
  // At the end of the file a read still succeeds, with a count of 0 and no error.
  ASSERT_TRUE(win::ReadFile(file, buffer, 10, &got, nullptr));
  EXPECT_EQ(got, 0u);
  win::DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(win::CloseHandle(file));

  file = Open("S:\\data.bin", W, 0);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win::ReadFile(file, buffer, 1, &got, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(win::CloseHandle(file));

  // The variable still holds the old value; a closed handle must be recognised as such both here
  // and in the read below.
  EXPECT_FALSE(win::CloseHandle(file));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::ReadFile(file, buffer, 1, &got, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(FileApiTest, FilePointerMovesWithin32BitsOrWithAHighPart) {
  WriteHostFile("seek.bin", std::string(1000, 'z'));
  win::HANDLE file = Open("S:\\seek.bin", R | W, 0);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  // Without a high part the distance is signed: 100 - 30 = 70, then 1000 - 1 = 999 and 1000 + 10 =
  // 1010, counted from the end.
  EXPECT_EQ(win::SetFilePointer(file, 100, nullptr, win::FILE_BEGIN), 100u);
  EXPECT_EQ(win::SetFilePointer(file, -30, nullptr, win::FILE_CURRENT), 70u);
  EXPECT_EQ(win::SetFilePointer(file, -1, nullptr, win::FILE_END), 999u);
  EXPECT_EQ(win::SetFilePointer(file, 10, nullptr, win::FILE_END), 1010u);  // beyond the end is allowed

  // 1010 - 2000 = -990 lies before the start, so the move is refused and the position stays at
  // 1010.
  EXPECT_EQ(win::SetFilePointer(file, -2000, nullptr, win::FILE_CURRENT), win::INVALID_SET_FILE_POINTER);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(win::SetFilePointer(file, 0, nullptr, win::FILE_CURRENT), 1010u);  // unmoved

  // 5 GB: only with a high part, which then receives the position's high half.
  win::LONG high = 1;
  // The high part counts units of 4 GB: 1 * 4 GB + 0x40000000 (1 GB) = 5 GB. The low half comes
  // back as the result, the high half through the pointer.
  EXPECT_EQ(win::SetFilePointer(file, 0x40000000, &high, win::FILE_BEGIN), 0x40000000u);
  EXPECT_EQ(high, 1);
  // With a high part, a low half of all ones can be a valid position, so the last error is what
  // separates success from failure.
  EXPECT_EQ(win::GetLastError(), 0u);
  // A move by 0 asks for the position, which no longer fits in 32 bits, so the query fails when
  // there is nowhere to put the high half.
  EXPECT_EQ(win::SetFilePointer(file, 0, nullptr, win::FILE_CURRENT), win::INVALID_SET_FILE_POINTER);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  high = 0;
  EXPECT_EQ(win::SetFilePointer(file, 0, &high, win::FILE_CURRENT), 0x40000000u);
  EXPECT_EQ(high, 1);

  win::DWORD size_high = 7;
  // Seeking past the end does not lengthen the file; only a write there would.
  EXPECT_EQ(win::GetFileSize(file, &size_high), 1000u);
  EXPECT_EQ(size_high, 0u);
  win::CloseHandle(file);
}

TEST_F(FileApiTest, AFullDiskIsReportedAsSuch) {
  // After the reset C: leads to the host's root, so the name below reaches /dev/full, the Linux
  // device that fails every write for lack of space.
  win::paths::ResetDriveMap();
  win::HANDLE file = Open("C:\\dev\\full", W, SR | SW);
  if (file == win::INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full";
  win::DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(file, "data", 4, &written, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
  win::CloseHandle(file);
}

}  // namespace
