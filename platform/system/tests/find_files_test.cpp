/*
 * Tests file searches by DOS pattern at three levels: the matcher alone, the FindFirstFile family,
 * and the run-time library's _findfirst family. The searches run over files placed on the host
 * side of S:. In both families the opening call already delivers the first record, the next call
 * is repeated until it reports the end, and the search is then closed.
 */
#include "platform/system/find_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/base/error_text.h"
#include "platform/system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
namespace fs = std::filesystem;

class FindFilesTest : public ScratchDrive {
 protected:
  // Returns the names in the order delivered. A search that cannot start gives an empty list
  // without saying why, so tests that care about the error call FindFirstFile themselves.
  std::vector<std::string> Names(const char* pattern) {
    std::vector<std::string> names;
    win::WIN32_FIND_DATA data{};
    win::HANDLE search = win::FindFirstFile(pattern, &data);
    if (search == win::INVALID_HANDLE_VALUE) return names;
    do {
      names.emplace_back(data.cFileName);
    } while (win::FindNextFile(search, &data));
    // Checked before FindClose, which could change the last error; the loop must have ended
    // because the names ran out.
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
    EXPECT_TRUE(win::FindClose(search));
    return names;
  }
};

TEST(DosPatternTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The DOS rules differ from plain globbing: "*.*" also matches names without a dot, "*." matches
  // only those, and "abc.*" accepts a bare "abc". \xC4 and \xE4 are the two cases of one
  // Windows-1252 letter, so case folding must reach beyond ASCII.
  const Case cases[] = {
      {"*", "README", true},      {"*.*", "README", true},   {"*.*", "a.b.c", true},   {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false}, {"?.txt", "ab.txt", false}, {"a?c", "ABC", true},   {"*.", "README", true},
      {"*.", "a.txt", false},     {"abc.*", "abc", true},    {"a*b*c", "aXbYc", true},  {"a*b*c", "aXbY", false},
      {"\xC4*", "\xE4rger", true}, {"x", "y", false},         {"*a", "bbba", true},      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::files::MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST_F(FindFilesTest, ListsInNameOrderWithDotsOutsideTheRoot) {
  Write("b.txt", "12345");
  Write("a.TXT", "");
  Write("c.dat", "");
  fs::create_directories(Host("sub"));
  // config and tmp are not made by this test; they are already in the root. The root lists no dot
  // entries, while the empty sub folder below lists both.
  EXPECT_EQ(Names("S:\\*.*"), (std::vector<std::string>{"a.TXT", "b.txt", "c.dat", "config", "sub", "tmp"}));
  EXPECT_EQ(Names("S:\\sub\\*"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(Names("S:\\*.txt"), (std::vector<std::string>{"a.TXT", "b.txt"}));
  // A pattern without wildcards is a lookup that returns the stored spelling, not the one asked
  // for.
  EXPECT_EQ(Names("s:\\B.TXT"), (std::vector<std::string>{"b.txt"}));
  win::WIN32_FIND_DATA data{};
  EXPECT_EQ(win::FindFirstFile("S:\\*.none", &data), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win::FindFirstFile("S:\\missing\\*", &data), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(FindFilesTest, RecordsOfTheRunTimeSearch) {
  Write("file.bin", std::string(1234, 'x'));
  Write(".dot", "");
  fs::create_directories(Host("folder"));
  Write("ro", "");
  chmod(Host("ro").c_str(), 0444);
  ASSERT_EQ(symlink(Host("folder").c_str(), Host("ln").c_str()), 0);
  const std::string long_name(300, 'n');
  Write(long_name.substr(0, 255), "");  // the host's own limit is 255 bytes
  Write("\xE9t\xE9.txt", "");

  win::_finddata_t record{};
  const std::intptr_t search = win::_findfirst("S:\\*", &record);
  ASSERT_NE(search, -1);
  std::vector<std::pair<std::string, unsigned>> seen;
  do {
    seen.emplace_back(record.name, record.attrib);
    if (std::string(record.name) == "file.bin") {
      EXPECT_EQ(record.size, 1234u);
      EXPECT_GT(record.time_write, 0);
    }
  } while (win::_findnext(search, &record) == 0);
  EXPECT_EQ(win::_findclose(search), 0);
  // Gives -1 for a name the search never returned, since 0 is a valid answer: a plain file without
  // attributes.
  auto attributes_of = [&](const std::string& name) -> int {
    for (const auto& [n, a] : seen) {
      if (n == name) return static_cast<int>(a);
    }
    return -1;
  };
  EXPECT_EQ(attributes_of("file.bin"), 0);
  EXPECT_EQ(attributes_of(".dot"), 0x02);
  EXPECT_EQ(attributes_of("folder"), 0x10);
  EXPECT_EQ(attributes_of("ro"), 0x01);
  EXPECT_EQ(attributes_of("ln"), 0x10 | 0x400);
  EXPECT_EQ(attributes_of("\xE9t\xE9.txt"), 0);
  EXPECT_EQ(attributes_of(long_name.substr(0, 255)), 0);  // 255 bytes fit in 259
  // The search is already closed, so its handle must be refused.
  EXPECT_EQ(win::_findnext(search, &record), -1);
}

TEST_F(FindFilesTest, FileOfFourGigabytesReadsAsAllOnesInTheRunTimeRecord) {
  const int fd = open(Host("huge").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // The length is 4 GB + 5, set without writing data, so the test needs hardly any disk space.
  ASSERT_EQ(ftruncate(fd, 0x100000000LL + 5), 0);  // sparse
  close(fd);
  win::_finddata_t record{};
  const std::intptr_t search = win::_findfirst("S:\\huge", &record);
  ASSERT_NE(search, -1);
  // The size does not fit the record's 32 bits. Keeping only the low half would report 5 bytes, so
  // all ones are expected instead.
  EXPECT_EQ(record.size, 0xFFFFFFFFu);
  win::_findclose(search);
  win::WIN32_FIND_DATA data{};
  win::HANDLE handle = win::FindFirstFile("S:\\huge", &data);
  ASSERT_NE(handle, win::INVALID_HANDLE_VALUE);
  // Here the size is split in two: 1 * 4 GB + 5.
  EXPECT_EQ(data.nFileSizeHigh, 1u);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  win::FindClose(handle);
}

}  // namespace
