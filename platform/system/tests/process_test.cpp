/*
 * Starts real child processes through the Windows calls and checks their exit codes, how they are
 * ended, what they inherit and that they are reaped. The helper Child closes the thread handle at
 * once and keeps the process handle until it is destroyed. Waiting is done by polling with a
 * limit, so a hanging child fails a test instead of blocking it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/kernel_object.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/process.h"

namespace {

struct Child {
  win::PROCESS_INFORMATION info{};
  bool Start(const std::string& line) {
    // CreateProcess takes a writable command line, so it gets a copy.
    std::string copy = line;
    win::STARTUPINFO startup{sizeof(win::STARTUPINFO)};
    if (!win::CreateProcess(nullptr, copy.data(), nullptr, nullptr, win::TRUE, win::NORMAL_PRIORITY_CLASS, nullptr,
                            nullptr, &startup, &info))
      return false;
    win::CloseHandle(info.hThread);
    return true;
  }
  win::DWORD Code() const {
    win::DWORD code = 0;
    EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
    return code;
  }
  // Asks every 10 ms, up to 1000 times, so about ten seconds. STILL_ACTIVE as the result means
  // that the time ran out.
  win::DWORD WaitCode() const {
    for (int i = 0; i < 1000; ++i) {
      const win::DWORD code = Code();
      if (code != win::STILL_ACTIVE) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return win::STILL_ACTIVE;
  }
  ~Child() {
    // This closes the handle only; a child that is still running goes on.
    if (info.hProcess != nullptr) win::CloseHandle(info.hProcess);
  }
};

// A zombie shows state Z in /proc; a reaped child has no entry at all.
bool IsZombieOrAlive(win::DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  return stat.good();
}

TEST(Process, ExitStatusOfAChild) {
  Child child;
  // sh takes the first argument after the -c script as $0, so the script runs "exit 9". The quotes
  // must keep the script together as one argument.
  ASSERT_TRUE(child.Start("sh -c \"exit $0\" 9"));
  EXPECT_EQ(child.WaitCode(), 9u);
  EXPECT_EQ(child.Code(), 9u);  // asked again, the same
}

TEST(Process, StillActiveWhileRunningThenTerminatedWithTheGivenCode) {
  Child child;
  ASSERT_TRUE(child.Start("sleep 30"));
  EXPECT_EQ(child.Code(), win::STILL_ACTIVE);
  EXPECT_TRUE(win::TerminateProcess(child.info.hProcess, 5));
  // The given code is reported at once, without a wait, and the refused second call does not
  // replace it.
  EXPECT_EQ(child.Code(), 5u);
  EXPECT_FALSE(win::TerminateProcess(child.info.hProcess, 6));
  EXPECT_EQ(child.Code(), 5u);
}

TEST(Process, QuitRequestEndsTheChildWithSigterm) {
  Child child;
  ASSERT_TRUE(child.Start("sleep 30"));
  EXPECT_TRUE(platform::PostQuitToChild(child.info.dwThreadId));
  // A child ended by a signal reports 128 plus the signal's number, as shells do: 128 + 15 = 143.
  EXPECT_EQ(child.WaitCode(), 128u + SIGTERM);
  EXPECT_FALSE(platform::PostQuitToChild(child.info.dwThreadId));
  EXPECT_FALSE(platform::PostQuitToChild(12345));
}

TEST(Process, WindowsPathsGoThroughTheDriveMap) {
  Child child;
  ASSERT_TRUE(child.Start("C:\\bin\\sh -c \"exit 3\""));
  EXPECT_EQ(child.WaitCode(), 3u);
}

TEST(Process, MissingProgramsFail) {
  Child child;
  EXPECT_FALSE(child.Start("no-such-program-of-marquee"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(child.Start("C:\\no\\such\\program"));
  EXPECT_FALSE(child.Start(""));
}

TEST(Process, ChildSeesNoDescriptorOfThePlayer) {
  const int fd = open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(fd, 0);
  // dup2 leaves close-on-exec off on the copy, so descriptor 100 would reach the child unless the
  // start closes it. The fixed number lets the script name it.
  ASSERT_EQ(dup2(fd, 100), 100);
  Child child;
  // Exit 1 means that descriptor 100 leaked and 2 that standard error is missing, so 0 needs both
  // to be right.
  ASSERT_TRUE(child.Start("sh -c \"test -e /proc/self/fd/100 && exit 1; test -e /proc/self/fd/2 || exit 2; exit 0\""));
  EXPECT_EQ(child.WaitCode(), 0u);
  close(100);
  close(fd);
}

TEST(Process, ClosedHandleLeavesTheChildRunningAndNoZombie) {
  win::DWORD pid = 0;
  {
    Child child;
    ASSERT_TRUE(child.Start("sleep 0.3"));
    pid = child.info.dwProcessId;
  }
  EXPECT_TRUE(IsZombieOrAlive(pid));  // still running
  bool gone = false;
  // A zombie keeps its /proc entry until it is waited for, so the entry vanishing within about
  // three seconds shows that the child was reaped with no handle open.
  for (int i = 0; i < 300 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = !IsZombieOrAlive(pid);
  }
  EXPECT_TRUE(gone);
}

TEST(Process, DetachedStartIsReaped) {
  // Only a process number comes back, with no handle to close, so reaping cannot depend on the
  // caller.
  const int pid = platform::SpawnDetached({"sh", "-c", "exit 0"});
  ASSERT_GT(pid, 0);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = !IsZombieOrAlive(static_cast<win::DWORD>(pid));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
