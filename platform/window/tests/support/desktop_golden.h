// The composed desktop against a golden image, for tests outside the platform layer (which read
// and write no files of their own).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace platform::testing {

// Compares the desktop as it is composed now with golden/<name>.png (relative to the test's
// folder), as MatchesGolden does.
::testing::AssertionResult DesktopMatchesGolden(const std::string& name);

}  // namespace platform::testing
