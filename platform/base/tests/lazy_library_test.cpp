// Libraries opened when first needed: a set that loads binds its calls once; a missing file (by
// soname or by the setting that names another), a missing function or a missing later file fails
// the whole set, says why on standard error, closes what it opened and is not tried again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/lazy_library.h"

namespace platform {
namespace {

double (*g_cos)(double) = nullptr;
const char* (*g_zlib_version)() = nullptr;
void* (*g_jpeg_std_error)(void*) = nullptr;

bool BindCos(LazyLibrarySet& set) { return set.Bind(0, "cos", g_cos); }
bool BindCosAndMissing(LazyLibrarySet& set) {
  return set.Bind(0, "cos", g_cos) && set.Bind(0, "marquee_no_such_function", g_cos);
}
bool BindZlibThenCos(LazyLibrarySet& set) { return set.Bind(0, "zlibVersion", g_zlib_version) && set.Bind(1, "cos", g_cos); }
bool BindJpegThenCos(LazyLibrarySet& set) { return set.Bind(0, "jpeg_std_error", g_jpeg_std_error) && set.Bind(1, "cos", g_cos); }

// Whether a file is in the process (the test program links neither libz nor libjpeg).
bool IsLoaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

TEST(LazyLibrary, ASetLoadsOnceAndItsCallsReachTheLibrary) {
  static constexpr LazyLibraryFile files[] = {{"libjpeg.so.62", "MARQUEE_TEST_SONAME_JPEG"}, {"libm.so.6", nullptr}};
  const bool before = IsLoaded("libjpeg.so.62");
  LazyLibrarySet set(files, &BindJpegThenCos);
  EXPECT_EQ(IsLoaded("libjpeg.so.62"), before);  // nothing happens until asked
  ASSERT_TRUE(set.Load());
  EXPECT_TRUE(IsLoaded("libjpeg.so.62"));
  ASSERT_NE(g_jpeg_std_error, nullptr);
  EXPECT_DOUBLE_EQ(g_cos(0.0), 1.0);
  EXPECT_TRUE(set.Load());
}

TEST(LazyLibrary, AFailedSetSaysWhyClosesWhatItOpenedAndIsNotTriedAgain) {
  struct Case {
    const char* what;
    LazyLibraryFile files[2];
    std::size_t count;
    const char* setting_value;  // for the first file's setting
    LazyLibrarySet::Binder binder;
    const char* reason;
  };
  static const Case cases[] = {
      {"missing soname", {{"libmarquee-missing.so.0", "MARQUEE_TEST_SONAME_A"}}, 1, nullptr, &BindCos,
       "libmarquee-missing.so.0 could not be loaded: "},
      {"setting names a missing file", {{"libm.so.6", "MARQUEE_TEST_SONAME_B"}}, 1, "libmarquee-missing.so.1", &BindCos,
       "libmarquee-missing.so.1 could not be loaded: "},
      {"missing function", {{"libm.so.6", "MARQUEE_TEST_SONAME_C"}}, 1, nullptr, &BindCosAndMissing,
       "libm.so.6 could not be loaded: marquee_no_such_function is missing"},
      {"later file missing", {{"libz.so.1", "MARQUEE_TEST_SONAME_D"}, {"libmarquee-missing.so.2", nullptr}}, 2, nullptr,
       &BindZlibThenCos, "libmarquee-missing.so.2 could not be loaded: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool zlib_before = IsLoaded("libz.so.1");
    if (c.setting_value != nullptr) setenv(c.files[0].setting, c.setting_value, 1);
    LazyLibrarySet set(std::span<const LazyLibraryFile>(c.files, c.count), c.binder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.Load());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("marquee: ") + c.reason), std::string::npos) << said;
    EXPECT_EQ(IsLoaded("libz.so.1"), zlib_before);  // a failed set closes what it opened
    // Mended or not, the set keeps its first answer.
    unsetenv(c.files[0].setting);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.Load());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace platform
