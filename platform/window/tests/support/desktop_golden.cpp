/*
 * Reads the composed desktop into an image and compares it with the named golden image, failing
 * when there is no desktop to read.
 */
#include "platform/window/tests/support/desktop_golden.h"

#include "platform/window/desktop_frame.h"
#include "platform/window/tests/support/golden_images.h"

namespace platform::testing {

::testing::AssertionResult DesktopMatchesGolden(const std::string& name) {
  Image image;
  if (!ReadDesktopPixels(&image.rgb, &image.width, &image.height)) return ::testing::AssertionFailure() << "no desktop";
  return MatchesGolden(name, image);
}

}  // namespace platform::testing
