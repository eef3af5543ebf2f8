/*
 * Starts real programs through the shell calls and judges them by the files they write on the
 * scratch drive. The calls do not hand back the program's output, so the tests poll for it. Return
 * values follow the old Windows rule that anything above 32 is a success.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/shell.h"
#include "platform/system/tests/system_test_support.h"

namespace {

constexpr int kShowNormal = 1;

class ShellTest : public system_test::ScratchDrive {
 protected:
  // Waits up to five seconds for a file that a started program writes.
  std::string WaitForFile(const std::string& relative) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(Host(relative), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      // The final newline marks the output as complete; without it a half-written file could be
      // returned.
      if (!s.str().empty() && s.str().back() == '\n') return s.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  void TearDown() override {
    unsetenv("MARQUEE_URL_OPENER");
    ScratchDrive::TearDown();
  }
};

TEST_F(ShellTest, OpenerGetsTheFileAsItsOneArgument) {
  // The script writes its argument count and first argument to out.txt in its own folder.
  Write("opener.sh", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/out.txt\"\n");
  chmod(Host("opener.sh").c_str(), 0755);
  setenv("MARQUEE_URL_OPENER", Host("opener.sh").c_str(), 1);
  // Blanks, semicolon, ampersand and $(x) must arrive literally, which they would not if a shell
  // parsed the address.
  EXPECT_GT(win::ShellExecute(nullptr, "open", "http://h/a b;c&d $(x)", nullptr, nullptr, kShowNormal), 32);
  EXPECT_EQ(WaitForFile("out.txt"), "1|http://h/a b;c&d $(x)\n");
}

TEST_F(ShellTest, OpenerThatCannotStartAndOtherVerbs) {
  setenv("MARQUEE_URL_OPENER", Host("missing-opener").c_str(), 1);
  EXPECT_LE(win::ShellExecute(nullptr, "open", "http://h/", nullptr, nullptr, kShowNormal), 32);
  EXPECT_EQ(win::ShellExecute(nullptr, "print", "http://h/", nullptr, nullptr, kShowNormal), 31);
  EXPECT_EQ(win::ShellExecute(nullptr, "open", "", nullptr, nullptr, kShowNormal), 31);
}

TEST_F(ShellTest, WinExecSplitsAndStarts) {
  // With sh -c the first word after the command becomes $0, so the output shows that the quoted
  // "two words" stayed one argument.
  EXPECT_EQ(win::WinExec(("sh -c \"echo $0 > '" + Host("exec.txt") + "'\" \"two words\"").c_str(), kShowNormal), 33u);
  EXPECT_EQ(WaitForFile("exec.txt"), "two words\n");
  EXPECT_EQ(win::WinExec("no-such-program-of-marquee", kShowNormal), 2u);
  EXPECT_LT(win::WinExec("", kShowNormal), 32u);
}

}  // namespace
