// The sprite pass for 1,000 moving 32 x 32 transparent sprites on a 640 x 480 x 32 surface: every
// sprite moves, then the surface's refresh erases, commits, saves and draws them (one 50 ms tick),
// beside a plain SDL2 loop over the same sprites (each old rectangle blitted back from a copy of the
// background, then each sprite blitted with a colour key). The ratio and the time per pass are
// printed; the goals are within 3x of the SDL loop and under 5 ms a pass.
//
// Text: WriteLn of an 80-character marked-up line with a warm font cache against
// TTF_RenderText_Solid of the plain line plus its blit (goal within 2x), and WriteLn of a
// 2,000-character paragraph, wrapped and drawn, against measuring its words with TTF_SizeText
// (goal within 3x), both in the same font file at 16 pixels.
//
// host-baseline: the plain SDL loop it compares with calls SDL directly.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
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

// Compares the engine's sprite and text drawing with plain SDL2 and SDL_ttf code doing similar
// work. For sprites, both sides start from the same list made by Movers and advance it with Step,
// so they move the same balls along the same paths. For text, TextSurface supplies an interpreter
// and a tall surface to write on, and the SDL_ttf side opens its font directly. Setup and first
// draws happen before the timed loops. main prints the ratios of the medians when the runs are
// over.
constexpr int kWidth = 640, kHeight = 480, kSide = 32, kCount = 1000;

struct Mover {
  int x, y, dx, dy;
};

// The fixed seed gives every caller the same sprites. Positions start at 0 to 607 across and 0 to
// 447 down, and speeds are -3 to 3 on each axis, so some sprites stand still on one or both axes.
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

// Turns the speed round before a move that would leave the surface, so x stays within 0 to 608 and
// y within 0 to 448. At x = 607 with dx = 3 the target 610 is too far; dx becomes -3 and x becomes
// 604.
void Step(Mover& m) {
  if (m.x + m.dx < 0 || m.x + m.dx > kWidth - kSide) m.dx = -m.dx;
  if (m.y + m.dy < 0 || m.y + m.dy > kHeight - kSide) m.dy = -m.dy;
  m.x += m.dx;
  m.y += m.dy;
}

// A ball: a filled circle on a transparent (black) square.
bool InBall(int x, int y) {
  // The centre is (16, 16) and the squared distance must be below 256: (1, 16) gives 225 and is
  // inside, (0, 16) gives exactly 256 and is outside.
  const int cx = x - kSide / 2, cy = y - kSide / 2;
  return cx * cx + cy * cy < (kSide / 2) * (kSide / 2);
}

void Marquee_SpritePass(benchmark::State& state) {
  // The static runs this setup on the first call only, as the function is entered again for every
  // repetition.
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
  // The start positions are written into the script, so each sprite begins where its mover is.
  for (int i = 0; i < kCount; ++i)
    text += "balls[" + std::to_string(i) + "] = New Sprite(s, " + std::to_string(movers[i].x) + ", " +
            std::to_string(movers[i].y) + ", ball);";
  CTokenInfos program;
  run->AddHostSource("bench.src", text);
  run->CompileAndRun(program, 0, nullptr, 1);
  CISurface* surface = nullptr;
  // The loop has no step of its own: NextInstance advances id, and 0 ends it. The script makes two
  // surfaces, and the width tells the 640-pixel scene from the 32-pixel ball.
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
  // Draws all sprites once, so that the first timed pass already has old images to erase.
  surface->Refresh();
  for (auto _ : state) {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      Mover& m = movers[i];
      // MoveBy takes a distance, so the old position is kept until Step has decided whether the
      // sprite bounces. Index i pairs a sprite with its mover, which needs the list to be in the
      // order the script created them.
      const int x = m.x, y = m.y;
      Step(m);
      sprites[i]->MoveBy(m.x - x, m.y - y);
    }
    // One refresh handles the moves of all 1,000 sprites together.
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
  // pitch is in bytes and the pixels are 4 bytes wide, hence the division: with a pitch of 128,
  // pixel (3, 2) is at index 2 * 128 / 4 + 3 = 67.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      static_cast<Uint32*>(ball->pixels)[y * ball->pitch / 4 + x] = InBall(x, y) ? 0xFF8040 : 0;
  SDL_UnlockSurface(ball);
  // Black pixels, the ones outside the ball, are skipped when it is blitted.
  SDL_SetColorKey(ball, SDL_TRUE, 0);
  std::vector<Mover> movers = Movers();
  SDL_BlitSurface(background, nullptr, screen, nullptr);
  for (const Mover& m : movers) {
    SDL_Rect to{m.x, m.y, kSide, kSide};
    SDL_BlitSurface(ball, nullptr, screen, &to);
  }
  for (auto _ : state) {
    // All old rectangles are restored before any sprite is drawn. Doing both per sprite would let
    // a later restore wipe out part of an overlapping sprite already drawn in this pass.
    for (const Mover& m : movers) {
      SDL_Rect r{m.x, m.y, kSide, kSide};
      // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so it
      // gets a copy.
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

constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kMarkedLine =
    "<B>Score</B> <FONT COLOR=#C00000>1200</FONT> (c) <I>level</I> 7 of the <U>Marquee</U> demo, lives 3, "
    "time left 59 s and counting";
// The same 80 characters without the markup.
const std::string kPlainLine = "Score 1200 (c) level 7 of the Marquee demo, lives 3, time left 59 s and counting";

// Adds words in rotation until there are at least 2,000 characters, then cuts to exactly 2,000,
// which may split the last word.
std::string Paragraph() {
  static const char* words[] = {"sprites", "move", "over", "the", "scene", "while", "a", "title", "scrolls"};
  std::string text;
  for (int i = 0; text.size() < 2000; ++i) text += std::string(words[i % 9]) + " ";
  return text.substr(0, 2000);
}

// A 640 x 4000 surface written from the top; when the text nears the bottom it starts again.
struct TextSurface {
  TextSurface() {
    static const bool attached = [] {
      AttachGraphicsThread();
      platform::headless::ResetDesktop(kWidth, kHeight, 32);
      RegisterPlayerClasses();
      return true;
    }();
    (void)attached;
    record.allClassesFlag = 1;
    run = new CInterpretor(0, &record);
    run->Initialize(nullptr, nullptr, nullptr, 0);
    surface = new CISurface(*run);
    surface->CreateSurface(kWidth, 4000, 32, 0);
  }
  // The surface was built on the interpreter, so it is destroyed first.
  ~TextSurface() {
    surface->Destroy();
    run->Destroy();
  }
  // Called after each write. Below row 3000 it does nothing; from there on it resets the surface
  // with the clock stopped. The threshold leaves up to 1,000 rows for the write that crosses it.
  void Restart(benchmark::State& state) {
    if (surface->GetYPos() < 3000) return;
    state.PauseTiming();
    surface->ResetDrawingState(1, 0xFFFFFF, 0);
    state.ResumeTiming();
  }
  InterpreterThreadRecord record;
  CInterpretor* run;
  CISurface* surface;
};

void Marquee_WriteLnMarkedLine(benchmark::State& state) {
  TextSurface text;
  // This untimed write warms the font cache before measuring starts.
  text.surface->WriteLine(kMarkedLine.c_str());
  for (auto _ : state) {
    text.surface->WriteLine(kMarkedLine.c_str());
    text.Restart(state);
  }
}

void TTF_RenderLineAndBlit(benchmark::State& state) {
  TTF_Init();
  TTF_Font* font = TTF_OpenFont(kFontFile, 16);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  if (font == nullptr || target == nullptr) {
    state.SkipWithError("no font or target");
    return;
  }
  const SDL_Color black{0, 0, 0, 255};
  for (auto _ : state) {
    // Each call allocates a new surface that the caller must free, so allocation and release are
    // part of the measured cost.
    SDL_Surface* line = TTF_RenderText_Solid(font, kPlainLine.c_str(), black);
    SDL_Rect to{0, 0, 0, 0};
    SDL_BlitSurface(line, nullptr, target, &to);
    SDL_FreeSurface(line);
  }
  SDL_FreeSurface(target);
  TTF_CloseFont(font);
}

void Marquee_WriteLnParagraph(benchmark::State& state) {
  TextSurface text;
  const std::string paragraph = Paragraph();
  // As with the single line, the first write fills the font cache outside the timing.
  text.surface->WriteLine(paragraph.c_str());
  for (auto _ : state) {
    text.surface->WriteLine(paragraph.c_str());
    text.Restart(state);
  }
}

void TTF_SizeParagraphWords(benchmark::State& state) {
  TTF_Init();
  TTF_Font* font = TTF_OpenFont(kFontFile, 16);
  if (font == nullptr) {
    state.SkipWithError("no font");
    return;
  }
  const std::string paragraph = Paragraph();
  std::vector<std::string> words;
  for (std::size_t at = 0; at < paragraph.size();) {
    // After the last space find returns npos, and min turns that into the end of the text. For
    // "move over" the ends are 4 and 9, and at = 10 then stops the loop.
    const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
    words.push_back(paragraph.substr(at, end - at));
    at = end + 1;
  }
  for (auto _ : state) {
    int total = 0;
    for (const std::string& word : words) {
      int w = 0, h = 0;
      TTF_SizeText(font, word.c_str(), &w, &h);
      total += w;
    }
    // Using the sum keeps the compiler from dropping the measurements.
    benchmark::DoNotOptimize(total);
  }
  TTF_CloseFont(font);
}

}  // namespace

// Both sides of a pair need the same unit, because the reporter divides times already expressed in
// it.
BENCHMARK(Marquee_WriteLnMarkedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(TTF_RenderLineAndBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(Marquee_WriteLnParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(TTF_SizeParagraphWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(Marquee_SpritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(SDL_BlitLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ratio = reporter.Ratio("Marquee_SpritePass", "SDL_BlitLoop");
  // The median comes in the unit registered for the benchmark, milliseconds here, so it can be set
  // directly against the 5 ms goal.
  const double pass = reporter.Median("Marquee_SpritePass");
  std::printf("sprite pass / SDL blit loop: %.2fx (goal within 3x); %.2f ms a pass (goal under 5 ms)\n", ratio,
              pass);
  std::printf("WriteLn of a marked-up line / TTF_RenderText_Solid and blit: %.2fx (goal within 2x)\n",
              reporter.Ratio("Marquee_WriteLnMarkedLine", "TTF_RenderLineAndBlit"));
  std::printf("WriteLn of a wrapped paragraph / TTF_SizeText of its words: %.2fx (goal within 3x)\n",
              reporter.Ratio("Marquee_WriteLnParagraph", "TTF_SizeParagraphWords"));
  return 0;
}
