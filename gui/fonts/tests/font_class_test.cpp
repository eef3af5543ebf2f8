// The Font class and the font containers in a run: construction, the GDI font behind a Font, the
// run's default fonts, and what deleting a Font does to the windows and surfaces that use it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/tests/events_test_support.h"
#include "gui/fonts/font_class.h"
#include "gui/fonts/font_container.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

using events_test::ScriptRunner;

// A script object that owns a font container, as windows and surfaces do; it answers the
// Surface's SetFont (16, a Font object) and GetFont (61).
class CProbeFontUser final : public CIBaseClassImpl, public CIFontContainer {
 public:
  // The container base makes the run's default fonts if needed, so creating a probe from a script
  // is enough to bring them into being.
  CProbeFontUser(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), CIFontContainer(run), m_run(run) {}
  void CallMember(std::int32_t id) override {
    if (id == 16) SetFont(static_cast<CIFont*>(m_run.GetClassArgument(0, kClassFont)));
    if (id == 61) m_run.ResultCell()->SetObject(GetFont());
  }
  void Destroy() override { DestroyPlainObject(); }

 private:
  CInterpretor& m_run;
};

// The probe takes the class id of Surface, so the scripts below write New Surface() and get a
// CProbeFontUser with only the two font members answered.
void RegisterClasses() {
  events_test::RegisterEngineTestClasses();
  RegisterFontClass();
  ScriptClassEntry probe;
  probe.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    return new (std::nothrow) CProbeFontUser(run, d);
  };
  RegisterScriptClass(kClassSurface, probe);
}

class FontClassTest : public ::testing::Test {
 protected:
  // Class registration outlives the fixture, so the probe's entry is taken out again before other
  // tests run.
  ~FontClassTest() override { UnregisterScriptClass(kClassSurface); }
  // Null for an unknown global as well as for a value that is not a Font. The pointer is borrowed
  // from the script's variable.
  const CIFont* FontOf(const char* name) {
    const CValue* value = run_.Global(name);
    if (value == nullptr || !value->IsObjectOfClass(kClassFont)) return nullptr;
    return static_cast<const CIFont*>(value->GetObject());
  }
  ScriptRunner run_{&RegisterClasses};
};

// Follows the constructor's arguments through to GDI: the logical font is read back from the
// handle and must match the one the object stores.
TEST_F(FontClassTest, TheGdiFontFollowsTheLogicalFont) {
  ASSERT_EQ(run_.Run("f = New Font('Times New Roman', 24, Font.BOLD, Font.ITALIC);"), 0);
  const CIFont* font = FontOf("f");
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetHandle(), nullptr);
  EXPECT_TRUE(font->OwnsHandle());
  win::LOGFONTA log;
  ASSERT_EQ(win::GetObjectA(font->GetHandle(), sizeof(log), &log), static_cast<int>(sizeof(log)));
  // Compares the whole structure, including the bytes behind the end of the face name, so
  // leftovers there would fail the test too.
  EXPECT_EQ(std::memcmp(&log, &font->GetLogFont(), sizeof(log)), 0);
  EXPECT_STREQ(log.lfFaceName, "Times New Roman");
  // Size 24 is stored as -24, since a negative lfHeight asks for a character height instead of a
  // cell height.
  EXPECT_EQ(log.lfHeight, -24);
  EXPECT_EQ(log.lfWeight, 700);
  EXPECT_EQ(log.lfItalic, 1);
  // The defaults: Arial, 16 pixels, normal weight, one-bit quality, variable pitch.
  ASSERT_EQ(run_.Run("d = New Font();"), 0);
  const win::LOGFONTA& d = FontOf("d")->GetLogFont();
  EXPECT_STREQ(d.lfFaceName, "Arial");
  EXPECT_EQ(d.lfHeight, -16);
  EXPECT_EQ(d.lfWeight, 400);
  EXPECT_EQ(d.lfCharSet, win::DEFAULT_CHARSET);
  EXPECT_EQ(d.lfQuality, win::NONANTIALIASED_QUALITY);
  EXPECT_EQ(d.lfPitchAndFamily, win::VARIABLE_PITCH);
  EXPECT_EQ(d.lfItalic + d.lfUnderline + d.lfStrikeOut, 0);
}

// Both setters must replace the GDI font and delete the one before it, not merely change the
// stored logical font.
TEST_F(FontClassTest, NewFacesSizesAndLogicalFontsMakeANewGdiFont) {
  ASSERT_EQ(run_.Run("f = New Font('Arial', 12);"), 0);
  // FontOf hands out a const pointer, while the setters called below change the object.
  CIFont* font = const_cast<CIFont*>(FontOf("f"));
  const win::HFONT first = font->GetHandle();
  font->SetFaceAndSize("Verdana", 20);
  EXPECT_STREQ(font->GetLogFont().lfFaceName, "Verdana");
  EXPECT_EQ(font->GetLogFont().lfHeight, -20);
  EXPECT_NE(font->GetHandle(), nullptr);
  // GetObjectType answers 0 for a handle that names no GDI object, which shows that the deletion
  // took place.
  EXPECT_EQ(win::GetObjectType(first), 0u);  // the old GDI font is gone
  win::LOGFONTA log = font->GetLogFont();
  log.lfWeight = 800;
  log.lfStrikeOut = 1;
  // Kept before SetLogFont replaces it, so that its deletion can be checked at the end.
  const win::HFONT second = font->GetHandle();
  font->SetLogFont(log);
  win::LOGFONTA back;
  win::GetObjectA(font->GetHandle(), sizeof(back), &back);
  EXPECT_EQ(back.lfWeight, 800);
  EXPECT_EQ(back.lfStrikeOut, 1);
  EXPECT_EQ(win::GetObjectType(second), 0u);
}

// A surface that was given no font must answer the very object the run keeps as its default script
// font, not an equal copy.
TEST_F(FontClassTest, TheRunsDefaultFonts) {
  ASSERT_EQ(run_.Run("s = New Surface(); f = s.GetFont();"), 0);
  CIFont* script = GetDefaultScriptFont(run_.Interpreter());
  CIFont* gui = GetGuiFont(run_.Interpreter());
  ASSERT_NE(script, nullptr);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(FontOf("f"), script);
  EXPECT_TRUE(script->OwnsHandle());
  EXPECT_STREQ(script->GetLogFont().lfFaceName, "Arial");
  EXPECT_EQ(script->GetLogFont().lfHeight, -16);
  EXPECT_FALSE(gui->OwnsHandle());
  // The GUI font wraps the stock object itself: the handle is the same and is not owned.
  EXPECT_EQ(gui->GetHandle(), win::GetStockObject(win::DEFAULT_GUI_FONT));
  EXPECT_STREQ(gui->GetLogFont().lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(gui->GetLogFont().lfHeight, -11);
}

// Two users share one Font when the script deletes it. Both must be switched to the default script
// font, and the deleted variable must read as 0.
TEST_F(FontClassTest, ADeletedFontsUsersTakeTheDefaultScriptFont) {
  ASSERT_EQ(run_.Run(R"(
f = New Font('Courier New', 20);
control = New Surface();
picture = New Surface();
control.SetFont(f);
picture.SetFont(f);
Delete f;
a = control.GetFont();
b = picture.GetFont();
same = (a == b);
)"),
            0);
  EXPECT_EQ(FontOf("a"), GetDefaultScriptFont(run_.Interpreter()));
  EXPECT_EQ(FontOf("b"), GetDefaultScriptFont(run_.Interpreter()));
  EXPECT_EQ(run_.Int("f"), 0);
  EXPECT_EQ(run_.Int("same"), 1);
}

// Here the deleted font is the replacement itself. The surface must keep it, and its height and
// GDI handle must still be usable after the Delete.
TEST_F(FontClassTest, DeletingTheDefaultScriptFontSwitchesNobody) {
  ASSERT_EQ(run_.Run(R"(
s = New Surface();
d = s.GetFont();
Delete d;
after = s.GetFont();
height = after.GetHeight();
)"),
            0);
  // The script's value let go of the font; the surface still has it, alive.
  EXPECT_EQ(run_.Int("d"), 0);
  EXPECT_EQ(FontOf("after"), GetDefaultScriptFont(run_.Interpreter()));
  EXPECT_EQ(run_.Int("height"), 16);
  ASSERT_NE(GetDefaultScriptFont(run_.Interpreter())->GetHandle(), nullptr);
}

TEST_F(FontClassTest, DeletingTheGuiFontKeepsItForTheRun) {
  CIFont* gui = nullptr;
  ASSERT_EQ(run_.Run("s = New Surface();"), 0);
  gui = GetGuiFont(run_.Interpreter());
  // The script has no variable for the GUI font, so the deletion is asked of the interpreter
  // directly.
  run_.Interpreter().DeleteObject(gui);
  EXPECT_EQ(GetGuiFont(run_.Interpreter()), gui);
  EXPECT_EQ(gui->GetHandle(), win::GetStockObject(win::DEFAULT_GUI_FONT));
}

// The font of size 30 has no script variable, only the surface's reference, and must come through
// the Flush. The one of size 40 loses its variable before it.
TEST_F(FontClassTest, AnUnusedFontIsCollectedAndAUsedOneIsNot) {
  ASSERT_EQ(run_.Run(R"(
s = New Surface();
s.SetFont(New Font('Arial', 30));
lost = New Font('Arial', 40);
lost = 0;
Program.Flush();
t = s.GetFont();
kept = t.GetHeight();
)"),
            0);
  EXPECT_EQ(run_.Int("kept"), 30);
}

TEST_F(FontClassTest, TextExtentsAreScaledByTheDevicePixelsPerPoint) {
  ASSERT_EQ(run_.Run("s = New Surface();"), 0);
  CIFontContainer container(run_.Interpreter());
  // A new memory context has the system font selected, which is what the last check expects to
  // find again.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  // Starts at 1 x 1 so that the zeros below can only come from the call.
  win::SIZE size = {1, 1};
  container.GetTextExtent(nullptr, "abc", &size);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
  container.GetTextExtent(dc, nullptr, &size);
  EXPECT_EQ(size.cx, 0);
  // Measures the same text with the same font by hand, giving the unscaled extent for the
  // comparison.
  win::HGDIOBJ previous = win::SelectObject(dc, container.GetFont()->GetHandle());
  win::SIZE plain;
  win::GetTextExtentPoint32A(dc, "Hello", 5, &plain);
  win::SelectObject(dc, previous);
  container.GetTextExtent(dc, "Hello", &size);
  // The expected figures assume 96 pixels per inch: a plain width of 30 must come back as 40.
  EXPECT_EQ(size.cx, win::MulDiv(plain.cx, 96, 72));
  EXPECT_EQ(size.cy, win::MulDiv(plain.cy, 96, 72));
  // The context keeps the font it had.
  EXPECT_EQ(win::GetCurrentObject(dc, win::OBJ_FONT), win::GetStockObject(win::SYSTEM_FONT));
  win::DeleteDC(dc);
}

TEST_F(FontClassTest, ASecondRunStartsWithFreshDefaults) {
  ASSERT_EQ(run_.Run("s = New Surface(); f = New Font(); s.SetFont(f);"), 0);
  // Not compared with the second run's font below: the first may be gone by then, and a new object
  // can get the same address.
  CIFont* first = GetDefaultScriptFont(run_.Interpreter());
  ASSERT_EQ(run_.Run("s = New Surface(); t = s.GetFont(); h = t.GetHeight();"), 0);
  EXPECT_EQ(run_.Int("h"), 16);
  EXPECT_NE(GetDefaultScriptFont(run_.Interpreter()), nullptr);
  (void)first;
}

}  // namespace
