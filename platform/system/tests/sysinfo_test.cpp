/*
 * Exercises the system information calls: version record, environment strings, computer and user
 * names, folders, local time, system parameters, address lookup and shutdown requests. The tests
 * change process-wide state, namely environment variables and the host address resolver, and most
 * of that is put back before the test ends so that later tests start from the same ground. Several
 * of them pin down whether a returned size counts the terminator, which differs from call to call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/base/last_error.h"
#include "platform/system/private_folders.h"
#include "platform/system/sysinfo.h"
#include "platform/system/tests/system_test_support.h"

namespace {

// Asks for the size first, then fills a buffer of just that size. The count includes the
// terminator, so an empty result still needs 1, and the last character is dropped before
// returning.
std::string Expand(const char* text) {
  const win::DWORD needed = win::ExpandEnvironmentStrings(text, nullptr, 0);
  std::string out(needed, '\0');
  EXPECT_EQ(win::ExpandEnvironmentStrings(text, out.data(), needed), needed);
  out.resize(needed - 1);
  return out;
}

TEST(Sysinfo, VersionRecordIsXp) {
  win::OSVERSIONINFO info{};
  // The size field is still zero here, and the call must refuse a record that does not state its
  // size.
  EXPECT_FALSE(win::GetVersionEx(&info));
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(win::GetVersionEx(&info));
  EXPECT_EQ(info.dwPlatformId, 2u);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);
}

TEST(Sysinfo, ExpandsKnownNamesAndKeepsTheRest) {
  setenv("MARQUEE_T_A", "alpha", 1);
  setenv("MARQUEE_T_E", "", 1);
  unsetenv("MARQUEE_T_NONE");
  // Percent signs pair up from the left, and the sign closing an unknown name does not open the
  // next one. In "50% of %MARQUEE_T_A%" the first pair encloses " of ", which is no variable, so
  // the real name is left outside a pair and stays as text.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%MARQUEE_T_A%", "alpha"},
      {"x%MARQUEE_T_A%y%MARQUEE_T_A%", "xalphayalpha"},
      {"%MARQUEE_T_NONE%", "%MARQUEE_T_NONE%"},
      {"%MARQUEE_T_NONE%MARQUEE_T_A%", "%MARQUEE_T_NONE%MARQUEE_T_A%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"50% of %MARQUEE_T_A%", "50% of %MARQUEE_T_A%"},
      {"[%MARQUEE_T_E%]", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
  unsetenv("MARQUEE_T_A");
  unsetenv("MARQUEE_T_E");
}

TEST(Sysinfo, ExpansionIsCutAt32KiB) {
  // Two values of 40000 characters would give 80000; the result stops at 32767, which with the
  // terminator makes 32768.
  std::string big(40000, 'x');
  setenv("MARQUEE_T_BIG", big.c_str(), 1);
  EXPECT_EQ(Expand("%MARQUEE_T_BIG%%MARQUEE_T_BIG%").size(), 32767u);
  unsetenv("MARQUEE_T_BIG");
  char small[4];
  // A buffer that is too small still gets the full need as the answer: six characters and the
  // terminator.
  EXPECT_EQ(win::ExpandEnvironmentStrings("abcdef", small, sizeof small), 7u);
}

TEST(Sysinfo, EnvironmentVariableSizes) {
  setenv("MARQUEE_T_V", "value", 1);
  // The size query counts the terminator, while a successful copy answers the length without it: 6
  // against 5 for "value".
  EXPECT_EQ(win::GetEnvironmentVariable("MARQUEE_T_V", nullptr, 0), 6u);
  char buffer[16];
  EXPECT_EQ(win::GetEnvironmentVariable("MARQUEE_T_V", buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "value");
  unsetenv("MARQUEE_T_V");
  EXPECT_EQ(win::GetEnvironmentVariable("MARQUEE_T_V", buffer, sizeof buffer), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ENVVAR_NOT_FOUND);
}

TEST(Sysinfo, ComputerNameIsShortUpperHostName) {
  std::string host;
  ASSERT_TRUE(platform::LocalHostName(host));
  // When the host name has no dot, find answers npos and the first substr keeps the whole name.
  // The 15 characters and their terminator fill the 16-byte buffer below.
  std::string expected = host.substr(0, host.find('.')).substr(0, 15);
  // toupper is undefined for negative values, hence the step through unsigned char.
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char buffer[16];
  win::DWORD size = sizeof buffer;
  ASSERT_TRUE(win::GetComputerName(buffer, &size));
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(size, expected.size());
  // On failure the size becomes the length needed with the terminator; on success, above, it was
  // the length without it.
  win::DWORD tiny = 1;
  EXPECT_FALSE(win::GetComputerName(buffer, &tiny));
  EXPECT_EQ(tiny, expected.size() + 1);
}

// Runs the folder test with drive S: mapped and the configuration and temporary folders
// redirected, all undone in TearDown.
class SysinfoFolders : public system_test::ScratchDrive {};

TEST_F(SysinfoFolders, UserNameAndFolders) {
  char buffer[257];
  win::DWORD size = sizeof buffer;
  ASSERT_TRUE(win::GetUserName(buffer, &size));
  // Unlike GetComputerName, a successful GetUserName counts the terminator.
  EXPECT_EQ(size, std::strlen(buffer) + 1);
  char windows[260];
  char system[260];
  ASSERT_GT(win::GetWindowsDirectory(windows, sizeof windows), 0u);
  ASSERT_GT(win::GetSystemDirectory(system, sizeof system), 0u);
  EXPECT_EQ(std::string(system), std::string(windows) + "\\system32");
}

TEST(Sysinfo, LocalTimeFieldsInRange) {
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_GE(now.wMonth, 1);
  EXPECT_LE(now.wMonth, 12);
  EXPECT_LE(now.wDayOfWeek, 6);
  EXPECT_LE(now.wHour, 23);
  EXPECT_LE(now.wMilliseconds, 999);
}

TEST(Sysinfo, GradientCaptionsAreOff) {
  // Starts as TRUE so that finding FALSE proves the call wrote the value.
  win::BOOL on = win::TRUE;
  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETGRADIENTCAPTIONS, 0, &on, 0));
  EXPECT_EQ(on, win::FALSE);
  EXPECT_FALSE(win::SystemParametersInfo(0x1234, 0, &on, 0));
}

TEST(Sysinfo, ComputerAddressGoesThroughTheResolver) {
  std::string asked;
  platform::SetHostAddressResolver([&](const std::string& host, std::string& dotted) {
    asked = host;
    dotted = "10.1.2.3";
    return true;
  });
  std::string dotted;
  EXPECT_TRUE(platform::ComputerAddress(dotted));
  EXPECT_EQ(dotted, "10.1.2.3");
  std::string host;
  platform::LocalHostName(host);
  EXPECT_EQ(asked, host);
  platform::SetHostAddressResolver([](const std::string&, std::string&) { return false; });
  EXPECT_FALSE(platform::ComputerAddress(dotted));
  // The first lambda refers to a local of this test, so no resolver set here may stay installed
  // after it returns.
  platform::SetHostAddressResolver(nullptr);
}

TEST(Sysinfo, ExitWindowsIsOnlyRecordedByDefault) {
  // Removes a value inherited from the surrounding environment, which could otherwise change what
  // the call does.
  unsetenv("MARQUEE_ALLOW_SHUTDOWN");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(win::ExitWindowsEx(win::EWX_POWEROFF, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "marquee: ExitWindowsEx(8) ignored\n");
  EXPECT_EQ(platform::LastExitWindowsRequest(), 8);
}

}  // namespace
