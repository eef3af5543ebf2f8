#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/command_line.h"

namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

const SplitCase kCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"prog", {"prog"}},
    {"prog a b", {"prog", "a", "b"}},
    {"  prog\ta\t\tb  ", {"prog", "a", "b"}},
    {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
    {"\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},  // backslashes in the program name are plain
    {"p \"a b\" c", {"p", "a b", "c"}},
    {"p a\"b c\"d", {"p", "ab cd"}},
    {"p \\\"x\\\"", {"p", "\"x\""}},             // \" is a literal quote
    {"p \\\\\"x y\\\\\"", {"p", "\\x y\\"}},       // \\" is one backslash, the quote groups
    {"p \\\\\\\"x", {"p", "\\\"x"}},               // \\\" is a backslash and a quote
    {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},           // backslashes before no quote stay
    {"p \"a\"\"b\"", {"p", "a\"b"}},               // "" inside a group is a quote
    {"p \"\"", {"p", ""}},                         // an empty group is an empty word
    {"p \"\" x", {"p", "", "x"}},
    {"p trail\\", {"p", "trail\\"}},
    {"p trail\\\\", {"p", "trail\\\\"}},
    {"p \"open", {"p", "open"}},
    {"p \"a\tb\"\tc", {"p", "a\tb", "c"}},
    {"sh -c \"exit $0\" 9", {"sh", "-c", "exit $0", "9"}},
};

TEST(SplitCommandLine, FollowsTheRunTimeRules) {
  for (const SplitCase& c : kCases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
  }
}

}  // namespace
