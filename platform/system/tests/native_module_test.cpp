/*
 * Loads real shared libraries through the Windows loader calls, by bare name, by drive path and
 * from bytes in memory, and checks the error code for files that cannot be loaded. The files are
 * written into a scratch folder that the loader sees as drive S:. The last test calls native
 * functions through a list of typed arguments built at run time.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/system/module.h"
#include "platform/system/native_call.h"
#include "platform/system/tests/system_test_support.h"

namespace {

using Kind = platform::NativeArgument::Kind;

// The host path of the C library's maths part, as the dynamic loader found it.
std::string MathLibraryPath() {
  void* m = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  if (m == nullptr) return {};
  Dl_info info{};
  std::string path;
  // The loader is asked which file holds cos. The name belongs to the loader, so it is copied
  // before dlclose may drop it. An empty result means that the library or the symbol was not
  // found.
  if (dladdr(dlsym(m, "cos"), &info) != 0 && info.dli_fname != nullptr) path = info.dli_fname;
  dlclose(m);
  return path;
}

class NativeModuleTest : public system_test::ScratchDrive {};

TEST_F(NativeModuleTest, BareNamesAreSearchedAsDlopenSearches) {
  win::HMODULE m = win::LoadLibraryA("libm.so.6");
  ASSERT_NE(m, nullptr);
  win::HMODULE again = win::LoadLibraryA("libm.so.6");
  EXPECT_EQ(again, m);
  EXPECT_NE(win::GetProcAddress(m, "cos"), nullptr);
  EXPECT_EQ(win::GetProcAddress(m, "no_such_export_here"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PROC_NOT_FOUND);
  // Both loads gave the same handle but each took a reference, so it stays valid until the second
  // free.
  EXPECT_TRUE(win::FreeLibrary(again));
  EXPECT_TRUE(win::FreeLibrary(m));
  EXPECT_FALSE(win::FreeLibrary(m));
  EXPECT_EQ(win::GetProcAddress(m, "cos"), nullptr);
}

TEST_F(NativeModuleTest, ErrorsForMissingForeignAndPeFiles) {
  EXPECT_EQ(win::LoadLibraryA("libmarquee-no-such-library.so"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(win::LoadLibraryA("S:\\missing.dll"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  Write("pe.dll", std::string("MZ\x90\0", 4) + std::string(300, '\0'));
  // Stored as pe.dll but asked for as PE.DLL: the lookup has to ignore case to reach the MZ header
  // at all. A miss would give ERROR_MOD_NOT_FOUND instead.
  EXPECT_EQ(win::LoadLibraryA("S:\\PE.DLL"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_EXE_FORMAT);
  Write("text.so", std::string(100, 'x'));
  EXPECT_EQ(win::LoadLibraryA("S:\\text.so"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_EXE_FORMAT);
  // An ELF header of another machine.
  std::string foreign(64, '\0');
  foreign.replace(0, 4, "\x7f" "ELF");
  // In an ELF header byte 4 gives the class (1 is 32-bit), byte 5 the byte order (1 is
  // little-endian), and byte 18 is the low byte of the machine number.
  foreign[4] = 1;
  foreign[5] = 1;
  foreign[18] = 40;  // ARM
  Write("arm.so", foreign);
  EXPECT_EQ(win::LoadLibraryA("S:\\arm.so"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_EXE_FORMAT);
}

TEST_F(NativeModuleTest, WindowsPathsAndBytesLoadTheSameLibrary) {
  const std::string host = MathLibraryPath();
  ASSERT_FALSE(host.empty());
  std::ifstream in(host, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Write("copy.so", std::string(bytes.begin(), bytes.end()));
  win::HMODULE from_file = win::LoadLibraryA("S:\\copy.so");
  ASSERT_NE(from_file, nullptr);
  EXPECT_NE(win::GetProcAddress(from_file, "floor"), nullptr);
  win::HMODULE from_bytes = platform::LoadLibraryFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(from_bytes, nullptr);
  EXPECT_NE(win::GetProcAddress(from_bytes, "floor"), nullptr);
  EXPECT_TRUE(win::FreeLibrary(from_bytes));
  EXPECT_TRUE(win::FreeLibrary(from_file));
  EXPECT_EQ(platform::LoadLibraryFromBytes("MZ", 2), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_EXE_FORMAT);
}

TEST_F(NativeModuleTest, FoldersThatAllowCode) {
  EXPECT_TRUE(platform::FolderAllowsCode("S:\\"));
  EXPECT_FALSE(platform::FolderAllowsCode("S:\\no such folder"));
}

extern "C" int NativeCallProbe(int a, double b, const char* c, float d) {
  // Each argument fills its own decimal places, so a swapped or misread one changes the sum: 3 + 4
  // * 10 + 65 * 100 + 2 * 100000 = 206543.
  return a + static_cast<int>(b) * 10 + (c != nullptr ? c[0] : 0) * 100 + static_cast<int>(d) * 100000;
}
extern "C" int NativeCallNegative() { return -7; }

TEST(NativeCall, PassesEachKindInOrder) {
  std::vector<platform::NativeArgument> args(4);
  args[0].kind = Kind::kInt32;
  args[0].integer = 3;
  args[1].kind = Kind::kDouble;
  // The fraction is cut by the probe's cast, so 4.9 counts as 4.
  args[1].real = 4.9;
  args[2].kind = Kind::kPointer;
  args[2].pointer = "A";
  args[3].kind = Kind::kFloat;
  // The probe takes a real float, not one widened to double, so this kind must be passed
  // differently from kDouble.
  args[3].single = 2.5f;
  std::int32_t result = 0;
  ASSERT_TRUE(platform::CallNativeFunction(reinterpret_cast<win::FARPROC>(&NativeCallProbe), args, result));
  EXPECT_EQ(result, 3 + 40 + 65 * 100 + 200000);
  ASSERT_TRUE(platform::CallNativeFunction(reinterpret_cast<win::FARPROC>(&NativeCallNegative), {}, result));
  EXPECT_EQ(result, -7);
  EXPECT_FALSE(platform::CallNativeFunction(nullptr, {}, result));
}

}  // namespace
