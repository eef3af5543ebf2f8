/*
 * Checks the path, disk and file helpers on the scratch drive S:, plus the text-only path helpers,
 * which touch no files. The file tests first create what they need and then look at answers,
 * output text and sometimes the disk itself. Several steps depend on files left by earlier ones in
 * the same test, so their order matters. Free space is read through a replaceable query, which
 * lets sizes no real disk would report be tried.
 */
#include "system/file_utilities.h"

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;

class FileUtilitiesTest : public ScratchDrive {};

// The marker text shows whether the output was written: an expected "" proves that GetLongPath
// cleared it on failure instead of leaving it alone.
std::string Long(const char* path) {
  CRefString out("untouched");
  GetLongPath(path, out);
  return out.CStr();
}

TEST_F(FileUtilitiesTest, LongPathsTakeTheStoredSpelling) {
  // The mixed case is the point: the queries below spell these names differently and must get the
  // stored spelling back.
  Write("Dir/File.Txt", "x");
  Write("Dir/Sub/deep.bin", "x");
  const struct {
    const char* path;
    const char* answer;
  } cases[] = {
      {"S:\\dir\\file.txt", "S:\\Dir\\File.Txt"},
      {"s:\\DIR\\SUB\\", "s:\\Dir\\Sub\\"},  // the drive as written
      {"S:\\Dir\\Sub\\..\\File.Txt", "S:\\Dir\\File.Txt"},
      {"S:\\", "S:\\"},
      {"S:", "S:\\"},
      {"S:\\dir\\missing.txt", ""},
      {"S:\\missing\\file.txt", ""},
      {"S:\\dir\\*.txt", ""},
      {"S:\\d?r\\file.txt", ""},
      {"\\\\server\\share\\file.txt", ""},
      {"Q:\\unmapped", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Long(c.path), c.answer) << c.path;
  CRefString out;
  // The short form here is the stored long name, not an abbreviated alias.
  GetShortPath("S:\\dir\\file.txt", out);
  EXPECT_STREQ(out.CStr(), "S:\\Dir\\File.Txt");
}

TEST(PathTextTest, ExtensionsAndTrailingSeparators) {
  // The last extension alone is replaced, so "b.tar.gz" becomes "b.tar.zip". The dot in the new
  // extension is optional, an empty extension removes the old one with its dot, and an empty path
  // stays empty.
  const struct {
    const char* path;
    const char* extension;
    const char* answer;
  } extensions[] = {
      {"c:\\a\\b.txt", "bmp", "c:\\a\\b.bmp"}, {"c:\\a\\b.txt", ".bmp", "c:\\a\\b.bmp"}, {"c:\\a\\b", "x", "c:\\a\\b.x"},
      {"b.tar.gz", "zip", "b.tar.zip"},       {"", "x", ""},                         {"c:\\a\\b.txt", "", "c:\\a\\b"},
  };
  for (const auto& c : extensions) {
    CRefString path(c.path);
    SetPathExtension(path, c.extension);
    EXPECT_STREQ(path.CStr(), c.answer) << c.path;
  }
  // Removal spares "C:\\", where the backslash is part of the root, but also "\\" and "ab\\", so
  // the exemption is not limited to drive roots.
  const struct {
    const char* text;
    const char* added;
    const char* removed;
  } separators[] = {
      {"", "", ""}, {"C:\\", "C:\\", "C:\\"}, {"C:\\dir", "C:\\dir\\", "C:\\dir"}, {"C:\\dir\\", "C:\\dir\\", "C:\\dir"},
      {"\\", "\\", "\\"}, {"ab\\", "ab\\", "ab\\"},
  };
  for (const auto& c : separators) {
    CRefString added(c.text);
    AddTrailingBackslash(added);
    EXPECT_STREQ(added.CStr(), c.added) << c.text;
    CRefString removed(c.text);
    RemoveTrailingBackslash(removed);
    EXPECT_STREQ(removed.CStr(), c.removed) << c.text;
  }
}

std::uint64_t g_free_bytes = 0;
// Ignores the path and reports g_free_bytes, so one path can give a different answer for each row.
bool FakeFreeSpace(const char*, std::uint64_t& free_bytes) {
  free_bytes = g_free_bytes;
  return true;
}

TEST_F(FileUtilitiesTest, FreeSpaceInKilobytes) {
  // An empty path and a missing folder both give -1, which is distinct from the -2 for a count
  // that is too large.
  EXPECT_EQ(GetDiskFreeSpaceKB(""), -1);
  EXPECT_GT(GetDiskFreeSpaceKB("S:\\"), 0);
  EXPECT_EQ(GetDiskFreeSpaceKB("S:\\missing\\"), -1);
  SetFreeSpaceQueryForTesting(&FakeFreeSpace);
  // Bytes are divided by 1024 and rounded down, so 1023 gives 0. The largest answer comes from
  // 2^41 - 1024 bytes, which is 2^31 - 1 kilobytes; 1024 bytes more no longer fit.
  const struct {
    std::uint64_t bytes;
    std::int32_t answer;
  } cases[] = {
      {0, 0},
      {1023, 0},
      {5u << 10, 5},
      {(1ull << 41) - 1024, 0x7FFFFFFF},
      {1ull << 41, -2},  // the count of kilobytes no longer fits a script integer
      {1ull << 42, -2},
      {~0ull, -2},
  };
  for (const auto& c : cases) {
    g_free_bytes = c.bytes;
    EXPECT_EQ(GetDiskFreeSpaceKB("S:\\"), c.answer) << c.bytes;
  }
  // The query is shared state, so the fake must not stay in place for later tests.
  SetFreeSpaceQueryForTesting(nullptr);
}

TEST_F(FileUtilitiesTest, TemporaryNames) {
  char path[260];
  // The fifth argument asks for the file to be created, and the last is the number before the
  // first one tried: 0 starts at 1, 41 at 42.
  const std::int32_t first = MakeTempFileName("S:", "kv", path, ".wav", 1, 0);
  EXPECT_EQ(first, 1);
  EXPECT_STREQ(path, "S:\\kv1.wav");
  EXPECT_EQ(MakeTempFileName("S:", "kv", path, ".wav", 1, 0), 2);  // 1 is taken now
  // The extension is cut at the colon, leaving ".a".
  EXPECT_EQ(MakeTempFileName("S:", "x", path, "a:b", 0, 41), 42);
  EXPECT_STREQ(path, "S:\\x42.a");
  EXPECT_FALSE(Exists("x42.a"));  // reserved only
  EXPECT_EQ(MakeTempFileName("S:", "y", path, nullptr, 1, 0), 1);
  EXPECT_STREQ(path, "S:\\y1.tmp");
  EXPECT_TRUE(Exists("y1.tmp"));
  // In the private temporary folder by default.
  ASSERT_GT(MakeTempFileName(nullptr, "kv", path, "dat", 1, 0), 0);
  // A prefix test, since the rest of the folder name is not fixed.
  EXPECT_EQ(std::string(path).rfind("S:\\tmp\\marquee-", 0), 0u);
  EXPECT_EQ(MakeTempFileName("S:\\no such folder", "kv", path, "dat", 1, 0), 0);
}

TEST_F(FileUtilitiesTest, QueriesAndOperations) {
  Write("f.txt", "12345");
  MakeFolder("folder");
  EXPECT_EQ(PathExists("S:\\F.TXT"), 1);
  EXPECT_EQ(PathExists("S:\\none"), 0);
  EXPECT_EQ(IsDirectoryPath("S:\\folder"), 1);
  EXPECT_EQ(IsDirectoryPath("S:\\f.txt"), 0);
  EXPECT_EQ(GetFileSizeByName("S:\\f.txt"), 5u);
  EXPECT_EQ(GetFileSizeByName("S:\\folder"), 0u);
  // The target comes first: f.txt becomes g.txt, which the copies below use.
  EXPECT_EQ(MovePath("S:\\g.txt", "S:\\f.txt"), 1);
  EXPECT_EQ(CopyFileTo("S:\\g.txt", "S:\\h.txt", 0), 0);
  EXPECT_EQ(CopyFileTo("S:\\g.txt", "S:\\G.TXT", 0), 1);  // onto itself
  // Read straight after the copy, before another call can change it. Copying a file onto itself
  // answers 1 yet still leaves this error.
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(CopyFileTo("S:\\g.txt", "S:\\h.txt", 1), 1);
  EXPECT_EQ(CreateDirectoryPath("S:\\made"), 1);
  EXPECT_EQ(DeletePath("S:\\made"), 1);
  EXPECT_EQ(DeletePath("S:\\h.txt"), 1);
  EXPECT_EQ(DeletePath("S:\\h.txt"), 0);
  EXPECT_EQ(GetPathDriveType("S:\\"), 3u);
  EXPECT_EQ(GetPathDriveType("Q:\\"), 1u);
  EXPECT_EQ(SetWorkingDirectory("S:\\nothing"), 0);
}

}  // namespace
