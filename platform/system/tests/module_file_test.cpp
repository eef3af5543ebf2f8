// The running program's own file in its Windows form.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/module_file.h"
#include "platform/system/path_map.h"

namespace {

TEST(ModuleFile, NamesTheRunningProgram) {
  char name[1024];
  const win::DWORD length = win::GetModuleFileNameA(nullptr, name, sizeof name);
  ASSERT_GT(length, 0u);
  const std::string path(name, length);
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  EXPECT_NE(path.find("marquee_platform_system_tests"), std::string::npos);
  win::paths::HostPath host;
  ASSERT_EQ(win::paths::ResolveToHost(path, host), 0u);
  EXPECT_TRUE(host.exists);

  // A short buffer holds a terminated prefix.
  char small[4];
  EXPECT_EQ(win::GetModuleFileNameA(nullptr, small, sizeof small), 3u);
  EXPECT_STREQ(small, "C:\\");
  EXPECT_EQ(win::GetModuleFileNameA(nullptr, small, 0), 0u);
}

}  // namespace
