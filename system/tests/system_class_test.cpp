/*
 * Table tests for functions that turn plain input into plain answers, with no fixture and no
 * files. They cover the operating system constant, the colour index, the check and classification
 * of URLs, and the two text steps used for opening one: cutting a browser command at its
 * placeholder and completing the address.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/browse_url.h"
#include "system/system_class.h"

namespace {

TEST(SystemClass, OsConstantOfEveryVersionRow) {
  // Platform 1 is decided by the minor version, with 9 for a minor it does not know. On platform 2
  // only major 5 is split, minor 0 giving 8 and higher ones 10; the other majors give 3.
  struct {
    unsigned platform, major, minor;
    int os;
  } rows[] = {
      {1, 4, 0, 1},  {1, 4, 10, 2}, {1, 4, 90, 7}, {1, 4, 3, 9},   // the 95 family
      {2, 5, 0, 8},  {2, 5, 1, 10}, {2, 5, 2, 10},                 // 2000, XP and later fives
      {2, 4, 0, 3},  {2, 3, 51, 3}, {2, 6, 0, 3},                  // other NT majors
      {3, 2, 0, 0},  {0, 3, 1, 6},  {4, 5, 1, 6},                  // CE, Win32s, unknown
  };
  for (const auto& r : rows) EXPECT_EQ(OsConstantFor(r.platform, r.major, r.minor), r.os) << r.platform << " " << r.major << "." << r.minor;
}

TEST(SystemClass, ColourIndexTable) {
  // The script's numbering differs from the system's, so 0 maps to 21 and 25 to 5. Valid indices
  // run from 0 to 27, and others give -1.
  EXPECT_EQ(WindowsColourIndex(0), 21);
  EXPECT_EQ(WindowsColourIndex(25), 5);   // SYSCOLOR_WINDOW
  EXPECT_EQ(WindowsColourIndex(27), 8);
  EXPECT_EQ(WindowsColourIndex(28), -1);
  EXPECT_EQ(WindowsColourIndex(-1), -1);
}

// The scheme counts only when valid is true; in rejected rows it is a filler.
struct UrlCase {
  std::string url;
  bool valid;
  int scheme;
};

TEST(ClassifyUrl, SchemesHostsPathsAndPorts) {
  // The limit applies to the host and the path separately: 2084 characters pass and 2085 fail. The
  // slash belongs to the path, so the longest accepted one is "/" plus 2083 letters, hence the
  // substr(1) below.
  const std::string long_part(2084, 'a');
  const std::string too_long(2085, 'a');
  const UrlCase cases[] = {
      {"ftp://host/file", true, 1},
      {"gopher://host/", true, 2},
      {"http://example.com/", true, 3},
      {"HTTP://example.com", true, 3},
      {"https://example.com/a?b=c#d", true, 4},
      {"file:///tmp/x.html", true, 5},
      {"news://server/group", true, 6},
      {"mailto:someone@example.com", true, 7},
      {"mailto:", true, 7},
      {"Mailto:x@y", true, 3},  // not the lower-case prefix: "Mailto:x" is taken for a user name
      {"telnet://host", true, 0},
      {"svn+ssh://host/repo", true, 0},
      {"example.com/path", true, 3},           // a bare host is checked as http
      {"example.com", true, 3},
      {"user:secret@example.com/x", true, 3},  // user and password removed for the check
      {"http://user:pw@example.com:8080/", true, 3},
      {"http://host:1/", true, 3},
      {"http://host:65535/", true, 3},
      {"http://host:0/", false, 0},
      {"http://host:65536/", false, 0},
      {"http://host:123456/", false, 0},
      {"http://host:/", false, 0},
      {"http://host:8x/", false, 0},
      {"http://" + long_part + "/", true, 3},
      {"http://" + too_long + "/", false, 0},
      {"http://host/" + long_part.substr(1), true, 3},
      {"http://host/" + too_long, false, 0},
      {"http://host/a b&c;d\"e", true, 3},
      {"1abc://host", false, 0},
      {"://host", false, 0},
      {"a b://host", false, 0},
      {"", false, 0},
      {"http://", false, 0},
      {"http:///path", false, 0},
  };
  for (const UrlCase& c : cases) {
    std::int32_t scheme = -1;
    EXPECT_EQ(ClassifyUrl(c.url, scheme), c.valid) << c.url.substr(0, 80);
    // The scheme is left unchecked for a rejected URL, so callers should not rely on it there.
    if (c.valid) {
      EXPECT_EQ(scheme, c.scheme) << c.url.substr(0, 80);
    }
  }
}

TEST(ClassifyUrl, ManyHundredCharactersAreFine) {
  std::int32_t scheme = 0;
  // 620 characters in total, well inside the limit for each part.
  EXPECT_TRUE(ClassifyUrl("http://example.com/" + std::string(300, 'p') + "?" + std::string(300, 'q'), scheme));
  EXPECT_EQ(scheme, 3);
}

TEST(BrowseUrl, PlaceholderCut) {
  // The command is cut where the placeholder starts, and everything after it is dropped, such as
  // "-new". For the quoted form the cut falls before its opening quote. A quote that is never
  // closed does not make that form, so "\"%1" is cut at the percent sign and keeps the quote.
  struct {
    const char* command;
    const char* cut;
  } cases[] = {
      {"\"C:\\Browser\\b.exe\" \"%1\"", "\"C:\\Browser\\b.exe\" "},
      {"C:\\b.exe -url \"%1\" -new", "C:\\b.exe -url "},
      {"C:\\b.exe %1 more", "C:\\b.exe "},
      {"C:\\b.exe %1 \"%1\"", "C:\\b.exe %1 "},  // the quoted one wins
      {"C:\\b.exe -nohome", "C:\\b.exe -nohome"},
      {"", ""},
      {"%1", ""},
      {"\"%1", "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtPlaceholder(c.command), c.cut) << c.command;
}

TEST(BrowseUrl, OpenerText) {
  EXPECT_EQ(UrlForOpener("example.com/x"), "http://example.com/x");
  EXPECT_EQ(UrlForOpener("ftp://h/f"), "ftp://h/f");
  EXPECT_EQ(UrlForOpener("mailto:a@b"), "mailto:a@b");
  EXPECT_EQ(UrlForOpener("odd://x"), "odd://x");
}

}  // namespace
