// ExtTextOutA, GetTextExtentPoint32A and DrawTextExA against what a program without them would do:
// a plain FreeType loop (load and render each character, blit its bitmap) and SDL2_ttf over the
// same font file at the same size.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// Times drawing and measuring text through GDI calls against a bare FreeType loop and SDL2_ttf.
// The GDI benchmarks share one memory canvas and the SDL2_ttf ones share one font and target, each
// built on first use, before the timed loop starts. Size, line and one-bit rendering are matched
// on all sides, so the ratios main prints at the end compare like with like.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kPixels = 16;
constexpr int kWidth = 800;
constexpr int kHeight = 40;
const std::string kLine = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!";

// The sentence is 80 characters long, so 25 copies reach 2,000 exactly; the resize keeps that
// length if the sentence is ever changed.
std::string Paragraph() {
  std::string text;
  while (text.size() < 2000) text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
  text.resize(2000);
  return text;
}

// A 32-bit DIB section in a memory DC with the font selected.
struct GdiCanvas {
  GdiCanvas() {
    win::BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    // A negative height makes the bitmap top-down, with row 0 at the top, like the buffers of the
    // other two sides.
    header.biHeight = -kHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    bitmap = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(&header), win::DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    dc = win::CreateCompatibleDC(nullptr);
    win::SelectObject(dc, bitmap);
    win::LOGFONTA log = {};
    // Negative means the em height, not the cell height, so this is 16 pixels per em, the size
    // FT_Set_Pixel_Sizes and TTF_OpenFont are given. A positive value would select smaller glyphs.
    log.lfHeight = -kPixels;
    log.lfWeight = 400;
    // Asks for one-bit glyphs, to match the mono target in the FreeType loop and the Solid mode of
    // SDL2_ttf.
    log.lfQuality = win::NONANTIALIASED_QUALITY;
    std::strcpy(log.lfFaceName, "Arial");
    font = win::CreateFontIndirectA(&log);
    win::SelectObject(dc, font);
    // Only the glyph pixels are drawn, with no background box, just as the FreeType loop writes
    // only the set bits.
    win::SetBkMode(dc, win::TRANSPARENT);
  }
  win::HBITMAP bitmap;
  win::HDC dc;
  win::HFONT font;
};

GdiCanvas& Canvas() {
  static GdiCanvas canvas;
  return canvas;
}

struct Ttf {
  Ttf() {
    // The library must be initialised before a font can be opened.
    TTF_Init();
    font = TTF_OpenFont(kFontFile, kPixels);
    target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  }
  TTF_Font* font;
  SDL_Surface* target;
};

Ttf& TheTtf() {
  static Ttf ttf;
  return ttf;
}

void BM_ExtTextOutLine(benchmark::State& state) {
  GdiCanvas& c = Canvas();
  win::ExtTextOutA(c.dc, 2, 2, 0, nullptr, kLine.data(), static_cast<win::UINT>(kLine.size()), nullptr);  // warm
  for (auto _ : state)
    win::ExtTextOutA(c.dc, 2, 2, 0, nullptr, kLine.data(), static_cast<win::UINT>(kLine.size()), nullptr);
}
BENCHMARK(BM_ExtTextOutLine);

void BM_FreeTypeLoop(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, kFontFile, 0, &face);
  // A width of 0 means the same as the height.
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    int pen = 2;
    for (char ch : kLine) {
      // Nothing is cached: every character is loaded and rendered again in each pass, and the
      // glyph slot holds it only until the next load. The cast keeps character codes above 127
      // from turning negative.
      if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
      const FT_Bitmap& b = face->glyph->bitmap;
      const int left = pen + face->glyph->bitmap_left;
      // bitmap_top counts rows upward from the baseline, which lies at row 16 here. A glyph with
      // bitmap_top 12 therefore starts at row 4.
      const int top = 2 + 14 - face->glyph->bitmap_top;
      for (unsigned y = 0; y < b.rows; ++y) {
        const int py = top + static_cast<int>(y);
        if (py < 0 || py >= kHeight) continue;
        for (unsigned x = 0; x < b.width; ++x) {
          const int px = left + static_cast<int>(x);
          if (px < 0 || px >= kWidth) continue;
          // Eight pixels share a byte, leftmost in the highest bit: x = 10 is byte 1, mask 0x80 >>
          // 2 = 0x20.
          if ((b.buffer[y * b.pitch + (x >> 3)] & (0x80 >> (x & 7))) != 0)
            pixels[static_cast<std::size_t>(py) * kWidth + px] = 0x000000;
        }
      }
      // The advance is in 1/64 pixel, so 576 moves the pen by 9.
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoop);

void BM_TtfRenderSolidAndBlit(benchmark::State& state) {
  Ttf& t = TheTtf();
  const SDL_Color black = {0, 0, 0, 255};
  for (auto _ : state) {
    SDL_Surface* text = TTF_RenderText_Solid(t.font, kLine.c_str(), black);
    // Only x and y are used as input, and the blit writes the clipped rectangle back, so it is set
    // afresh in each pass.
    SDL_Rect at = {2, 2, 0, 0};
    SDL_BlitSurface(text, nullptr, t.target, &at);
    // Each render returns a new surface that the caller owns; creating and freeing it is part of
    // the measured cost.
    SDL_FreeSurface(text);
  }
}
BENCHMARK(BM_TtfRenderSolidAndBlit);

void BM_GetTextExtentLine(benchmark::State& state) {
  GdiCanvas& c = Canvas();
  win::SIZE size;
  for (auto _ : state) {
    win::GetTextExtentPoint32A(c.dc, kLine.data(), static_cast<int>(kLine.size()), &size);
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_GetTextExtentLine);

void BM_TtfSizeText(benchmark::State& state) {
  Ttf& t = TheTtf();
  int w = 0;
  int h = 0;
  for (auto _ : state) {
    // Measures without rendering, the counterpart of GetTextExtentPoint32A.
    TTF_SizeText(t.font, kLine.c_str(), &w, &h);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_TtfSizeText);

void BM_DrawTextWordBreak(benchmark::State& state) {
  GdiCanvas& c = Canvas();
  const std::string text = Paragraph();
  for (auto _ : state) {
    // The 300-pixel width forces many line breaks, but the canvas is only 40 rows high, so just
    // the first lines land on it. Breaking and measuring therefore weigh more than drawing, which
    // is why the anchor only sizes words.
    win::RECT rect = {0, 0, 300, 2000};
    win::DrawTextA(c.dc, text.data(), static_cast<int>(text.size()), &rect, win::DT_WORDBREAK | win::DT_NOPREFIX);
  }
}
BENCHMARK(BM_DrawTextWordBreak);

void BM_TtfSizeWords(benchmark::State& state) {
  Ttf& t = TheTtf();
  const std::string text = Paragraph();
  std::vector<std::string> words;
  // Splits at single spaces before timing starts. The text ends in a space, so the last step sets
  // start to 2,000 and the loop stops without adding an empty word; 25 sentences of 12 words give
  // 300.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  int w = 0;
  int h = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      TTF_SizeText(t.font, word.c_str(), &w, &h);
      benchmark::DoNotOptimize(w);
    }
  }
}
BENCHMARK(BM_TtfSizeWords);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("an %zu-character line, one bit, %d pixels per em, onto %d x %d x 32\n", kLine.size(), kPixels, kWidth,
              kHeight);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Prints our time divided by the other's, so smaller is better; a ratio that is not positive
  // prints nothing. The names must match the registered ones, and the reporter has results only
  // after the run above.
  auto report = [&](const char* ours, const char* other, const char* goal) {
    const double ratio = reporter.Ratio(ours, other);
    if (ratio > 0) std::printf("%s / %s: %.3f (goal: %s)\n", ours, other, ratio, goal);
  };
  // 0.333 asks the GDI call to take a third of the time of the uncached loop.
  report("BM_ExtTextOutLine", "BM_FreeTypeLoop", "0.333 or less");
  report("BM_ExtTextOutLine", "BM_TtfRenderSolidAndBlit", "1 or less");
  report("BM_GetTextExtentLine", "BM_TtfSizeText", "1 or less");
  report("BM_DrawTextWordBreak", "BM_TtfSizeWords", "1.5 or less");
  return 0;
}
