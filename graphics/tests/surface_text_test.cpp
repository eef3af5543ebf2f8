// The text members of a Surface driven from C++: an empty WriteLn with fonts of either height
// sign, and WriteText's answers.
#include <gtest/gtest.h>

#include "engine/compiler/class_ids.h"
#include "engine/tests/events_test_support.h"
#include "graphics/surface/surface_factory.h"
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

}  // namespace
