// The text members of a Surface driven from C++: an empty WriteLn with fonts of either height
// sign, WriteText's answers, and the wrapping of marked-up text against the lines that measuring
// every growing line from scratch gives.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/compiler/class_ids.h"
#include "engine/tests/events_test_support.h"
#include "graphics/markup_text.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "gui/fonts/font_class.h"
#include "platform/window/headless_desktop.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;

class SurfaceTextTest : public ::testing::Test {
 protected:
  SurfaceTextTest() {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(320, 240, 32);
  }
  ~SurfaceTextTest() override {
    platform::headless::ResetDesktop();
    DetachGraphicsThread();
  }
  template <typename T>
  T* Object(const char* name, std::int32_t classId) {
    const CValue* value = run_.Global(name);
    if (value == nullptr || !value->IsObjectOfClass(classId)) return nullptr;
    return static_cast<T*>(value->GetObject());
  }
  ScriptRunner run_{&RegisterPlayerClasses};
};

TEST_F(SurfaceTextTest, EmptyWriteLnMovesDownByTheFontHeight) {
  ASSERT_EQ(run_.Run("s = New Surface(100, 100); f = New Font(\"Arial\", 16); s.SetFont(f);"), 0);
  CISurface* s = Object<CISurface>("s", kClassSurface);
  CIFont* f = Object<CIFont>("f", kClassFont);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(f, nullptr);
  // A character height (negative LOGFONT height): down by it.
  s->WriteLine("");
  EXPECT_EQ(s->GetYPos(), 16);
  // A cell height (positive): down by the cell height, never up.
  win::LOGFONTA cell = f->GetLogFont();
  cell.lfHeight = 20;
  f->SetLogFont(cell);
  s->WriteLine("");
  EXPECT_GE(s->GetYPos(), 16 + 18);
  EXPECT_LE(s->GetYPos(), 16 + 22);
  // Near the bottom the surface scrolls and the cursor stays inside.
  for (int i = 0; i < 10; ++i) s->WriteLine("");
  EXPECT_LE(s->GetYPos(), 100);
  EXPECT_EQ(s->GetXPos(), 0);
}

TEST_F(SurfaceTextTest, WriteTextAnswersTheLastLine) {
  ASSERT_EQ(run_.Run("s = New Surface(200, 100); s.SetPenColor(0x123456);"), 0);
  CISurface* s = Object<CISurface>("s", kClassSurface);
  ASSERT_NE(s, nullptr);
  std::int32_t w = 0, h = 0;
  s->WriteText("<FONT COLOR=#FF0000>red", &w, &h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(s->GetXPos(), w);
  s->WriteText(nullptr, &w, &h);
  EXPECT_EQ(w, 0);
}

// Marked-up text wrapped by Write is put in the lines that the splitter gives when every line is
// measured whole (the same text written unwrapped), at widths that break it inside and next to
// tags, entities and runs of other fonts: the pixels of both are the same.
TEST_F(SurfaceTextTest, WrappedMarkupBreaksWhereWholeMeasuresBreakIt) {
  const char* const texts[] = {
      "<B>Score</B> 1200 <I>level</I> 7 of the <U>demo</U>, lives 3, time left 59 s",
      "plain words then <FONT SIZE=+6>big words</FONT> and <SMALL>small ones</SMALL> again",
      "entities &amp; more &lt;B&gt; &eacute;t&eacute; &#65;&#66; and &nbsp;gaps between",
      "<FONT FACE=\"Courier New\">fixed <B>bold fixed</B></FONT> back <TT>tt text</TT> end",
      "a <FONT FACE=\"Unclosed quote>runs on</FONT> <B unknown=1>x</B> <Q>q</Q> <B",
      "x<SUP>2</SUP> + y<SUB>i</SUB> = <B><I>bold italic with a long tail of words</I></B>",
  };
  const std::int32_t widths[] = {41, 67, 90, 123, 160, 219};
  std::string script = "m = New Surface(4000, 60, 32); m.SetWrapping(0);";
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    for (std::size_t k = 0; k < std::size(widths); ++k) {
      const std::string n = std::to_string(t) + "_" + std::to_string(k), w = std::to_string(widths[k]);
      script += "s" + n + " = New Surface(" + w + ", 800, 32); s" + n + ".Clear(0xFFFFFF); r" + n + " = New Surface(" + w +
                ", 800, 32); r" + n + ".SetWrapping(0); r" + n + ".Clear(0xFFFFFF);";
    }
  }
  ASSERT_EQ(run_.Run(script), 0);
  CISurface* m = Object<CISurface>("m", kClassSurface);
  ASSERT_NE(m, nullptr);
  auto whole = [&](std::string_view line) -> std::int64_t {
    m->SetTextPosition(0, 0);
    std::int32_t w = 0, h = 0;
    m->WriteText(std::string(line).c_str(), &w, &h);
    return w;
  };
  auto advance = [&](unsigned char c) { return static_cast<std::int32_t>(whole(std::string(1, static_cast<char>(c)))); };
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    for (std::size_t k = 0; k < std::size(widths); ++k) {
      const std::int32_t width = widths[k];
      SCOPED_TRACE(std::string(texts[t]) + " at " + std::to_string(width));
      const std::string n = std::to_string(t) + "_" + std::to_string(k);
      CISurface* s = Object<CISurface>(("s" + n).c_str(), kClassSurface);
      CISurface* r = Object<CISurface>(("r" + n).c_str(), kClassSurface);
      ASSERT_NE(s, nullptr);
      ASSERT_NE(r, nullptr);
      std::int32_t lineWidth = 0, lineHeight = 0;
      s->WriteText(texts[t], &lineWidth, &lineHeight);
      std::int32_t y = 0;
      for (const std::string& line : SplitMarkupLines(texts[t], true, 0, width, whole, advance)) {
        r->SetTextPosition(0, y);
        r->WriteText(line.c_str(), &lineWidth, &lineHeight);
        y += lineHeight;
      }
      int differing = 0;
      for (int py = 0; py < 800; ++py) {
        for (int px = 0; px < width; ++px) {
          win::COLORREF a = 0, b = 0;
          s->GetPixels()->GetPixel(px, py, &a);
          r->GetPixels()->GetPixel(px, py, &b);
          if (a != b) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
