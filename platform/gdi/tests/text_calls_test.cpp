// The font objects of the handle table and the text calls that measure: stock fonts, selection,
// deleted fonts, metrics and extents in a device context.
#include <gtest/gtest.h>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_cache.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/tests/font_test_support.h"
#include "platform/gdi/tests/text_test_support.h"

namespace {

using namespace win;
using font_test::LogFont;

// Reads a font's description back through its handle. The size check doesn't stop the test, so a
// failing call hands on the zeroed structure and the caller's own comparisons fail as well.
LOGFONTA ObjectLogFont(HGDIOBJ font) {
  LOGFONTA log = {};
  EXPECT_EQ(GetObjectA(font, sizeof(log), &log), static_cast<int>(sizeof(log)));
  return log;
}

// The 64-byte buffer is longer than a LOGFONTA face name (32 bytes with its 0), so such a name
// arrives uncut. It starts zeroed, so a call that writes nothing gives an empty string.
std::string FaceOf(HDC dc) {
  char name[64] = {};
  GetTextFaceA(dc, sizeof(name), name);
  return name;
}

TEST(TextCalls, FontsKeepTheirLogicalFont) {
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  LOGFONTA asked = LogFont("Courier New", -13, 700, true);
  asked.lfUnderline = 1;
  HFONT font = CreateFontIndirectA(&asked);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectType(font), OBJ_FONT);
  // A null buffer asks only for the size needed.
  EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
  LOGFONTA back = ObjectLogFont(font);
  // LOGFONTA has no padding, so this compares fields only, including the bytes of the face name
  // behind its terminating 0.
  EXPECT_EQ(std::memcmp(&back, &asked, sizeof(back)), 0);
  // A face name without its terminating 0 is kept as its first 31 bytes.
  std::memset(asked.lfFaceName, 'Z', sizeof(asked.lfFaceName));
  HFONT longName = CreateFontIndirectA(&asked);
  // All 32 bytes were 'Z'. The last one must come back as 0, or this string would run on past the
  // array.
  EXPECT_EQ(std::string(ObjectLogFont(longName).lfFaceName), std::string(31, 'Z'));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(longName));
  EXPECT_EQ(GetObjectType(font), 0u);
}

TEST(TextCalls, StockFontsAndTheFontOfANewDC) {
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(gui, nullptr);
  LOGFONTA s = ObjectLogFont(system);
  EXPECT_STREQ(s.lfFaceName, "System");
  // A positive height is that of the whole cell, a negative one that of the em. So 16 here gives a
  // tmHeight of 16 below, while -11 gives 12.
  EXPECT_EQ(s.lfHeight, 16);
  EXPECT_EQ(s.lfWeight, 700);
  LOGFONTA g = ObjectLogFont(gui);
  EXPECT_STREQ(g.lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(g.lfHeight, -11);
  EXPECT_EQ(g.lfWeight, 400);
  // Stock fonts are never deleted.
  EXPECT_TRUE(DeleteObject(system));
  // DeleteObject answers TRUE for a stock font, so only the object type shows that the handle is
  // still alive.
  EXPECT_EQ(GetObjectType(system), OBJ_FONT);

  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), system);
  EXPECT_EQ(FaceOf(dc), "System");
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);  // a cell of 16 on Liberation Sans Bold
  EXPECT_EQ(tm.tmWeight, 700);
  // SelectObject answers the font it replaces, here the one a new DC starts with.
  EXPECT_EQ(SelectObject(dc, gui), system);
  EXPECT_EQ(FaceOf(dc), "MS Shell Dlg");
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);  // 11 pixels per em: round(2288 x 11 / 2048)
  // The cell height less the em: 12 - 11.
  EXPECT_EQ(tm.tmInternalLeading, 1);
  DeleteDC(dc);
}

TEST(TextCalls, ADeletedFontSelectsAsTheGuiFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA log = LogFont("Times New Roman", -20);
  HFONT font = CreateFontIndirectA(&log);
  // The font is in no DC at this point, so it goes at once and the handle is stale when it is
  // selected below.
  ASSERT_TRUE(DeleteObject(font));
  // Selecting the stale handle still succeeds: it answers the previous font, and the GUI font
  // takes the place of the deleted one.
  EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
  // Other kinds of deleted handles still fail.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  DeleteObject(pen);
  SetLastError(0);
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteDC(dc);
}

TEST(TextCalls, ASelectedFontGoesWhenItIsDeselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA log = LogFont("Arial", -30);
  HFONT font = CreateFontIndirectA(&log);
  HGDIOBJ previous = SelectObject(dc, font);
  // The font is still selected in the DC, so the call answers TRUE but the object lives on until
  // it is deselected.
  ASSERT_TRUE(DeleteObject(font));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  // The ratio given for the GUI font makes 2288 x 30 / 2048 = 33.5, rounded to 34.
  EXPECT_EQ(tm.tmHeight, 34);  // still the 30-pixel font
  EXPECT_EQ(GetObjectType(font), OBJ_FONT);
  // This selection ends the font: no second DeleteObject follows, yet its handle has no type
  // afterwards.
  SelectObject(dc, previous);
  EXPECT_EQ(GetObjectType(font), 0u);
  DeleteDC(dc);
}

TEST(TextCalls, ExtentsAndOutlineMetricsInADC) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA log = LogFont("Arial", -16);
  HFONT font = CreateFontIndirectA(&log);
  SelectObject(dc, font);
  SIZE size = {};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &size));
  int sum = 0;
  {
    // The font engine is used directly here, so its mutex is held for the lookup and the advances.
    // The block releases it before the next text call; std::mutex isn't recursive, and a call that
    // took it again on this thread would deadlock.
    std::lock_guard<std::mutex> lock(platform::fonts::FontEngineMutex());
    platform::fonts::FontInstance* instance = platform::fonts::InstanceForLogFont(log);
    for (char c : std::string("Hello")) sum += instance->Advance(static_cast<std::uint8_t>(c));
  }
  // The extent is the plain sum of the advances, with nothing added or taken off between letters.
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cy, 18);
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "", 0, &size));
  EXPECT_EQ(size.cx, 0);
  // Empty text is no failure: it has no width but keeps the full line height.
  EXPECT_EQ(size.cy, 18);
  EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(dc, nullptr, 3, &size));

  // Without a buffer the answer is the size of the structure and the name strings that follow it,
  // hence more than the structure alone.
  const UINT whole = GetOutlineTextMetricsA(dc, 0, nullptr);
  EXPECT_GT(whole, sizeof(OUTLINETEXTMETRICA));
  OUTLINETEXTMETRICA otm = {};
  // A buffer for the structure alone is filled as far as it goes and the answer is the bytes
  // written, while otmSize still tells the whole size.
  EXPECT_EQ(GetOutlineTextMetricsA(dc, sizeof(otm), &otm), sizeof(otm));
  EXPECT_EQ(otm.otmSize, whole);
  EXPECT_EQ(otm.otmTextMetrics.tmHeight, 18);
  EXPECT_EQ(otm.otmptSuperscriptOffset.y, 8);  // round(977 x 16 / 2048)

  char small[4];
  // Four bytes hold three letters and the 0. This answer leaves the 0 out, but the size query
  // below counts it: 5 letters + 1 = 6.
  EXPECT_EQ(GetTextFaceA(dc, sizeof(small), small), 3);
  EXPECT_STREQ(small, "Ari");
  EXPECT_EQ(GetTextFaceA(dc, 0, nullptr), 6);
  DeleteDC(dc);
  DeleteObject(font);
}

TEST(TextCalls, BadHandlesFail) {
  HDC bogus = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x7FF00004));
  TEXTMETRICA tm;
  SIZE size;
  SetLastError(0);
  EXPECT_FALSE(GetTextMetricsA(bogus, &tm));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetTextExtentPoint32A(bogus, "a", 1, &size));
  EXPECT_EQ(GetOutlineTextMetricsA(bogus, 0, nullptr), 0u);
  EXPECT_FALSE(ExtTextOutA(bogus, 0, 0, 0, nullptr, "a", 1, nullptr));
  RECT r = {0, 0, 10, 10};
  EXPECT_EQ(DrawTextA(bogus, "a", 1, &r, 0), 0);
  // Failure can't be 0 here, because 0 is a valid alignment (TA_LEFT with TA_TOP).
  EXPECT_EQ(GetTextAlign(bogus), GDI_ERROR);
}

TEST(TextCalls, PlaceholderDCsMeasureButDoNotDraw) {
  HDC dc = platform::gdi::CreatePlaceholderDC(100, 50);
  ASSERT_NE(dc, nullptr);
  SIZE size;
  EXPECT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &size));
  EXPECT_GT(size.cx, 0);
  // Drawing on a placeholder DC reports success, so callers needn't treat it as a special case.
  EXPECT_TRUE(TextOutA(dc, 0, 0, "abc", 3));
  platform::gdi::DestroyLayerDC(dc);
}

TEST(TextCalls, TheCurrentPositionMovesWithTheText) {
  text_test::Dib dib(100, 30, 32);
  HDC dc = dib.dc();
  SIZE size;
  GetTextExtentPoint32A(dc, "ab", 2, &size);
  MoveToEx(dc, 10, 5, nullptr);
  SetTextAlign(dc, TA_UPDATECP);
  EXPECT_EQ(GetTextAlign(dc), TA_UPDATECP);
  // With TA_UPDATECP the text starts at the current position (10, 5) and the point (70, 70) is
  // ignored.
  EXPECT_TRUE(TextOutA(dc, 70, 70, "ab", 2));
  POINT at;
  // MoveToEx serves as the reader of the position: it hands back the old one while setting a new
  // one. That leaves (0, 0), so each case below has to set its start again.
  MoveToEx(dc, 0, 0, &at);
  EXPECT_EQ(at.x, 10 + size.cx);
  EXPECT_EQ(at.y, 5);
  MoveToEx(dc, 50, 5, nullptr);
  SetTextAlign(dc, TA_UPDATECP | TA_RIGHT);
  TextOutA(dc, 0, 0, "ab", 2);
  MoveToEx(dc, 0, 0, &at);
  // Right-aligned text ends at the position, which then moves to the text's left edge.
  EXPECT_EQ(at.x, 50 - size.cx);
  MoveToEx(dc, 50, 5, nullptr);
  SetTextAlign(dc, TA_UPDATECP | TA_CENTER);
  TextOutA(dc, 0, 0, "ab", 2);
  MoveToEx(dc, 0, 0, &at);
  // Centred text leaves the position where it was.
  EXPECT_EQ(at.x, 50);
}

}  // namespace
