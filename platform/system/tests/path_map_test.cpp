/*
 * Checks the mapping between Windows names and host paths in both directions, and how relative,
 * rooted and dotted names become full paths. Each test starts with a fresh host folder that is
 * both drive T: and the current directory. The drive map and the current directory belong to the
 * whole process, so tests may change them freely only because TearDown puts them back.
 */
#include "platform/system/path_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/system/file_api.h"

namespace {

namespace fs = std::filesystem;
using win::paths::HostPath;

// A fresh host folder mapped as drive T:, and the process inside it as its current directory.
class PathMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "pathmap-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    host_ = pattern;
    saved_cwd_ = fs::current_path();
    fs::current_path(host_);
    ASSERT_TRUE(win::paths::SetDriveRoot('T', host_));
  }

  void TearDown() override {
    // The process leaves the folder before it is deleted, so that later code does not run in a
    // removed directory.
    fs::current_path(saved_cwd_);
    win::paths::ResetDriveMap();
    fs::remove_all(host_);
  }

  void MakeFile(const std::string& relative) {
    fs::create_directories((fs::path(host_) / relative).parent_path());
    std::ofstream(fs::path(host_) / relative) << "x";
  }

  std::string host_;
  fs::path saved_cwd_;
};

TEST_F(PathMapTest, HostPathsReadBackThroughTheDriveWithTheLongestRoot) {
  // The reset drops T: and leaves C: at the host's root, which the first answers rely on.
  win::paths::ResetDriveMap();
  EXPECT_EQ(win::paths::HostToWindows("/"), "C:\\");
  EXPECT_EQ(win::paths::HostToWindows("/opt/app/"), "C:\\opt\\app\\");
  EXPECT_EQ(win::paths::HostToWindows("/opt/app"), "C:\\opt\\app");
  EXPECT_EQ(win::paths::HostToWindows("relative"), std::nullopt);

  // A lower-case letter and a trailing slash are both accepted; the answers below still begin with
  // "D:\".
  ASSERT_TRUE(win::paths::SetDriveRoot('d', "/srv/data/"));
  EXPECT_EQ(win::paths::HostToWindows("/srv/data"), "D:\\");
  EXPECT_EQ(win::paths::HostToWindows("/srv/data/x/y"), "D:\\x\\y");
  EXPECT_EQ(win::paths::HostToWindows("/srv/database"), "C:\\srv\\database");  // whole components only

  // An empty root unmaps the drive. D: covers only /srv/data, so /opt then lies under no drive and
  // has no Windows name.
  ASSERT_TRUE(win::paths::SetDriveRoot('C', ""));
  EXPECT_EQ(win::paths::HostToWindows("/opt"), std::nullopt);
  EXPECT_FALSE(win::paths::SetDriveRoot('1', "/x"));
  EXPECT_FALSE(win::paths::SetDriveRoot('E', "not/absolute"));
}

TEST_F(PathMapTest, CurrentDirectoryIsInWindowsForm) {
  std::string current;
  ASSERT_EQ(win::paths::CurrentDirectory(current), 0u);
  EXPECT_EQ(current, "T:\\");

  win::paths::ResetDriveMap();
  ASSERT_EQ(win::paths::CurrentDirectory(current), 0u);
  // Without T: the same folder reads through C:, so a host path /tmp/x would become C:\tmp\x.
  std::string expected = "C:" + host_;
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(current, expected);

  // The buffer form: the needed size with its NUL when too small, else the length.
  std::vector<char> buffer(expected.size() + 1);
  EXPECT_EQ(win::GetCurrentDirectory(static_cast<win::DWORD>(buffer.size() - 1), buffer.data()),
            expected.size() + 1);
  EXPECT_EQ(win::GetCurrentDirectory(static_cast<win::DWORD>(buffer.size()), buffer.data()), expected.size());
  EXPECT_EQ(std::string(buffer.data()), expected);
}

TEST_F(PathMapTest, FullPathsAreMadeLikeTheSystemMakesThem) {
  // The root is set before the folder exists, so mapping a drive does not require its folder. With
  // the current directory at the root of T:, relative names below start from "T:\".
  ASSERT_TRUE(win::paths::SetDriveRoot('T', host_ + "/sub"));
  fs::create_directory(fs::path(host_) / "sub");
  fs::current_path(fs::path(host_) / "sub" / ".." / "sub");
  struct Case {
    const char* name;
    const char* full;
  };
  // The drive letter keeps its case and a trailing separator is kept. "Q:rel" starts at the root
  // of Q: because the current directory is on another drive. In a network name the server and
  // share act as the root, so ".." cannot remove them.
  const Case cases[] = {
      {"C:\\a\\b", "C:\\a\\b"},
      {"C:/a/b", "C:\\a\\b"},
      {"c:\\a", "c:\\a"},
      {"C:\\a\\..\\b", "C:\\b"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"C:\\a\\.\\b\\", "C:\\a\\b\\"},
      {"C:\\a\\\\b", "C:\\a\\b"},
      {"C:\\", "C:\\"},
      {"C:\\a\\..", "C:\\"},
      {"x\\y", "T:\\x\\y"},
      {"x/../../y", "T:\\y"},
      {".", "T:\\"},
      {"\\rooted", "T:\\rooted"},
      {"T:rel", "T:\\rel"},
      {"Q:rel", "Q:\\rel"},
      {"\\\\server\\share\\..\\x", "\\\\server\\share\\x"},
  };
  for (const Case& c : cases) {
    std::string full;
    ASSERT_EQ(win::paths::MakeFullPath(c.name, full), 0u) << c.name;
    EXPECT_EQ(full, c.full) << c.name;
  }
  std::string full;
  EXPECT_EQ(win::paths::MakeFullPath("", full), win::ERROR_INVALID_NAME);

  char buffer[64];
  char* file_part = nullptr;
  // "T:\dir\name.txt" has 15 characters, and the returned length leaves out the NUL. The 15-byte
  // buffer below has no room for that NUL, so the answer there is the needed size, 16.
  EXPECT_EQ(win::GetFullPathName("dir\\name.txt", sizeof buffer, buffer, &file_part), 15u);
  EXPECT_STREQ(buffer, "T:\\dir\\name.txt");
  EXPECT_STREQ(file_part, "name.txt");
  EXPECT_EQ(win::GetFullPathName("dir\\name.txt", 15, buffer, &file_part), 16u);
}

TEST_F(PathMapTest, NamesResolveToTheirStoredSpellingIgnoringCase) {
  MakeFile("Data/Level One/File.TXT");
  HostPath where;
  ASSERT_EQ(win::paths::ResolveToHost("T:\\data\\LEVEL ONE\\file.txt", where), 0u);
  EXPECT_EQ(where.path, host_ + "/Data/Level One/File.TXT");
  EXPECT_TRUE(where.exists);

  ASSERT_EQ(win::paths::ResolveToHost("t:/Data/level one/", where), 0u);
  // The host path drops the trailing slash that the Windows name carried.
  EXPECT_EQ(where.path, host_ + "/Data/Level One");
  EXPECT_TRUE(where.exists);

  // The exact spelling wins; among other spellings the smallest, whatever the folder's order.
  MakeFile("pick/a.txt");
  // Both spellings must be able to exist side by side, so this part needs a host file system that
  // tells case apart.
  MakeFile("pick/A.TXT");
  ASSERT_EQ(win::paths::ResolveToHost("T:\\pick\\a.txt", where), 0u);
  EXPECT_EQ(where.path, host_ + "/pick/a.txt");
  // "A.txt" matches neither file exactly. Upper-case letters sort before lower-case ones, so A.TXT
  // is the smaller spelling and is chosen.
  ASSERT_EQ(win::paths::ResolveToHost("T:\\pick\\A.txt", where), 0u);
  EXPECT_EQ(where.path, host_ + "/pick/A.TXT");

  ASSERT_EQ(win::paths::ResolveToHost("T:\\", where), 0u);
  EXPECT_EQ(where.path, host_);
  EXPECT_TRUE(where.exists);
}

TEST_F(PathMapTest, MissingNamesKeepTheirSpellingAndTellWhetherTheFolderExists) {
  MakeFile("Data/File.TXT");
  HostPath where;
  // The existing folder takes its stored spelling, Data, while the missing last part stays as the
  // caller wrote it, giving the name a new file would get.
  ASSERT_EQ(win::paths::ResolveToHost("T:\\DATA\\New.txt", where), 0u);
  EXPECT_EQ(where.path, host_ + "/Data/New.txt");
  EXPECT_FALSE(where.exists);
  EXPECT_TRUE(where.parent_exists);

  // A missing name is not an error: the result is still 0, and callers must look at the two flags.
  ASSERT_EQ(win::paths::ResolveToHost("T:\\Nowhere\\New.txt", where), 0u);
  EXPECT_EQ(where.path, host_ + "/Nowhere/New.txt");
  EXPECT_FALSE(where.exists);
  EXPECT_FALSE(where.parent_exists);

  // A file in the place of a folder.
  ASSERT_EQ(win::paths::ResolveToHost("T:\\Data\\File.TXT\\inner", where), 0u);
  EXPECT_FALSE(where.exists);
  EXPECT_FALSE(where.parent_exists);
}

TEST_F(PathMapTest, UnmappedDrivesNetworkNamesAndBadCharactersFail) {
  HostPath where;
  EXPECT_EQ(win::paths::ResolveToHost("Q:\\file.txt", where), win::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(win::paths::ResolveToHost("\\\\server\\share\\file.txt", where), win::ERROR_BAD_NETPATH);
  // The colon is refused only past the drive letter; the one in "T:" is part of the drive.
  for (const char* name : {"T:\\a*b", "T:\\a?b", "T:\\dir\\a:b", "T:\\a<b", "T:\\a|b", "T:\\a\"b"}) {
    EXPECT_EQ(win::paths::ResolveToHost(name, where), win::ERROR_INVALID_NAME) << name;
  }
  // Above the root of a drive there is nothing: ".." stops at the root.
  ASSERT_EQ(win::paths::ResolveToHost("T:\\..\\..\\x", where), 0u);
  EXPECT_EQ(where.path, host_ + "/x");
}

}  // namespace
