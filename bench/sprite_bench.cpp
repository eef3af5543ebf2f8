// The sprite pass for 1,000 moving 32 x 32 transparent sprites on a 640 x 480 x 32 surface: every
// sprite moves, then the surface's refresh erases, commits, saves and draws them (one 50 ms tick),
// beside a plain SDL2 loop over the same sprites (each old rectangle blitted back from a copy of the
// background, then each sprite blitted with a colour key). The ratio and the time per pass are
// printed; the goals are within 3x of the SDL loop and under 5 ms a pass.
//
// host-baseline: the plain SDL loop it compares with calls SDL directly.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/compiler/class_ids.h"
#include "engine/compiler/token_infos.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/sprite_class.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface_class.h"
#include "platform/window/headless_desktop.h"
#include "player/player_classes.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSide = 32, kCount = 1000;

struct Mover {
  int x, y, dx, dy;
};

std::vector<Mover> Movers() {
  std::mt19937 random(11);
  std::vector<Mover> movers(kCount);
  for (Mover& m : movers) {
    m.x = static_cast<int>(random() % (kWidth - kSide));
    m.y = static_cast<int>(random() % (kHeight - kSide));
    m.dx = static_cast<int>(random() % 7) - 3;
    m.dy = static_cast<int>(random() % 7) - 3;
  }
  return movers;
}

void Step(Mover& m) {
  if (m.x + m.dx < 0 || m.x + m.dx > kWidth - kSide) m.dx = -m.dx;
  if (m.y + m.dy < 0 || m.y + m.dy > kHeight - kSide) m.dy = -m.dy;
  m.x += m.dx;
  m.y += m.dy;
}

// A ball: a filled circle on a transparent (black) square.
bool InBall(int x, int y) {
  const int cx = x - kSide / 2, cy = y - kSide / 2;
  return cx * cx + cy * cy < (kSide / 2) * (kSide / 2);
}

void Marquee_SpritePass(benchmark::State& state) {
  static const bool attached = [] {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(kWidth, kHeight, 32);
    RegisterPlayerClasses();
    return true;
  }();
  (void)attached;
  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* run = new CInterpretor(0, &record);
  run->Initialize(nullptr, nullptr, nullptr, 0);
  std::vector<Mover> movers = Movers();
  std::string text =
      "ball = New Surface(32, 32, 32); ball.Clear(0); ball.SetPenColor(0xFF8040); ball.SetFillColor(0xFF8040);"
      "ball.Ellipse(0, 0, 31, 31); s = New Surface(640, 480, 32); s.Clear(0x204060);";
  for (int i = 0; i < kCount; ++i)
    text += "balls[" + std::to_string(i) + "] = New Sprite(s, " + std::to_string(movers[i].x) + ", " +
            std::to_string(movers[i].y) + ", ball);";
  CTokenInfos program;
  run->AddHostSource("bench.src", text);
  run->CompileAndRun(program, 0, nullptr, 1);
  CISurface* surface = nullptr;
  for (std::int32_t id = run->FirstInstanceId(kClassSurface); id != 0;) {
    auto* candidate = static_cast<CISurface*>(run->NextInstance(kClassSurface, id));
    if (candidate != nullptr && candidate->GetWidth() == kWidth) surface = candidate;
  }
  if (surface == nullptr || surface->GetSpriteList().Size() != kCount) {
    state.SkipWithError("the sprites were not made");
    run->Destroy();
    return;
  }
  std::vector<CISprite*> sprites;
  for (SpriteDisplayState* s : surface->GetSpriteList().Sprites()) sprites.push_back(s->sprite);
  surface->Refresh();
  for (auto _ : state) {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      Mover& m = movers[i];
      const int x = m.x, y = m.y;
      Step(m);
      sprites[i]->MoveBy(m.x - x, m.y - y);
    }
    surface->Refresh();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  run->Destroy();
}

void SDL_BlitLoop(benchmark::State& state) {
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* background = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* ball = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGB888);
  if (screen == nullptr || background == nullptr || ball == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_FillRect(background, nullptr, 0x204060);
  SDL_LockSurface(ball);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      static_cast<Uint32*>(ball->pixels)[y * ball->pitch / 4 + x] = InBall(x, y) ? 0xFF8040 : 0;
  SDL_UnlockSurface(ball);
  SDL_SetColorKey(ball, SDL_TRUE, 0);
  std::vector<Mover> movers = Movers();
  SDL_BlitSurface(background, nullptr, screen, nullptr);
  for (const Mover& m : movers) {
    SDL_Rect to{m.x, m.y, kSide, kSide};
    SDL_BlitSurface(ball, nullptr, screen, &to);
  }
  for (auto _ : state) {
    for (const Mover& m : movers) {
      SDL_Rect r{m.x, m.y, kSide, kSide};
      SDL_Rect to = r;
      SDL_BlitSurface(background, &r, screen, &to);
    }
    for (Mover& m : movers) {
      Step(m);
      SDL_Rect to{m.x, m.y, kSide, kSide};
      SDL_BlitSurface(ball, nullptr, screen, &to);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  SDL_FreeSurface(ball);
  SDL_FreeSurface(background);
  SDL_FreeSurface(screen);
}

}  // namespace

BENCHMARK(Marquee_SpritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(SDL_BlitLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ratio = reporter.Ratio("Marquee_SpritePass", "SDL_BlitLoop");
  const double pass = reporter.Median("Marquee_SpritePass");
  std::printf("sprite pass / SDL blit loop: %.2fx (goal within 3x); %.2f ms a pass (goal under 5 ms)\n", ratio,
              pass);
  return 0;
}
