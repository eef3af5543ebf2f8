// The registry store and the profile files under a writer that is killed at random moments, and
// under two writers at once. The program runs its own writers: started with "--writer", it
// writes values until it is killed or done, and reports every write that returned success on
// standard output, one line each.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/path_map.h"
#include "platform/system/private_profile.h"
#include "platform/system/registry.h"
#include "platform/system/registry_tree.h"
#include "platform/system/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The data follows from the name alone, so the checking side can rebuild the expected text from a
// reported number.
std::string DataOf(const std::string& prefix, long i) { return "data of " + prefix + std::to_string(i); }

// The writer: "--writer registry|profile PREFIX FIRST COUNT [INI]"; COUNT 0 writes until killed.
int RunWriter(int argc, char** argv) {
  // The program name, the --writer flag and four operands make six. Each failure has its own exit
  // code, from 2 to 5.
  if (argc < 6) return 2;
  const std::string kind = argv[2];
  const std::string prefix = argv[3];
  const long first = std::strtol(argv[4], nullptr, 10);
  const long count = std::strtol(argv[5], nullptr, 10);
  const std::string ini = argc > 6 ? argv[6] : "";
  win::HKEY key = nullptr;
  if (kind == "registry" &&
      win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Durability", 0, nullptr, 0, 0, nullptr, &key, nullptr) != 0) {
    return 3;
  }
  for (long i = first; count == 0 || i < first + count; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string data = DataOf(prefix, i);
    bool ok = false;
    if (kind == "registry") {
      // The size counts the closing NUL, so the stored data ends in one; KillRounds adds the same
      // byte when it compares.
      ok = win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.c_str()),
                              static_cast<win::DWORD>(data.size() + 1)) == 0;
    } else {
      ok = win::WritePrivateProfileString("values", name.c_str(), data.c_str(), ini.c_str()) != 0;
    }
    if (!ok) return 4;
    // The report goes out only after the write returned.
    const std::string line = std::to_string(i) + "\n";
    // A direct write leaves nothing in a stdio buffer, which SIGKILL would throw away together
    // with reports of finished writes.
    if (write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
  }
  return 0;
}

// A running writer with its standard output on a pipe.
struct Writer {
  pid_t pid = -1;
  int output = -1;
  // Holds the tail of a line whose newline has not arrived yet; a number enters 'reported' only
  // once its line is complete.
  std::string pending;
  std::vector<long> reported;

  // Reads what the writer reported so far; with wait, until it closes its end.
  void Collect(bool wait) {
    char buffer[4096];
    for (;;) {
      if (!wait) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(output, &set);
        timeval none{0, 0};
        // A zero time-out makes this a poll: with nothing to read, Collect returns at once. The
        // timeval is set anew in each pass because Linux select may change it.
        if (select(output + 1, &set, nullptr, nullptr, &none) <= 0) return;
      }
      const ssize_t got = read(output, buffer, sizeof buffer);
      if (got <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t line = pending.find('\n'); line != std::string::npos; line = pending.find('\n')) {
        reported.push_back(std::strtol(pending.substr(0, line).c_str(), nullptr, 10));
        pending.erase(0, line + 1);
      }
    }
  }
};

// Runs this same binary as a writer, with the pipe's write end as its standard output. The checks
// are EXPECT because gtest's ASSERT macros need a function that returns void.
Writer Start(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> all = {"/proc/self/exe", "--writer"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of 'all', so that vector must be complete before this
  // loop and stay alive until posix_spawn returns.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Writer writer;
  EXPECT_EQ(posix_spawn(&writer.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or Collect(true) would never see the end of the output.
  // Closing it here also keeps a writer started later from inheriting it.
  close(pipe_ends[1]);
  writer.output = pipe_ends[0];
  return writer;
}

// Drains the pipe before waiting, so a writer cannot hang on a full pipe, and reports sent just
// before a kill are still counted. Returns the raw wait status, which is 0 only for a normal exit
// with code 0.
int Finish(Writer& writer) {
  writer.Collect(true);
  close(writer.output);
  int status = 0;
  waitpid(writer.pid, &status, 0);
  return status;
}

class DurabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath root;
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), root), 0u);
    host_ = root.path;
    // Writers inherit this variable through environ, which puts their registry store under the
    // scratch folder, where LoadStoreKey reads it.
    setenv("XDG_CONFIG_HOME", (host_ + "/config").c_str(), 1);
    ini_ = scratch_.PathOf("values.ini");
  }

  // The store as a fresh process would load it: it must load whole.
  const platform::registry::Key* LoadStoreKey(platform::registry::Tree& tree) {
    // Reads the store file itself instead of asking the registry calls, so the check sees what is
    // on disk. The result is null when the key is absent, and callers keep the tree in scope while
    // they use it.
    std::ifstream in(host_ + "/config/marquee/registry.store", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    platform::registry::StoreHeader header;
    EXPECT_TRUE(platform::registry::Parse(bytes.str(), tree, header));
    return tree.hives[1].FindSubkey("Durability");
  }

  std::string ProfileValue(const std::string& name) {
    char buffer[128];
    // The default text can never equal a DataOf string, so a lost value shows up as a mismatch.
    win::GetPrivateProfileString("values", name.c_str(), "<missing>", buffer, sizeof buffer, ini_.c_str());
    return buffer;
  }

  // Kills a writer at random moments of its writes, round after round; every value it reported
  // must be there afterwards.
  void KillRounds(const std::string& kind, int rounds) {
    // The fixed seed repeats the same delays in each run, though scheduling still shifts where the
    // kill lands.
    std::mt19937 random(12345);
    std::vector<long> all_reported;
    for (int round = 0; round < rounds; ++round) {
      // Gives each round its own range of names: round 3 starts at v3000000, so it does not
      // rewrite values of round 2 unless a round passes a million writes.
      const long first = round * 1000000L;
      std::vector<std::string> arguments = {kind, "v", std::to_string(first), "0"};
      if (kind == "profile") arguments.push_back(ini_);
      Writer writer = Start(arguments);
      // Once it writes, stop it somewhere in one of its next few writes.
      while (writer.reported.empty()) {
        writer.Collect(false);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        int status = 0;
        ASSERT_EQ(waitpid(writer.pid, &status, WNOHANG), 0) << "the writer ended early";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
      kill(writer.pid, SIGKILL);
      Finish(writer);
      // Reports pile up over the rounds, so a later kill that damages an earlier round's value is
      // caught too. The write cut off by the kill was not reported, and either outcome is accepted
      // for it.
      all_reported.insert(all_reported.end(), writer.reported.begin(), writer.reported.end());

      if (kind == "registry") {
        platform::registry::Tree tree;
        const platform::registry::Key* key = LoadStoreKey(tree);
        ASSERT_NE(key, nullptr);
        for (long i : all_reported) {
          const platform::registry::Value* value = key->FindValue("v" + std::to_string(i));
          ASSERT_NE(value, nullptr) << "round " << round << " lost v" << i;
          EXPECT_EQ(value->data, DataOf("v", i) + std::string(1, '\0'));
        }
      } else {
        for (long i : all_reported) {
          ASSERT_EQ(ProfileValue("v" + std::to_string(i)), DataOf("v", i)) << "round " << round;
        }
      }
    }
    EXPECT_GE(all_reported.size(), static_cast<std::size_t>(rounds));
  }

  // Both writers update the same store under separate prefixes. If one saved from a stale copy,
  // names of the other would vanish, which the loop over both prefixes detects.
  void TwoWriters(const std::string& kind) {
    std::vector<std::string> a = {kind, "a", "0", "500"};
    std::vector<std::string> b = {kind, "b", "0", "500"};
    if (kind == "profile") {
      a.push_back(ini_);
      b.push_back(ini_);
    }
    Writer first = Start(a);
    Writer second = Start(b);
    // The second writer can run on while the first is drained: its reports come to 1890 bytes (10
    // x 2 + 90 x 3 + 400 x 4), which a default Linux pipe holds.
    EXPECT_EQ(Finish(first), 0);
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(first.reported.size(), 500u);
    EXPECT_EQ(second.reported.size(), 500u);
    platform::registry::Tree tree;
    const platform::registry::Key* key = kind == "registry" ? LoadStoreKey(tree) : nullptr;
    for (const char* prefix : {"a", "b"}) {
      for (long i = 0; i < 500; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (kind == "registry") {
          ASSERT_NE(key, nullptr);
          ASSERT_NE(key->FindValue(name), nullptr) << name;
        } else {
          ASSERT_EQ(ProfileValue(name), DataOf(prefix, i));
        }
      }
    }
    if (key != nullptr) {
      // 500 names from each writer and nothing else: a stray or doubled value would raise the
      // count.
      EXPECT_EQ(key->ValueCount(), 1000u);
    }
  }

  win::paths::ScratchFolder scratch_;
  std::string host_;
  std::string ini_;
};

TEST_F(DurabilityTest, RegistryWriterKilledAtRandomMoments) { KillRounds("registry", 60); }
TEST_F(DurabilityTest, ProfileWriterKilledAtRandomMoments) { KillRounds("profile", 60); }
TEST_F(DurabilityTest, TwoRegistryWritersAtOnce) { TwoWriters("registry"); }
TEST_F(DurabilityTest, TwoProfileWritersAtOnce) { TwoWriters("profile"); }

}  // namespace

int main(int argc, char** argv) {
  // Tested before gtest starts, so that a spawned writer only writes and runs no tests of its own.
  if (argc > 1 && std::strcmp(argv[1], "--writer") == 0) return RunWriter(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
