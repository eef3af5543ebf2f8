// Real files for the tests of the file functions: a scratch folder mapped as drive S:, host
// helpers to make and read files beside the functions under test, and the configuration and
// temporary folders pointed into the scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/last_error.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace system_test {

namespace fs = std::filesystem;

class ScratchDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath root;
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), root), 0u);
    host_ = root.path;
    ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));
    fs::create_directories(fs::path(host_) / "config");
    fs::create_directories(fs::path(host_) / "tmp");
    setenv("XDG_CONFIG_HOME", (host_ + "/config").c_str(), 1);
    setenv("TMPDIR", (host_ + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    win::paths::ResetDriveMap();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("TMPDIR");
  }

  std::string Host(const std::string& relative) const { return host_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& content) const {
    std::ofstream(Host(relative), std::ios::binary) << content;
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool Exists(const std::string& relative) const {
    struct stat info {};
    return lstat(Host(relative).c_str(), &info) == 0;
  }

  unsigned Mode(const std::string& relative) const {
    struct stat info {};
    if (stat(Host(relative).c_str(), &info) != 0) return 0xFFFF;
    return info.st_mode & 07777;
  }

  win::paths::ScratchFolder scratch_;
  std::string host_;
};

}  // namespace system_test
