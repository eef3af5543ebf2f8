/*
 * Checks the Windows profile calls that read and write INI settings, mostly by comparing the exact
 * text of the file before and after. The files lie in a scratch folder seen as drive S:, and names
 * without a folder go to the Windows folder inside it. Each call works on the file itself, so
 * tests can change it between calls and see the effect at once.
 */
#include "platform/system/private_profile.h"

#include <unistd.h>

#include "platform/base/error_text.h"
#include "platform/system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
namespace fs = std::filesystem;

class PrivateProfileTest : public ScratchDrive {
 protected:
  // The default "-" tells a missing key from an empty value. The result is cut to 63 characters by
  // the buffer.
  std::string Get(const char* section, const char* key, const char* file, const char* fallback = "-") {
    char buffer[64];
    win::GetPrivateProfileString(section, key, fallback, buffer, sizeof buffer, file);
    return buffer;
  }
};

TEST_F(PrivateProfileTest, ReadsAndWritesThroughTheFile) {
  Write("app.ini", "; settings\n[Main]\nspeed = 5\n");
  EXPECT_EQ(Get("main", "SPEED", "S:\\app.ini"), "5");
  EXPECT_EQ(Get("main", "other", "S:\\app.ini"), "-");
  EXPECT_TRUE(win::WritePrivateProfileString("main", "other", "x y", "S:\\app.ini"));
  // Section and key match in any case, and existing lines keep their spelling, spaces and line
  // ends. Only the added line is in the writer's own form: no spaces around "=" and CRLF at the
  // end.
  EXPECT_EQ(Read("app.ini"), "; settings\n[Main]\nspeed = 5\nother=x y\r\n");
  // Another writer's change is read at once: there is no cache.
  Write("app.ini", "[main]\nspeed=9\n");
  EXPECT_EQ(Get("main", "speed", "S:\\app.ini"), "9");
  // A null value removes the key but leaves the heading; a null key, below, removes the whole
  // section.
  EXPECT_TRUE(win::WritePrivateProfileString("main", "speed", nullptr, "S:\\app.ini"));
  EXPECT_EQ(Read("app.ini"), "[main]\n");
  EXPECT_TRUE(win::WritePrivateProfileString("main", nullptr, nullptr, "S:\\app.ini"));
  EXPECT_EQ(Read("app.ini"), "");
}

TEST_F(PrivateProfileTest, CutsToTheBufferAndAnswersTheDefault) {
  Write("a.ini", "[s]\nk=" + std::string(100, 'v') + "\n");
  char buffer[10];
  // Ten bytes hold nine characters and the NUL, and the result does not count the NUL.
  EXPECT_EQ(win::GetPrivateProfileString("s", "k", "", buffer, sizeof buffer, "S:\\a.ini"), 9u);
  EXPECT_EQ(std::string(buffer), std::string(9, 'v'));
  EXPECT_EQ(win::GetPrivateProfileString("s", "none", "dflt", buffer, sizeof buffer, "S:\\a.ini"), 4u);
  EXPECT_STREQ(buffer, "dflt");
  // A null default reads as empty text.
  EXPECT_EQ(win::GetPrivateProfileString("s", "k", nullptr, buffer, sizeof buffer, "S:\\missing.ini"), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST_F(PrivateProfileTest, MissingFilesAreMadeOnlyInExistingFolders) {
  EXPECT_TRUE(win::WritePrivateProfileString("s", "k", "v", "S:\\new.ini"));
  EXPECT_EQ(Read("new.ini"), "[s]\r\nk=v\r\n");
  EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "v", "S:\\no\\new.ini"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  // Removing a key from a file that does not exist succeeds, as there is nothing to do, and must
  // not create the file.
  EXPECT_TRUE(win::WritePrivateProfileString("s", "k", nullptr, "S:\\absent.ini"));
  EXPECT_FALSE(Exists("absent.ini"));
}

TEST_F(PrivateProfileTest, BareNamesLiveInTheWindowsFolder) {
  EXPECT_TRUE(win::WritePrivateProfileString("windows", "device", "Printer,drv,LPT1:", "win.ini"));
  EXPECT_EQ(Read("config/marquee/windows/win.ini"), "[windows]\r\ndevice=Printer,drv,LPT1:\r\n");
  char buffer[64];
  // GetProfileString takes no file name: it reads win.ini in the Windows folder, the file just
  // written under its bare name.
  EXPECT_EQ(win::GetProfileString("Windows", "Device", "", buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "Printer,drv,LPT1:");
}

TEST_F(PrivateProfileTest, KeepsModeAndWritesAtTheLinksTarget) {
  Write("real.ini", "[s]\nk=1\n");
  // An uncommon mode, so that a rewritten file with default rights would be noticed.
  chmod(Host("real.ini").c_str(), 0640);
  ASSERT_EQ(symlink(Host("real.ini").c_str(), Host("link.ini").c_str()), 0);
  EXPECT_TRUE(win::WritePrivateProfileString("s", "k", "2", "S:\\link.ini"));
  struct stat info {};
  // Saving by replacing the given name would turn the link into a plain file; lstat shows that it
  // is still a link.
  ASSERT_EQ(lstat(Host("link.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Read("real.ini"), "[s]\nk=2\r\n");
  EXPECT_EQ(Mode("real.ini"), 0640u);
  // The mask is fixed so that the expected mode does not depend on who runs the test: 0666 without
  // 022 is 0644.
  const mode_t old_mask = umask(022);
  EXPECT_TRUE(win::WritePrivateProfileString("s", "k", "v", "S:\\fresh.ini"));
  umask(old_mask);
  EXPECT_EQ(Mode("fresh.ini"), 0644u);
}

TEST_F(PrivateProfileTest, RefusesWhatWouldNotReadBack) {
  // Each of these would be read back as something else: "]" ends the heading early, "=" moves the
  // split between key and value, "[" starts a heading, ";" starts a comment, and a line break cuts
  // the text in two. A blank key or a null section names nothing.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"s]", "k", "v"}, {"s", "k=", "v"}, {"s", "[k", "v"}, {"s", ";k", "v"}, {"s", "k", "a\nb"},
               {"s\r", "k", "v"}, {"s", " ", "v"}, {nullptr, "k", "v"}};
  for (const auto& c : cases) {
    EXPECT_FALSE(win::WritePrivateProfileString(c.section, c.key, c.value, "S:\\r.ini"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(Exists("r.ini"));
}

TEST_F(PrivateProfileTest, FilesAbove16MiBReadAsEmptyAndAreNeverRewritten) {
  // The two lines before the filler take 10 bytes, so with 16 MiB - 9 more the file is exactly one
  // byte over the limit.
  const std::string big = "[s]\r\nk=v\r\n" + std::string((16u << 20) - 9, ';');
  Write("big.ini", big);
  EXPECT_EQ(Get("s", "k", "S:\\big.ini"), "-");
  // Reading treats the file as empty, so a write built on that reading would wipe its contents; it
  // has to fail instead.
  EXPECT_FALSE(win::WritePrivateProfileString("s", "j", "w", "S:\\big.ini"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(Read("big.ini").size(), big.size());
}

TEST_F(PrivateProfileTest, ReadOnlyFilesAreNotWritten) {
  Write("ro.ini", "[s]\nk=1\n");
  // Renaming a new file over this one would need rights on the folder only, so the file's own mode
  // has to be respected for the write to fail.
  chmod(Host("ro.ini").c_str(), 0444);
  EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "2", "S:\\ro.ini"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("ro.ini"), "[s]\nk=1\n");
}

}  // namespace
