/*
 * Checks that win::_splitpath divides a path into drive, directory, name and extension, and that
 * win::_makepath joins such parts again. Each table test runs rows of input and expected output
 * through one function; separate cases feed parts longer than the output buffers.
 */
#include "platform/system/split_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitPathTest, Table) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  };
  // The last dot starts the extension, so "c.d.e" gives "c.d" and ".e", but a dot before the last
  // separator belongs to the directory, as in "\dir.x\". Both slashes count as separators.
  const Case cases[] = {
      {"C:\\dir\\file.txt", "C:", "\\dir\\", "file", ".txt"},
      {"c:file", "c:", "", "file", ""},
      {"\\a/b\\c.d.e", "", "\\a/b\\", "c.d", ".e"},
      {"name.", "", "", "name", "."},
      {".profile", "", "", "", ".profile"},
      {"C:\\dir.x\\file", "C:", "\\dir.x\\", "file", ""},
      {"", "", "", "", ""},
      {"x:", "x:", "", "", ""},
  };
  for (const Case& c : cases) {
    char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
    win::_splitpath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
}

TEST(SplitPathTest, LongPartsAreCut) {
  const std::string path = "C:\\" + std::string(400, 'd') + "\\" + std::string(400, 'n') + "." + std::string(400, 'e');
  char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
  win::_splitpath(path.c_str(), drive, dir, name, ext);
  // The directory part is 402 characters with its two backslashes; 255 of them remain, followed by
  // the terminator.
  EXPECT_EQ(std::string(dir).size(), 255u);
  EXPECT_EQ(std::string(name), std::string(255, 'n'));
  EXPECT_EQ(std::string(ext).size(), 255u);
  win::_splitpath(path.c_str(), nullptr, nullptr, nullptr, ext);  // null parts are skipped
}

TEST(MakePathTest, Table) {
  struct Case {
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    const char* path;
  };
  // The colon, the backslash after the directory and the dot are added just where the part lacks
  // them.
  const Case cases[] = {
      {"C", "\\dir\\", "file", "txt", "C:\\dir\\file.txt"},
      {"C:", "\\dir", "file", ".txt", "C:\\dir\\file.txt"},
      {nullptr, "a/", "b", nullptr, "a/b"},
      {"", "", "", "", ""},
      {"D", nullptr, "x", "", "D:x"},
  };
  for (const Case& c : cases) {
    char path[win::_MAX_PATH];
    win::_makepath(path, c.drive, c.dir, c.name, c.ext);
    EXPECT_STREQ(path, c.path);
  }
  char path[win::_MAX_PATH];
  const std::string long_name(500, 'z');
  win::_makepath(path, "C", "\\", long_name.c_str(), "txt");
  // The full path would take 3 + 500 + 4 = 507 characters.
  EXPECT_EQ(std::string(path).size(), 259u);
}

}  // namespace
