// The software video player decoding whole AVI files into a 32-bit Surface as fast as it can: the
// clock is stepped by 100 ms between updates, so every update decodes three frames of a 30 fps
// file and converts them into the Surface's format. For each file given it prints one line:
//   FILE FRAMES SECONDS FPS WHOLE
// where SECONDS is the user time (every thread of the process) that the updates took, FPS the
// frames over it, and WHOLE the user time of the whole process so far, its start and the open
// included (with one file given: what `ffmpeg -benchmark` reports as its utime). User time is what
// ffmpeg reports of itself; the system time of reading the file stays out on both sides.
// bench/video_bench.sh makes the files and sets this beside ffmpeg's own decoding.
#include <cstdio>
#include <memory>
#include <string>

#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "media/surface_avi_player.h"
#include "platform/base/clock.h"
#include "platform/system/path_map.h"

namespace {

int PlayWhole(const char* host_path) {
  const auto windows = win::paths::HostToWindows(host_path);
  if (!windows) {
    std::fprintf(stderr, "%s: no Windows path\n", host_path);
    return 1;
  }
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 1, 0);
  cSurfaceHandle target;
  if (prototype == nullptr || target.Create(640, 480, prototype) == nullptr) {
    std::fprintf(stderr, "no 32-bit surface\n");
    return 1;
  }
  platform::ScopedManualClock clock;
  int frames = 0;
  double seconds = 0;
  {
    CSurfaceAviPlayer player(&target);
    if (player.Open(windows->c_str()) != 0) {
      std::fprintf(stderr, "%s: the player cannot open it\n", host_path);
      return 1;
    }
    frames = player.GetFrameCount();
    player.SetState(CSurfaceAviPlayer::kForward);
    const double start = platform::ProcessUserSeconds();
    player.Update();  // the clock starts
    while (player.GetState() == CSurfaceAviPlayer::kForward) {
      clock.Advance(100);
      player.Update();
    }
    seconds = platform::ProcessUserSeconds() - start;
  }
  target.Release();
  std::printf("%s %d %.4f %.1f %.4f\n", host_path, frames, seconds, seconds > 0 ? frames / seconds : 0.0,
              platform::ProcessUserSeconds());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: video_bench FILE.avi...\n");
    return 2;
  }
  AttachGraphicsThread();
  int failures = 0;
  for (int i = 1; i < argc; ++i) failures += PlayWhole(argv[i]);
  DetachGraphicsThread();
  return failures == 0 ? 0 : 1;
}
