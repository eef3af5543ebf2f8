/*
 * Registers a fake built-in module whose callbacks count their calls, then drives it through the
 * Windows loader functions to check name matching, reference counting and error codes. The
 * callbacks are plain functions, so what they record lives in file-level globals, which SetUp
 * resets before each ModuleTest test. A separate test checks that the COM start count belongs to
 * the calling thread.
 */
#include "platform/system/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/base/last_error.h"

namespace {

int g_loads = 0;
int g_releases = 0;
bool g_refuse = false;

void Answer() {}

bool Load() {
  ++g_loads;
  return !g_refuse;
}

win::FARPROC Find(const char* name) { return std::strcmp(name, "Answer") == 0 ? &Answer : nullptr; }

void Release() { ++g_releases; }

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loads = g_releases = 0;
    g_refuse = false;
    platform::BuiltinModule m;
    m.name = "testmod.dll";
    m.load = &Load;
    m.load_error = 1114;
    m.find = &Find;
    m.release = &Release;
    platform::RegisterBuiltinModule(m);
  }
};

TEST_F(ModuleTest, NamesMatchByFilePartIgnoringCase) {
  for (const char* name : {"testmod.dll", "TESTMOD.DLL", "C:\\Windows\\System32\\TestMod.dll", "x/testmod.dll"}) {
    SCOPED_TRACE(name);
    win::HMODULE m = win::LoadLibraryA(name);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(win::FreeLibrary(m));
  }
  // A name without its extension does not match: no ".dll" is added for the caller.
  for (const char* name : {"testmod", "other.dll", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(win::LoadLibraryA(name), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  }
}

TEST_F(ModuleTest, ReferencesLoadOnceAndReleaseAtTheLast) {
  win::HMODULE a = win::LoadLibraryA("testmod.dll");
  win::HMODULE b = win::LoadLibraryA("testmod.dll");
  ASSERT_EQ(a, b);
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(win::GetProcAddress(a, "Answer"), &Answer);
  EXPECT_EQ(win::GetProcAddress(a, "Missing"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PROC_NOT_FOUND);
  // Two loads need two frees. The first leaves the release callback uncalled, the second runs it,
  // and after that the handle is refused.
  EXPECT_TRUE(win::FreeLibrary(a));
  EXPECT_EQ(g_releases, 0);
  EXPECT_TRUE(win::FreeLibrary(b));
  EXPECT_EQ(g_releases, 1);
  EXPECT_FALSE(win::FreeLibrary(b));
  EXPECT_EQ(win::GetProcAddress(b, "Answer"), nullptr);
}

TEST_F(ModuleTest, ARefusedLoadFailsWithTheModulesError) {
  g_refuse = true;
  EXPECT_EQ(win::LoadLibraryA("testmod.dll"), nullptr);
  EXPECT_EQ(win::GetLastError(), 1114u);
}

TEST(ComStart, CountsPerThread) {
  EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK);
  EXPECT_EQ(win::CoInitialize(nullptr), win::S_FALSE);
  std::thread([] {
    // The new thread starts from zero although the outer one already stands at two.
    EXPECT_EQ(win::CoInitializeCount(), 0);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK);
    win::CoUninitialize();
  }).join();
  EXPECT_EQ(win::CoInitializeCount(), 2);
  win::CoUninitialize();
  win::CoUninitialize();
  // One call more than there were starts: the count stops at zero and does not go negative.
  win::CoUninitialize();
  EXPECT_EQ(win::CoInitializeCount(), 0);
}

}  // namespace
