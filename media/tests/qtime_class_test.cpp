// The QTime class seen from inside the run: the use count of the movie library across objects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/services/neighbour_services.h"
#include "graphics/surface/surface_factory.h"
#include "engine/tests/events_test_support.h"
#include "media/qtime_class.h"
#include "platform/window/headless_desktop.h"
#include "player/player_classes.h"

namespace {

std::vector<std::int32_t> g_counts;

// Stands in the message pump's movie poll: notes what the test looks at, then polls as usual.
void RecordingPoll(CInterpretor& run) {
  g_counts.push_back(QuickTimeUseCountForTesting());
  PollQTimeMovies(run);
}

class QTimeClassTest : public ::testing::Test {
 protected:
  // One desktop for the suite: the Window class registers its window class once per process.
  static void SetUpTestSuite() {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(320, 240, 32);
  }
  static void TearDownTestSuite() {
    platform::headless::ResetDesktop();
    DetachGraphicsThread();
  }
  void SetUp() override {
    ASSERT_EQ(RegisterMainWindowClass(), 1);
    g_counts.clear();
  }
  // Runs the script with the recording poll in place.
  std::int32_t Run(const std::string& text) {
    GetNeighbourHooks().updateQTimeMovies = &RecordingPoll;
    const std::int32_t code = runner.Run(text);
    GetNeighbourHooks().updateQTimeMovies = &PollQTimeMovies;
    return code;
  }
  events_test::ScriptRunner runner{&RegisterPlayerClasses};
};

TEST_F(QTimeClassTest, TwoObjectsShareOneStartOfTheLibrary) {
  ASSERT_EQ(Run("w = New Window(0, 0, 200, 100, Window.GAME);\n"
                "a = New QTime(w);\nb = New QTime(w);\nWait(20);\n"
                "Delete a;\nWait(20);\nDelete b;\nWait(20);\n"),
            0);
  ASSERT_FALSE(g_counts.empty());
  EXPECT_EQ(g_counts.front(), 2);
  EXPECT_NE(std::find(g_counts.begin(), g_counts.end(), 1), g_counts.end());
  EXPECT_EQ(QuickTimeUseCountForTesting(), 0);
}

}  // namespace
