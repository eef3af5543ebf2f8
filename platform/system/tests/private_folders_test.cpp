/*
 * Checks where the temporary, configuration and Windows folders are placed and that the private
 * ones are made with mode 0700, open to their owner alone. The folders are made on demand by the
 * calls under test, inside a scratch folder seen as drive S:. The tests then look at the host side
 * to see what was really created.
 */
#include "platform/system/private_folders.h"

#include <unistd.h>

#include "platform/system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
namespace fs = std::filesystem;

class PrivateFoldersTest : public ScratchDrive {};

TEST_F(PrivateFoldersTest, TemporaryFolderIsPrivateToTheUser) {
  char path[300];
  const win::DWORD length = win::GetTempPath(sizeof path, path);
  ASSERT_GT(length, 0u);
  const std::string expected = "S:\\tmp\\marquee-" + std::to_string(geteuid()) + "\\";
  EXPECT_EQ(std::string(path, length), expected);
  EXPECT_EQ(Mode("tmp/marquee-" + std::to_string(geteuid())), 0700u);
  // Four bytes are too few, so the answer is the needed size, which counts the NUL.
  EXPECT_EQ(win::GetTempPath(4, path), length + 1);
}

TEST_F(PrivateFoldersTest, AForeignNameIsNeverUsed) {
  // A link where the folder should be (someone else's trap) is left alone.
  const std::string name = "tmp/marquee-" + std::to_string(geteuid());
  fs::create_directories(Host("elsewhere"));
  // The link leads to a real folder, so a check that followed links would accept it.
  ASSERT_EQ(symlink(Host("elsewhere").c_str(), Host(name).c_str()), 0);
  char path[300];
  const win::DWORD length = win::GetTempPath(sizeof path, path);
  ASSERT_GT(length, 0u);
  const std::string answer(path, length);
  EXPECT_NE(answer, "S:\\" + std::string("tmp\\marquee-") + std::to_string(geteuid()) + "\\");
  // The answer is a different name with the same beginning, in the same place.
  EXPECT_EQ(answer.rfind("S:\\tmp\\marquee-", 0), 0u);
  std::string host;
  ASSERT_EQ(platform::files::PrivateTempFolder(host), 0u);
  struct stat info {};
  // lstat looks at the name itself, so a link to a folder would not pass as one.
  ASSERT_EQ(lstat(host.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(PrivateFoldersTest, ConfigurationAndWindowsFolders) {
  // With config removed, the call has to make every level of the path.
  fs::remove_all(Host("config"));
  setenv("XDG_CONFIG_HOME", Host("config/deeper").c_str(), 1);
  char path[300];
  const win::UINT length = win::GetWindowsDirectory(path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_STREQ(path, "S:\\config\\deeper\\marquee\\windows");
  EXPECT_EQ(Mode("config/deeper/marquee"), 0700u);
  EXPECT_TRUE(fs::is_directory(Host("config/deeper/marquee/windows")));
  // Without the variable the folder is under the home folder.
  unsetenv("XDG_CONFIG_HOME");
  const char* old_home = getenv("HOME");
  // The value is copied because setenv may invalidate what getenv returned; afterwards the old
  // pointer only tells whether HOME was set.
  const std::string saved = old_home != nullptr ? old_home : "";
  setenv("HOME", Host("home").c_str(), 1);
  fs::create_directories(Host("home"));
  std::string host;
  EXPECT_EQ(platform::files::ConfigurationFolder(host), 0u);
  EXPECT_EQ(host, Host("home/.config/marquee"));
  EXPECT_EQ(Mode("home/.config/marquee"), 0700u);
  if (old_home != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
