// The QTime class seen from inside the run: the use count of the movie library across objects, and
// the effect descriptions its effect members store in the movie (read back at each pump).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/services/neighbour_services.h"
#include "graphics/surface/surface_factory.h"
#include "engine/tests/events_test_support.h"
#include "media/qtime_class.h"
#include "platform/window/headless_desktop.h"
#include "platform/media/tests/support/avi_writer.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "player/player_classes.h"

namespace {

using Atoms = std::map<std::string, std::vector<std::uint8_t>>;

std::vector<std::int32_t> g_counts;
std::vector<Atoms> g_effects;
std::vector<std::array<int, 4>> g_bounds;  // top, left, bottom, right; each change once

constexpr const char* kAtomNames[] = {"what", "src ", "ksiz", "ksum", "back", "fore", "brig", "cont", "mask"};

// Each Wait of these scripts lasts longer than the pump's 50 ms spacing, so it polls at least once.
// Stands in the message pump's movie poll: notes what the test looks at, then polls as usual.
void RecordingPoll(CInterpretor& run) {
  g_counts.push_back(QuickTimeUseCountForTesting());
  Atoms atoms;
  for (const char* name : kAtomNames) {
    std::vector<std::uint8_t> bytes;
    if (ReadNewestEffectAtomForTesting(qt::FourCharCode(name[0], name[1], name[2], name[3]), &bytes)) atoms[name] = bytes;
  }
  g_effects.push_back(atoms);
  qt::Rect r{};
  if (NewestControllerBoundsForTesting(&r)) {
    const std::array<int, 4> b{r.top, r.left, r.bottom, r.right};
    if (g_bounds.empty() || g_bounds.back() != b) g_bounds.push_back(b);
  }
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
    g_effects.clear();
    g_bounds.clear();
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
  ASSERT_EQ(Run("w = New Window(200, 100, 0, 0, Window.GAME);\n"
                "a = New QTime(w);\nb = New QTime(w);\nWait(60);\n"
                "Delete a;\nWait(60);\nDelete b;\nWait(60);\n"),
            0);
  ASSERT_FALSE(g_counts.empty());
  EXPECT_EQ(g_counts.front(), 2);
  EXPECT_NE(std::find(g_counts.begin(), g_counts.end(), 1), g_counts.end());
  EXPECT_EQ(QuickTimeUseCountForTesting(), 0);
}

// A 64 x 48 movie of 20 frames at 10 fps written by the test's own AVI writer; its Windows path.
std::string TestMovie() {
  static win::paths::ScratchFolder folder;
  static std::string path;
  if (!path.empty()) return path;
  media_test::AviVideo video;
  video.width = 64;
  video.height = 48;
  for (int i = 0; i < 20; ++i)
    video.frames.push_back(media_test::Rgb24Frame(64, 48, [i](int x, int y) {
      return static_cast<std::uint32_t>((x * 4) | ((y * 5) << 8) | ((i * 12) << 16));
    }));
  const std::vector<std::uint8_t> bytes = media_test::WriteAvi(video);
  path = folder.PathOf("movie.avi");
  win::paths::HostPath host;
  win::paths::ResolveToHost(path, host);
  std::ofstream out(host.path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

std::string Opened() {
  return "w = New Window(200, 100, 0, 0, Window.GAME);\nq = New QTime(w, \"" + TestMovie() + "\");\n";
}

// The value of atom `name` at the last pump whose newest effect was `what`.
std::vector<std::uint8_t> LastSeen(const char* name, const std::vector<std::uint8_t>& what) {
  for (auto it = g_effects.rbegin(); it != g_effects.rend(); ++it)
    if (it->count("what") && it->at("what") == what && it->count(name)) return it->at(name);
  return {};
}

// The controller's bounds as the bar is shown and hidden and the window resized: shown, the bar
// lies inside the client area; hidden, the bounds reach 16 pixels below it.
TEST_F(QTimeClassTest, ControllerBoundsFollowTheBarAndTheWindow) {
  ASSERT_EQ(Run("w = New Window(300, 200, 0, 0, Window.GAME);\nq = New QTime(w, 0, 0, 128, 96, \"" + TestMovie() +
                "\");\nWait(60);\n"
                "q.ShowPlayBar();\nq.ShowPlayBar();\nWait(60);\n"
                "q.SetSize(160, 120);\nWait(60);\n"
                "q.HidePlayBar();\nq.HidePlayBar();\nWait(60);\n"
                "q.SetSize(100, 80);\nWait(60);\n"),
            0);
  const std::vector<std::array<int, 4>> expected = {
      {0, 0, 96, 128},   // attached on the port's bounds, bar hidden
      {0, 0, 80, 128},   // shown: 16 shorter, once
      {0, 0, 120, 160},  // resized with the bar shown: the client area
      {0, 0, 136, 160},  // hidden: 16 taller, once
      {0, 0, 96, 100},   // resized with the bar hidden: the client area and 16 more
  };
  EXPECT_EQ(g_bounds, expected);
}

// Every effect runs with the controller detached and is read back at the Wait after it.
TEST_F(QTimeClassTest, EffectMembersStoreTheirParameters) {
  ASSERT_EQ(Run(Opened() +
                "tracks = 0;\nq.BlurEffect(512, 0, 1.0);\n"
                "q.DetachMovieController();\n"
                "blur3 = q.BlurEffect(512, 0, 1.0);\nWait(60);\n"
                "blur15 = q.BlurEffect(512, 9, 1.0);\nWait(60);\n"
                "tint = q.ColorTintEffect(512, 0xFF0000, 0x0000FF, 10, 20);\nWait(60);\n"
                "ripple = q.RippleEffect(256);\nWait(60);\n"
                "noise = q.FilmNoiseEffect(512, 1, 1, 1, 1, 1, 1, 1, 5);\nWait(60);\n"
                "dialog = q.ChooseEffectDialog();\n"
                "q.EffectFromDialog();\n"),
            0);
  for (const char* name : {"blur3", "blur15", "tint", "ripple", "noise"}) EXPECT_EQ(runner.Int(name), 1) << name;
  EXPECT_EQ(runner.Int("dialog"), 0);

  const auto blur = Bytes({'b', 'l', 'u', 'r'});
  std::vector<std::vector<std::uint8_t>> kernels;
  for (const Atoms& a : g_effects)
    if (a.count("what") && a.at("what") == blur && a.count("ksiz") && (kernels.empty() || kernels.back() != a.at("ksiz")))
      kernels.push_back(a.at("ksiz"));
  ASSERT_EQ(kernels.size(), 2u);
  EXPECT_EQ(kernels[0], Bytes({0, 0, 0, 3}));
  EXPECT_EQ(kernels[1], Bytes({0, 0, 0, 15}));
  // The fixed-point sum keeps the machine's byte order: 1.0 is 0x00010000.
  EXPECT_EQ(LastSeen("ksum", blur), Bytes({0, 0, 1, 0}));
  EXPECT_EQ(LastSeen("src ", blur), Bytes({'s', 'r', 'c', 'A'}));

  const auto tint = Bytes({'t', 'i', 'n', 't'});
  EXPECT_EQ(LastSeen("back", tint), Bytes({0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(LastSeen("fore", tint), Bytes({0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(LastSeen("brig", tint), Bytes({0, 0, 0, 10}));
  EXPECT_EQ(LastSeen("cont", tint), Bytes({0, 0, 0, 20}));

  // The ripple mask: one bit per pixel of the 64 x 48 track, rows of ((64 + 31) / 32) x 4 bytes.
  const std::vector<std::uint8_t> mask = LastSeen("mask", Bytes({'r', 'i', 'p', 'l'}));
  EXPECT_EQ(mask.size(), 8u * 48u);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), static_cast<long>(mask.size()));
}

// With the controller attached an effect member does nothing: no track, no result.
TEST_F(QTimeClassTest, EffectsNeedTheControllerDetached) {
  ASSERT_EQ(Run(Opened() + "r = 7;\nq.BlurEffect(512, 0, 1.0);\nWait(60);\n"), 0);
  ASSERT_FALSE(g_effects.empty());
  EXPECT_EQ(g_effects.back().count("what"), 0u);
}

// Arguments an effect refuses raise 14; each case runs alone.
TEST_F(QTimeClassTest, EffectArgumentErrors) {
  const std::string prefix = Opened() + "q.DetachMovieController();\n";
  const char* cases[] = {
      "q.FilmNoiseEffect(512, 1, 1, 1, 1, 1, 1, 1, 0);",
      "q.FilmNoiseEffect(512, 1, 1, 1, 1, 1, 1, 1, 6);",
      "q.EdgeDetectionEffect(512, 3, 2);",
      "q.BlurEffect(512, 3);",
  };
  for (const char* c : cases) EXPECT_EQ(Run(prefix + c), 14) << c;
}

}  // namespace
