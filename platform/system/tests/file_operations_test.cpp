/*
 * Checks moving, copying, deleting, attributes, folders, the current directory and drive queries
 * on the S: drive that ScratchDrive provides. The calls under test use drive names, while Write,
 * Read, Exists, Mode and Host work on the same files from the host side. Where a refused call
 * could have destroyed data, the tests also read the bytes that must survive. Some tests change
 * state shared by the whole process, namely the rename switch, the current directory and the drive
 * map, and restore what later steps or tests depend on.
 */
#include "platform/system/file_operations.h"

#include <unistd.h>

#include "platform/base/error_text.h"
#include "platform/system/drives.h"
#include "platform/system/file_api.h"
#include "platform/system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
namespace fs = std::filesystem;

class FileOperationsTest : public ScratchDrive {};

// Runs the same expectations twice, with the rename fallback off and then forced, since both ways
// of moving must give the same results and error codes.
TEST_F(FileOperationsTest, MoveNeverReplacesATarget) {
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "placeholder path" : "exclusive rename");
    platform::files::ForceRenameFallbackForTesting(fallback);
    Write("a.txt", "old a");
    Write("b.txt", "keep b");
    EXPECT_FALSE(win::MoveFile("S:\\a.txt", "S:\\b.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    // Another letter case of the target is the same target.
    EXPECT_FALSE(win::MoveFile("S:\\a.txt", "S:\\B.TXT"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("b.txt"), "keep b");
    EXPECT_EQ(Read("a.txt"), "old a");
    EXPECT_TRUE(win::MoveFile("S:\\a.txt", "S:\\c.txt"));
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_EQ(Read("c.txt"), "old a");
    // Folders move too, and never over anything.
    fs::create_directories(Host("d1/inner"));
    fs::create_directories(Host("d2"));
    // The target is an empty folder, which a plain POSIX rename would silently replace, so the
    // refusal needs more than that call.
    EXPECT_FALSE(win::MoveFile("S:\\d1", "S:\\d2"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(win::MoveFile("S:\\d1", "S:\\d3"));
    EXPECT_TRUE(Exists("d3/inner"));
    // Clears the names for the second pass; a leftover c.txt or d3 would make moves that should
    // succeed fail with ERROR_ALREADY_EXISTS.
    fs::remove_all(Host("d2"));
    fs::remove_all(Host("d3"));
    fs::remove(Host("b.txt"));
    fs::remove(Host("c.txt"));
  }
  // The switch is global, so leaving it on would send the moves of later tests down the fallback
  // path.
  platform::files::ForceRenameFallbackForTesting(false);
}

// Looked up without regard to case, the target finds the source itself. That must not count as an
// existing target, or a name's letter case could never be changed.
TEST_F(FileOperationsTest, MoveChangesLetterCaseOfTheSameName) {
  Write("name.txt", "x");
  EXPECT_TRUE(win::MoveFile("S:\\name.txt", "S:\\Name.TXT"));
  EXPECT_TRUE(Exists("Name.TXT"));
  EXPECT_FALSE(Exists("name.txt"));
  EXPECT_TRUE(win::MoveFile("S:\\Name.TXT", "S:\\name.txt"));
  EXPECT_EQ(Read("name.txt"), "x");
}

TEST_F(FileOperationsTest, MoveOfMissingNames) {
  EXPECT_FALSE(win::MoveFile("S:\\missing", "S:\\new"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  Write("f", "1");
  // The source exists this time; the missing folder is on the target side and gives the path
  // error, not the file error.
  EXPECT_FALSE(win::MoveFile("S:\\f", "S:\\no\\such\\g"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

// Opening the target for writing would truncate the source before a byte was read. The check must
// therefore compare the files themselves, as a hard link has a name of its own that no path
// comparison would match.
TEST_F(FileOperationsTest, CopyOntoItselfUnderAnyNameFailsAndKeepsTheBytes) {
  Write("src.txt", "precious");
  ASSERT_EQ(link(Host("src.txt").c_str(), Host("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink(Host("src.txt").c_str(), Host("soft.txt").c_str()), 0);
  // This test makes no sub folder, so the third spelling works only if "sub\.." is cancelled
  // within the name.
  for (const char* target : {"S:\\src.txt", "S:\\SRC.TXT", "S:\\.\\sub\\..\\src.txt", "S:\\hard.txt", "S:\\soft.txt"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(win::CopyFile("S:\\src.txt", target, win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Read("src.txt"), "precious");
  }
}

TEST_F(FileOperationsTest, CopyCopiesBytesAndModeAndHonoursFailIfExists) {
  // Large enough that a copy stopping after a short read or write would be noticed.
  Write("src", std::string(300000, 'q'));
  chmod(Host("src").c_str(), 0640);
  EXPECT_TRUE(win::CopyFile("S:\\src", "S:\\dst", win::TRUE));
  EXPECT_EQ(Read("dst"), std::string(300000, 'q'));
  EXPECT_EQ(Mode("dst"), 0640u);
  // The source is now 5 bytes against 300000 in the target, so the overwrite below must also cut
  // off the old tail.
  Write("src", "short");
  EXPECT_FALSE(win::CopyFile("S:\\src", "S:\\dst", win::TRUE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  EXPECT_TRUE(win::CopyFile("S:\\src", "S:\\dst", win::FALSE));
  EXPECT_EQ(Read("dst"), "short");
  fs::create_directories(Host("folder"));
  EXPECT_FALSE(win::CopyFile("S:\\folder", "S:\\x", win::FALSE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// The steps build on each other: the folder is made as Made and then reached as made, so each
// later call also relies on the lookup ignoring letter case.
TEST_F(FileOperationsTest, FoldersAndDeletion) {
  EXPECT_TRUE(win::CreateDirectory("S:\\Made", nullptr));
  EXPECT_FALSE(win::CreateDirectory("S:\\made", nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(win::CreateDirectory("S:\\none\\deeper", nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  Write("Made/f.txt", "1");
  // The folder must still hold f.txt here; the same call succeeds at the end, once the file is
  // gone.
  EXPECT_FALSE(win::RemoveDirectory("S:\\made"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DIR_NOT_EMPTY);
  // Each deletion call takes only its own kind: DeleteFile refuses a folder, and RemoveDirectory
  // below refuses a file with a different code.
  EXPECT_FALSE(win::DeleteFile("S:\\made"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(win::RemoveDirectory("S:\\made\\f.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DIRECTORY);
  EXPECT_TRUE(win::SetFileAttributes("S:\\made\\f.txt", win::FILE_ATTRIBUTE_READONLY));
  // Read-only is kept as the absence of write permission for owner, group and others alike; 0222
  // covers all three bits.
  EXPECT_EQ(Mode("Made/f.txt") & 0222, 0u);
  EXPECT_EQ(win::GetFileAttributes("S:\\made\\f.txt"), win::FILE_ATTRIBUTE_READONLY);
  // On a POSIX host, removing a name depends on the folder's permissions and not the file's, so
  // this refusal has to come from an explicit look at the attribute.
  EXPECT_FALSE(win::DeleteFile("S:\\made\\f.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(win::SetFileAttributes("S:\\made\\f.txt", win::FILE_ATTRIBUTE_NORMAL));
  // FILE_ATTRIBUTE_NORMAL stands for no other attribute at all; it is not combined with others.
  EXPECT_EQ(win::GetFileAttributes("S:\\made\\f.txt"), win::FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(win::DeleteFile("S:\\made\\f.txt"));
  EXPECT_FALSE(win::DeleteFile("S:\\made\\f.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(win::RemoveDirectory("S:\\made"));
}

TEST_F(FileOperationsTest, AttributesOfFoldersHiddenNamesAndLinks) {
  fs::create_directories(Host("dir"));
  Write(".hidden", "");
  ASSERT_EQ(symlink(Host("dir").c_str(), Host("link").c_str()), 0);
  EXPECT_EQ(win::GetFileAttributes("S:\\dir"), win::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(win::GetFileAttributes("S:\\.hidden"), win::FILE_ATTRIBUTE_HIDDEN);
  // The directory bit comes from the link's target and the reparse bit from the link itself, so
  // both are expected together.
  EXPECT_EQ(win::GetFileAttributes("S:\\link"), win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(win::GetFileAttributes("S:\\nothing"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperationsTest, CurrentDirectoryAndShortNames) {
  char here[4096];
  // SetCurrentDirectory changes the host process's own directory, so the old one is saved here and
  // restored below, before the fixture is torn down.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  fs::create_directories(Host("Work"));
  EXPECT_TRUE(win::SetCurrentDirectory("S:\\work"));
  char buffer[300];
  const win::DWORD length = win::GetCurrentDirectory(sizeof buffer, buffer);
  EXPECT_GT(length, 0u);
  // The folder was entered as work but is reported as Work, the stored spelling. Only the last
  // five characters are compared, which leaves the drive and the folders above it open.
  EXPECT_EQ(std::string(buffer).substr(std::string(buffer).size() - 5), "\\Work");
  EXPECT_FALSE(win::SetCurrentDirectory("S:\\missing"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(chdir(here), 0);
  // On success the result is the length without the terminator, 7 for "S:\Work". When the buffer
  // is too small it is the size needed with the terminator, 7 + 1 = 8, as the call with 3 shows.
  EXPECT_EQ(win::GetShortPathName("S:\\Work", buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "S:\\Work");
  EXPECT_EQ(win::GetShortPathName("S:\\Work", buffer, 3), 8u);
  EXPECT_EQ(win::GetShortPathName("S:\\none", buffer, sizeof buffer), 0u);
}

TEST_F(FileOperationsTest, DrivesFollowTheDriveMap) {
  EXPECT_EQ(win::GetDriveType("S:\\"), win::DRIVE_FIXED);
  EXPECT_EQ(win::GetDriveType("s:"), win::DRIVE_FIXED);
  EXPECT_EQ(win::GetDriveType("Q:\\"), win::DRIVE_NO_ROOT_DIR);
  // Only the root of a drive has a type; a path below it does not, even with a trailing backslash.
  EXPECT_EQ(win::GetDriveType("S:\\sub\\"), win::DRIVE_NO_ROOT_DIR);
  char roots[64];
  const win::DWORD length = win::GetLogicalDriveStrings(sizeof roots, roots);
  // Each root takes three characters and a null, so two roots make 8. The explicit lengths keep
  // the comparison from stopping at the first null.
  EXPECT_EQ(std::string(roots, length), std::string("C:\\\0S:\\\0", 8));
  // Too small a buffer returns the size needed, which adds the null that closes the list: 8 + 1 =
  // 9.
  EXPECT_EQ(win::GetLogicalDriveStrings(4, roots), 9u);
  win::paths::ResetDriveMap();
  EXPECT_EQ(win::GetLogicalDriveStrings(sizeof roots, roots), 4u);
  EXPECT_STREQ(roots, "C:\\");
  // The free space queries below need S: again.
  ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));

  win::ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(win::GetDiskFreeSpaceEx("S:\\", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // Space available to the caller can be less than the free space, since a file system may hold
  // some back for privileged users.
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_FALSE(win::GetDiskFreeSpaceEx("S:\\missing\\", &available, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(FileOperationsTest, CreateNewIsExclusiveAndTemporaryFilesArePrivate) {
  win::HANDLE file = win::CreateFile("S:\\t.tmp", win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW,
                                     win::FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(file);
  EXPECT_EQ(Mode("t.tmp"), 0600u);
  // CREATE_NEW must also refuse a name that differs from an existing one only in letter case.
  EXPECT_EQ(win::CreateFile("S:\\T.TMP", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, nullptr),
            win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  // The link's name exists although its target does not. An open that followed it would create
  // nowhere, so the link itself must count as the existing file.
  ASSERT_EQ(symlink(Host("nowhere").c_str(), Host("dangling").c_str()), 0);
  EXPECT_EQ(win::CreateFile("S:\\dangling", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, nullptr),
            win::INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Exists("nowhere"));
}

}  // namespace
