/*
 * Checks wildcard and path matching, list splitting, path order and the folder scan built on them.
 * The table-driven tests need no files, while the FileFinderTest cases write theirs through the
 * ScratchDrive fixture and find them under S:. The last test also needs the headless desktop,
 * where it holds down a key while scans run.
 */
#include "system/file_finder.h"

#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input_injection.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "system/tests/system_test_support.h"
#include "system/wildcard_match.h"

namespace {

using system_test::ScratchDrive;

// The codes tell failures apart: MATCH_ABORT when the text runs out first ("a?c" on "ab"),
// MATCH_END when text is left over ("abc" on "abcd"), MATCH_LITERAL for a different character and
// MATCH_RANGE for one that the set does not admit.
TEST(WildcardMatchTest, AnswersWithTheirCodes) {
  // MATCH_PATTERN marks a malformed pattern, such as an unclosed or empty set, a range without an
  // end or a lone closing backslash. A reversed range like "[c-a]" is still valid.
  const struct {
    const char* pattern;
    const char* text;
    int answer;
  } cases[] = {
      {"*.txt", "a.txt", MATCH_VALID}, {"a?c", "ab", MATCH_ABORT},    {"abc", "abcd", MATCH_END},
      {"a*", "", MATCH_ABORT},         {"*", "", MATCH_VALID},        {"[a-c]x", "bx", MATCH_VALID},
      {"[c-a]x", "bx", MATCH_VALID},   {"[!a-c]x", "bx", MATCH_RANGE}, {"[]a]", "a", MATCH_PATTERN},
      {"[a", "a", MATCH_PATTERN},      {"a\\*b", "a*b", MATCH_VALID}, {"a\\", "ab", MATCH_PATTERN},
      {"ab\\", "ab", MATCH_ABORT},     {"x", "y", MATCH_LITERAL},     {"[^x]y", "zy", MATCH_VALID},
      {"[a\\]]", "]", MATCH_VALID},    {"[a-]", "a", MATCH_PATTERN},  {"*x*", "abxcd", MATCH_VALID},
      {"*[0-9]", "abc", MATCH_ABORT},  {"?*?", "ab", MATCH_VALID},    {"\xE0*", "\xE0z", MATCH_VALID},
      {"[\x80-\xFF]", "a", MATCH_RANGE},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.answer) << c.pattern << " / " << c.text;
}

// A name without a dot matches both "*.*" and "*.", but "a.txt" does not match "*.". Leading
// folders and a trailing backslash are ignored, so "C:\dir\x.bmp\" matches "*.bmp".
TEST(WildcardMatchTest, NamesIgnoreCaseAndDotlessNames) {
  const struct {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"README", "*.*", 1},     {"README", "*.", 1},        {"README", "README", 1}, {"readme", "ReadMe", 1},
      {"Makefile", "Make*", 1}, {"bx", "[a-c]x", 1},       {"a.txt", "*.TXT", 1},   {"a.txt", "*.", 0},
      {"C:\\dir\\x.bmp\\", "*.bmp", 1}, {"x.bmp.old", "*.bmp", 0}, {"abc", "*c.", 1},  {"abc", "ab", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchName(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

TEST(FileFinderTablesTest, SplitListsComparePathsAndMatchPaths) {
  std::vector<std::string> list;
  // Empty pieces between, before and after separators are dropped.
  AddSplitList(list, ",,*.bmp,", ',');
  EXPECT_EQ(list, std::vector<std::string>{"*.bmp"});
  list.clear();
  const std::string piece259(259, 'p');
  const std::string piece260(260, 'q');
  // A piece of 260 characters is left out whole, not shortened, while one of 259 is kept. The
  // blank before x survives, so pieces are not trimmed.
  AddSplitList(list, (piece260 + ", x," + piece259).c_str(), ',');
  EXPECT_EQ(list, (std::vector<std::string>{" x", piece259}));
  list.clear();
  // With a null separator the list ends at the first empty piece, so "E:\" after the double null
  // is not read.
  AddSplitList(list, "C:\\\0D:\\\0\0E:\\\0", '\0');
  EXPECT_EQ(list, (std::vector<std::string>{"C:\\", "D:\\"}));

  EXPECT_LT(ComparePaths("C:\\d\\z.txt", "C:\\d\\a\\b.txt"), 0);  // files before subfolders' contents
  EXPECT_GT(ComparePaths("C:\\d\\a\\b.txt", "C:\\d\\z.txt"), 0);
  EXPECT_LT(ComparePaths("C:\\d\\A.txt", "C:\\d\\b.txt"), 0);
  EXPECT_EQ(ComparePaths("C:\\D\\a.TXT", "c:\\d\\A.txt"), 0);
  // A folder itself sorts before its contents.
  EXPECT_LT(ComparePaths("C:\\d\\a\\", "C:\\d\\a\\b.txt"), 0);
  EXPECT_LT(ComparePaths("", "x"), 0);

  // A pattern's folders are compared from the end of the path: "b\*.txt" matches C:\a\b\c.txt, but
  // "a\*.txt" does not, because a is not the file's direct folder. A pattern that ends in a
  // backslash needs a path that does too.
  const struct {
    const char* path;
    const char* pattern;
    int match;
  } paths[] = {
      {"C:\\a\\b\\c.txt", "*.txt", 1},      {"C:\\a\\b\\c.txt", "b\\*.txt", 1},    {"C:\\a\\b\\c.txt", "a\\b\\c.txt", 1},
      {"C:\\a\\b\\c.txt", "a\\*.txt", 0},   {"C:\\a\\b\\c.txt", "x\\*.txt", 0},    {"C:\\a\\b\\c.txt", "a\\b\\c\\*.txt", 0},
      {"C:\\a\\bak", "a\\bak", 1},           {"C:\\a\\bak", "*\\bak", 1},          {"C:\\a\\b\\", "b\\", 1},
      {"C:\\a\\b\\c.txt", "b\\", 0},        {"c.txt", "a\\c.txt", 0},              {"C:\\A\\B\\C.TXT", "b\\c.txt", 1},
  };
  for (const auto& c : paths) EXPECT_EQ(MatchPath(c.path, c.pattern), c.match) << c.path << " / " << c.pattern;

  // The root counts as a folder only without a drive: "\x.y" gives the folder "\", while
  // "C:\a\b\c.txt" gives just a and b. Text after the last backslash is the name, so "a\b" has the
  // name b, and a trailing backslash leaves it empty.
  const struct {
    const char* path;
    const char* drive;
    std::vector<std::string> folders;
    const char* name;
    const char* extension;
  } parts[] = {
      {"C:\\a\\b\\c.txt", "C:", {"a", "b"}, "c", ".txt"},
      {"\\x.y", "", {"\\"}, "x", ".y"},
      {"a\\b", "", {"a"}, "b", ""},
      {"name", "", {}, "name", ""},
      {"C:\\a\\b\\", "C:", {"a", "b"}, "", ""},
  };
  for (const auto& c : parts) {
    const PathParts split = SplitPathParts(c.path);
    EXPECT_EQ(split.drive, c.drive) << c.path;
    EXPECT_EQ(split.folders, c.folders) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
    EXPECT_EQ(split.extension, c.extension) << c.path;
  }
}

class FileFinderTest : public ScratchDrive {};

TEST_F(FileFinderTest, IteratorWorksOneEntryBehind) {
  Write("it/a.txt", "");
  Write("it/b.txt", "");
  CFindIterator search;
  ASSERT_EQ(search.FindFirst("S:\\it\\*.txt"), 1);
  EXPECT_EQ(search.FindFirst("S:\\it\\*.txt"), 0);  // one at a time
  std::vector<std::string> seen;
  int more = 1;
  while (more) {
    // FindNext makes the waiting entry current and tells whether another follows. It returns 1
    // with a.txt and 0 with b.txt, so the path must be recorded even after a 0 or the last file
    // would be lost.
    more = search.FindNext();
    seen.push_back(search.GetFilePath());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"S:\\it\\a.txt", "S:\\it\\b.txt"}));
  search.Close();
  EXPECT_EQ(search.GetFilePath(), "");
  EXPECT_EQ(search.FindNext(), 0);
}

TEST_F(FileFinderTest, SortedScanListsFilesBeforeSubfolderContents) {
  Write("s/z.txt", "");
  Write("s/a/b.txt", "");
  CFileFinder finder;
  finder.AddIncludePatterns("*.*");
  ASSERT_EQ(finder.Scan("S:\\s\\", FINDER_RECURSE | FINDER_SORTED | FINDER_LIST_FILES), 1);
  // By plain text "a\b.txt" would come before "z.txt", so this order shows the rule of files
  // first.
  EXPECT_EQ(finder.Results(), (std::vector<std::string>{"S:\\s\\z.txt", "S:\\s\\a\\b.txt"}));
}

// The scan polls the Esc key of the input layer before every entry.
TEST_F(FileFinderTest, EscHeldThroughTheInputLayerAbortsTheScan) {
  for (int i = 0; i < 5; ++i) Write("esc/f" + std::to_string(i) + ".txt", "");
  // Clears windows and key state left by earlier tests; the same call at the end keeps this test's
  // state from later ones.
  platform::headless::ResetDesktop();
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = &win::DefWindowProc;
  window_class.lpszClassName = "EscTest";
  win::RegisterClass(&window_class);
  win::HWND window = win::CreateWindowEx(0, "EscTest", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                         nullptr);
  ASSERT_NE(window, nullptr);
  // Only the key press is injected, so Esc counts as held until the release further down.
  ASSERT_TRUE(platform::InjectKey(window, win::VK_ESCAPE, true));

  CFileFinder finder;
  finder.AddIncludePatterns("*.*");
  EXPECT_EQ(finder.Scan("S:\\esc\\", FINDER_LIST_FILES | FINDER_LIST_DIRS), 0);
  EXPECT_TRUE(finder.Results().empty());
  {
    system_test::ScriptRun run;
    // The same abort seen from a script: no names are counted, and the first list element reads as
    // an empty text.
    ASSERT_EQ(run.Run("list = Disk.ListFiles('S:\\esc'); n = Disk.GetNFilenames(); first = list[0];"), 1) << run.ErrorText();
    EXPECT_EQ(run.Int("n"), 0);
    EXPECT_EQ(run.Text("first"), "");
  }
  ASSERT_TRUE(platform::InjectKey(window, win::VK_ESCAPE, false));
  CFileFinder again;
  again.AddIncludePatterns("*.*");
  // With the key released, the same folder gives all five files, which shows that the empty
  // results above came from Esc and not from missing files.
  EXPECT_EQ(again.Scan("S:\\esc\\", FINDER_LIST_FILES), 1);
  EXPECT_EQ(again.Results().size(), 5u);
  platform::headless::ResetDesktop();
}

}  // namespace
