// The saver command line: switch letters in either case after blanks, '-' and '/', and the
// decimal window handle that may follow.
#include <gtest/gtest.h>

#include "platform/saver/saver_command_line.h"

namespace platform::saver {
namespace {

// Each row checks all three fields, so a row without a handle also demands the value 0.
TEST(SaverCommandLine, TableOfCommandLines) {
  struct Case {
    const char* line;
    SaverMode mode;
    bool has_handle;
    std::uintptr_t handle;
  };
  // "/screen" shows that just the first letter counts. "/p abc" and the row of nines, too large
  // for 64 bits, keep the preview mode but report no handle, and it is left to the runner to
  // refuse them. "//--" is skipped to its end and so counts as an empty line.
  const Case cases[] = {
      {"/s", SaverMode::kSaver, false, 0},
      {"-S", SaverMode::kSaver, false, 0},
      {"  /s  ", SaverMode::kSaver, false, 0},
      {"s", SaverMode::kSaver, false, 0},
      {"/screen", SaverMode::kSaver, false, 0},
      {"/p 65552", SaverMode::kPreview, true, 65552},
      {"/P:123", SaverMode::kPreview, true, 123},
      {"/l 77", SaverMode::kPreview, true, 77},
      {"/p", SaverMode::kPreview, false, 0},
      {"/p abc", SaverMode::kPreview, false, 0},
      {"/p 99999999999999999999999", SaverMode::kPreview, false, 0},
      {"/c", SaverMode::kConfigure, false, 0},
      {"/c:4242", SaverMode::kConfigure, true, 4242},
      {"-C 5", SaverMode::kConfigure, true, 5},
      {"", SaverMode::kConfigure, false, 0},
      {"   ", SaverMode::kConfigure, false, 0},
      {"//--", SaverMode::kConfigure, false, 0},
      {"/a", SaverMode::kChangePassword, false, 0},
      {"/A 12", SaverMode::kChangePassword, true, 12},
      {"/x", SaverMode::kUnknown, false, 0},
      {"/1", SaverMode::kUnknown, false, 0},
      {"\t/s", SaverMode::kSaver, false, 0},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as the checks below share their source lines.
    SCOPED_TRACE(c.line);
    SaverCommand command = ParseSaverCommandLine(c.line);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.has_handle, c.has_handle);
    EXPECT_EQ(command.handle, c.handle);
  }
}

}  // namespace
}  // namespace platform::saver
