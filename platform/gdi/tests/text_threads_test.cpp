// Text from several threads at once: fonts made, selected, measured, drawn and deleted while the
// font engine's faces and glyph cache are shared.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/tests/font_test_support.h"
#include "platform/gdi/tests/text_test_support.h"

namespace {

// Four threads run 40 rounds each of making a font, selecting it, measuring and drawing with it
// and deleting it. Each thread has a DIB and DC of its own, so what they contend for is the state
// behind the font calls. Failures go to an atomic counter, which the main thread checks once all
// have been joined.
TEST(TextThreads, FontsAreSharedSafely) {
  const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Verdana"};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      text_test::Dib dib(120, 30, t % 2 == 0 ? 32 : 16);
      for (int i = 0; i < 40; ++i) {
        // The face index is shifted by the thread number, so a face one thread uses in a round is
        // wanted by another in the next. Heights run from -10 to -16 and weights alternate between
        // 0 and 700.
        win::LOGFONTA log = font_test::LogFont(faces[(t + i) % 4], -(10 + i % 7), (i % 2) * 700, i % 3 == 0,
                                               i % 4 == 0 ? win::ANTIALIASED_QUALITY : win::NONANTIALIASED_QUALITY);
        win::HFONT font = win::CreateFontIndirectA(&log);
        win::HGDIOBJ previous = win::SelectObject(dib.dc(), font);
        win::SIZE size;
        if (!win::GetTextExtentPoint32A(dib.dc(), "Threads", 7, &size) || size.cx <= 0) ++failures;
        if (!win::TextOutA(dib.dc(), i % 20, 2, "Threads and glyphs", 18)) ++failures;
        win::RECT rect = {0, 0, 120, 30};
        win::DrawTextA(dib.dc(), "Wrapped words in threads", -1, &rect, win::DT_WORDBREAK);
        // The font leaves the DC before it is deleted.
        win::SelectObject(dib.dc(), previous);
        win::DeleteObject(font);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
