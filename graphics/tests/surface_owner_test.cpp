// A Surface that is the client area of a window, through a stand-in for the Window class over a
// headless window: the changed-rectangle list, the refresh that paints exactly the changed
// rectangles into the window's back store, AutoRefresh, Lock and Unlock, PaintToWindow, resizing,
// and the pen state the drawing members keep.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/tests/events_test_support.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/device_context.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;

constexpr int kWidth = 64, kHeight = 48;

// Hands each message on unchanged, so no paint or size message reaches the surface from here; the
// tests call PaintToWindow and OnOwnerResized themselves.
win::LRESULT PlainProcedure(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
  return win::DefWindowProc(w, m, wp, lp);
}

// Stands in for the Window class: a plain headless window whose client area is a Surface. It
// forwards the Surface members (ids 1 to 65) to it, answers the surface to GetSurface (103) and,
// in this test only, the colour of a pixel of the window's back store to SetCursor (104).
class CStandInWindow final : public CIBaseClassImpl, public CISurfaceOwner {
 public:
  // Keeps the interpreter only. The window and the surface stay null until Construct, and Destroy
  // checks both.
  CStandInWindow(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), m_run(run) {}

  void Construct() override {
    // A popup window has no frame, so the client area is the full 64 by 48, and at position 0, 0
    // its client coordinates are also screen coordinates. The screen captures below count on that.
    m_window = win::CreateWindowEx(0, "StandIn", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                   nullptr, nullptr, nullptr);
    m_surface = new CISurface(m_run);
    // The window's own reference, given back in Destroy.
    m_surface->AddReference();
    m_surface->CreateSurface(kWidth, kHeight, 32, SURFACE_FLAG_WINDOW);
    m_surface->SetOwnerWindow(this);
    Create();
  }
  void Destroy() override {
    if (m_surface != nullptr) {
      // The member is cleared first, so that a call coming back from the surface during the
      // release finds no surface to pass on to.
      CISurface* surface = m_surface;
      m_surface = nullptr;
      // A script can still hold the surface it got from GetSurface, so the surface must lose its
      // pointer to this window before the window goes.
      surface->SetOwnerWindow(nullptr);
      surface->ReleaseReference();
    }
    if (m_window != nullptr) win::DestroyWindow(m_window);
    DestroyPlainObject();
  }
  // Ids other than 103, 104 and 1 to 65 do nothing, and neither do the surface's ids once the
  // surface is gone.
  void CallMember(std::int32_t id) override {
    if (id == 103) {
      m_run.ResultCell()->SetObject(m_surface);
    } else if (id == 104) {
      // A pixel that cannot be read arrives in the script as -1, which no colour equals because
      // StorePixel cuts colours to 24 bits.
      m_run.ResultCell()->SetInt(static_cast<std::int32_t>(StorePixel(m_run.GetIntArgument(0), m_run.GetIntArgument(1))));
    } else if (id >= 1 && id <= 65 && m_surface != nullptr) {
      m_surface->CallMember(id);
    }
  }

  win::HWND GetOwnerWindowHandle() override { return m_window; }
  // The surface asks its owner to set the colour and the owner sets it in the surface. The count
  // shows that a script call took this way round; ApplyBackColor adds to the same count.
  void ApplyColor(win::COLORREF colour) override {
    ++colourCalls;
    if (m_surface) m_surface->SetColor(colour);
  }
  void ApplyBackColor(win::COLORREF colour) override {
    ++colourCalls;
    if (m_surface) m_surface->SetBackgroundColour(colour);
  }
  // Forgets the pointer without giving back the reference; from then on Destroy and CallMember
  // leave the surface alone.
  void ReleaseSurface() override { m_surface = nullptr; }
  CIBaseClassImpl* GetOwnerObject() override { return this; }

  // Copies the whole store for each pixel and checks the position against the size the store
  // reports. Rows follow each other, so (3, 4) in a store 64 wide is element 4 * 64 + 3 = 259.
  std::uint32_t StorePixel(int x, int y) const {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!platform::ReadWindowStore(m_window, &pixels, &w, &h) || x < 0 || y < 0 || x >= w || y >= h)
      return 0xFFFFFFFFu;
    return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
  }
  CISurface* surface() const { return m_surface; }
  win::HWND window() const { return m_window; }
  int colourCalls = 0;

 private:
  CInterpretor& m_run;
  win::HWND m_window = nullptr;
  // Null before Construct and after Destroy or ReleaseSurface.
  CISurface* m_surface = nullptr;
};

void RegisterClasses() {
  RegisterPlayerClasses();
  ScriptClassEntry entry;
  entry.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) CStandInWindow(run, d);
  };
  RegisterScriptClass(kClassWindow, entry);
  // Lets code that has only the base pointer of a window object reach its surface and its handle.
  // The casts hold because the factory above makes the objects of this class.
  WindowObjectAccess access;
  access.surfaceOf = [](CIBaseClassImpl* window) { return static_cast<CStandInWindow*>(window)->surface(); };
  access.handleOf = [](CIBaseClassImpl* window) { return static_cast<CStandInWindow*>(window)->window(); };
  SetWindowObjectAccess(access);
}

class SurfaceOwnerTest : public ::testing::Test {
 protected:
  // Runs after run_ is built but before a test runs its first script.
  SurfaceOwnerTest() {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(320, 240, 32);
    win::WNDCLASS plain{};
    plain.lpfnWndProc = &PlainProcedure;
    // Must be the name that Construct passes to CreateWindowEx, or no window is created.
    plain.lpszClassName = "StandIn";
    win::RegisterClass(&plain);
  }
  ~SurfaceOwnerTest() override {
    UnregisterScriptClass(kClassWindow);
    SetWindowObjectAccess({});
    platform::headless::ResetDesktop();
    DetachGraphicsThread();
  }
  // Null if the script set no such variable or it holds something else; the class check is what
  // makes the cast valid.
  CStandInWindow* Window(const char* name = "w") {
    const CValue* value = run_.Global(name);
    if (value == nullptr || !value->IsObjectOfClass(kClassWindow)) return nullptr;
    return static_cast<CStandInWindow*>(value->GetObject());
  }
  std::int32_t Int(const char* name) {
    const CValue* value = run_.Global(name);
    // -1 stands for a missing variable, and none of the expected values is -1.
    return value != nullptr ? value->GetInt() : -1;
  }
  // Blackens the back store through the window's DC, so that painted pixels show.
  static void Blacken(win::HWND window) {
    // Draws past the surface, so neither its pixels nor its changed list are touched. A later
    // refresh then shows as surface colour on black.
    win::HDC dc = win::GetDC(window);
    win::HBRUSH black = win::CreateSolidBrush(0);
    const win::RECT all{0, 0, kWidth, kHeight};
    win::FillRect(dc, &all, black);
    win::DeleteObject(black);
    win::ReleaseDC(window, dc);
  }
  std::vector<win::RECT> Rects(const CISurface* s) {
    // A copy, so it can still be read after the surface has emptied or changed its list.
    return std::vector<win::RECT>(s->GetChangedRects(), s->GetChangedRects() + s->GetChangedRectCount());
  }
  ScriptRunner run_{&RegisterClasses};
};

// RECT is a plain structure without a comparison of its own.
bool Same(const win::RECT& a, const win::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SurfaceOwnerTest, ChangedRectanglesMerge) {
  ASSERT_EQ(run_.Run("w = New Window();"), 0);
  CISurface* s = Window()->surface();
  ASSERT_NE(s, nullptr);
  // Drops what making the window has marked, so that the counts below start at zero.
  s->Refresh();
  ASSERT_EQ(s->GetChangedRectCount(), 0);
  s->AddDirtyRect({10, 10, 20, 20});
  s->AddDirtyRect({12, 12, 15, 15});
  EXPECT_EQ(s->GetChangedRectCount(), 1) << "inside a stored one";
  // Meets the stored {10, 10, 20, 20} in columns 18 and 19 and rows 10 and 11.
  s->AddDirtyRect({18, 5, 30, 12});
  ASSERT_EQ(s->GetChangedRectCount(), 1) << "overlapping: the union";
  EXPECT_TRUE(Same(Rects(s)[0], {10, 5, 30, 20}));
  // The right edge is not part of a rectangle, so column 30 belongs to the new one alone and
  // nothing overlaps.
  s->AddDirtyRect({30, 5, 40, 20});
  EXPECT_EQ(s->GetChangedRectCount(), 2) << "touching rectangles stay two";
  s->AddDirtyRect({45, 30, 41, 25});
  EXPECT_TRUE(Same(Rects(s)[2], {41, 25, 45, 30})) << "normalised";
  s->Refresh();
  EXPECT_EQ(s->GetChangedRectCount(), 0);
  // The 1,025th disjoint rectangle collapses the list into its bounding box first.
  for (int i = 0; i < kMaxChangedRects; ++i) s->AddDirtyRect({2 * i, 0, 2 * i + 1, 1});
  ASSERT_EQ(s->GetChangedRectCount(), kMaxChangedRects);
  // The full list shrinks to its bounding box, whose right edge is 2 * 1023 + 1 = 2047, and the
  // new rectangle is then added as the second.
  s->AddDirtyRect({5000, 5000, 5001, 5001});
  ASSERT_EQ(s->GetChangedRectCount(), 2);
  EXPECT_TRUE(Same(Rects(s)[0], {0, 0, 2 * kMaxChangedRects - 1, 1}));
  EXPECT_TRUE(Same(Rects(s)[1], {5000, 5000, 5001, 5001}));
}

TEST_F(SurfaceOwnerTest, TheRefreshPaintsExactlyTheChangedRectangles) {
  ASSERT_EQ(run_.Run("w = New Window();"), 0);
  CStandInWindow* w = Window();
  CISurface* s = w->surface();
  s->Refresh();
  Blacken(w->window());
  s->AddDirtyRect({2, 3, 6, 5});
  s->AddDirtyRect({10, 10, 12, 11});
  s->Refresh();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Left and top belong to a rectangle, right and bottom do not: {2, 3, 6, 5} is columns 2 to
      // 5 and rows 3 and 4.
      const bool inside = (x >= 2 && x < 6 && y >= 3 && y < 5) || (x >= 10 && x < 12 && y == 10);
      EXPECT_EQ(w->StorePixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  EXPECT_EQ(s->GetChangedRectCount(), 0);
}

TEST_F(SurfaceOwnerTest, ManyChangedRectanglesPaintExactlyTheirUnion) {
  ASSERT_EQ(run_.Run("w = New Window();"), 0);
  CStandInWindow* w = Window();
  CISurface* s = w->surface();
  s->Refresh();
  Blacken(w->window());
  // Forty rectangles, some touching, some overlapping, two in the corners.
  std::vector<bool> inside(kWidth * kHeight, false);
  auto add = [&](int l, int t, int r, int b) { s->AddDirtyRect({l, t, r, b}); };
  // The remainders keep these within 62 columns and 45 rows, so all of them lie inside the client
  // area.
  for (int i = 0; i < 36; ++i) add((i * 7) % 60, (i * 5) % 44, (i * 7) % 60 + 3, (i * 5) % 44 + 2);
  // This one and the next overlap and are stored as a union of at least {10, 10, 25, 20}. The
  // union holds pixels such as (22, 11) that neither covers, so the expected picture is built from
  // the stored list and not from what was added.
  add(10, 10, 20, 14);
  add(15, 12, 25, 20);
  add(61, 45, 64, 48);
  add(0, 47, 1, 48);
  // Merging shortens the list; this makes sure that enough rectangles are left for the case to be
  // about many.
  ASSERT_GE(s->GetChangedRectCount(), 16);
  // What is painted is the union of the stored rectangles (overlapping ones were merged).
  for (const win::RECT& r : Rects(s))
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) inside[static_cast<std::size_t>(y) * kWidth + x] = true;
  // The expected picture has to be finished before this call, because it empties the list.
  s->Refresh();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(w->StorePixel(x, y), inside[static_cast<std::size_t>(y) * kWidth + x] ? 0xFFFFFFu : 0u)
          << x << "," << y;
}

TEST_F(SurfaceOwnerTest, MembersMarkWhatTheyDraw) {
  struct Case {
    const char* code;
    win::RECT mark;
  };
  // Lines mark one pixel past their greater coordinates, since the end pixel is drawn and right
  // and bottom are exclusive. A pen of 4 adds 2 on each side: 10 - 2 = 8 on the left and 20 + 2 +
  // 1 = 23 on the right. Anti-aliasing widens the ellipse's mark by 1. In the last case the right
  // edge stays at 2147483647, because one more would overflow.
  const Case cases[] = {
      {"w.Line(10, 10, 20, 20);", {10, 10, 21, 21}},
      // A right-to-left line: its first pixel drawn is inside the mark.
      {"w.Line(20, 5, 10, 8);", {10, 5, 21, 9}},
      {"w.SetPenSize(4); w.Line(10, 10, 20, 10);", {8, 8, 23, 13}},
      {"w.Rectangle(30, 20, 5, 2);", {5, 2, 30, 20}},
      {"w.SetAntiAlias(1); w.Ellipse(5, 5, 10, 10);", {4, 4, 11, 11}},
      {"w.DrawPolygon(3, 4, 9, 4, 6, 12);", {3, 4, 10, 13}},
      {"w.SetPixel(7, 9, 0xFF0000);", {7, 9, 8, 10}},
      {"w.Line(-2147483647, 0, 2147483647, 1);", {-2147483647, 0, 2147483647, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case in a run of its own: a runner's sources add up.
    ScriptRunner run(&RegisterClasses);
    // With AutoRefresh off and the list emptied by Refresh, the one rectangle found afterwards
    // comes from the case's own code.
    ASSERT_EQ(run.Run(std::string("w = New Window(); w.Clear(); w.SetAutoRefresh(0); w.Refresh();") + c.code), 0);
    CISurface* s = static_cast<CStandInWindow*>(run.Global("w")->GetObject())->surface();
    ASSERT_EQ(s->GetChangedRectCount(), 1);
    EXPECT_TRUE(Same(Rects(s)[0], c.mark)) << Rects(s)[0].left << " " << Rects(s)[0].top << " "
                                           << Rects(s)[0].right << " " << Rects(s)[0].bottom;
  }
}

TEST_F(SurfaceOwnerTest, AutoRefreshLockAndUnlock) {
  // SetCursor reads the back store here, not the surface, so each value tells whether a drawing
  // has been painted yet. The wait gives an automatic refresh time to happen if one were due. The
  // first lock is cut to the surface: -5 + 20 leaves 15 columns and rows, so the line at row 30 is
  // drawn but not marked. The second lies beyond 64 by 48, and the line at row 40 is marked as
  // usual.
  ASSERT_EQ(run_.Run(R"(
      w = New Window();
      w.Clear(0x0000FF);
      w.SetAutoRefresh(0);
      w.Refresh();
      w.SetPenColor(0xFF0000);
      w.Line(0, 0, 10, 0);
      Program.Wait(200);
      before = w.SetCursor(5, 0);
      w.Refresh();
      after = w.SetCursor(5, 0);
      w.Lock(-5, -5, 20, 20);
      w.Line(0, 30, 63, 30);
      w.Unlock();
      w.Refresh();
      lockedPixel = w.SetCursor(5, 30);
      lockedOutside = w.SetCursor(40, 30);
      w.Lock(100, 100, 5, 5);
      w.Line(0, 40, 63, 40);
      w.Refresh();
      unlockedPixel = w.SetCursor(40, 40);
  )"),
            0);
  EXPECT_EQ(Int("before"), 0x0000FF) << "not due without AutoRefresh";
  EXPECT_EQ(Int("after"), 0xFF0000);
  EXPECT_EQ(Int("lockedPixel"), 0x0000FF) << "the locked rectangle (0, 0, 15, 15) is all that was marked";
  EXPECT_EQ(Int("lockedOutside"), 0x0000FF);
  EXPECT_EQ(Int("unlockedPixel"), 0xFF0000) << "a lock wholly outside leaves the surface unlocked";
  EXPECT_EQ(Window()->colourCalls, 1) << "SetPenColor goes through the window";
}

TEST_F(SurfaceOwnerTest, PaintToWindowAndResizing) {
  ASSERT_EQ(run_.Run("w = New Window(); w.Clear(0x00FF00); w.SetPixel(3, 4, 0xFF0000);"), 0);
  CStandInWindow* w = Window();
  CISurface* s = w->surface();
  // Whatever was painted while the script ran is wiped, so that only the direct calls below can
  // bring colour back.
  Blacken(w->window());
  const win::RECT outside{500, 500, 600, 600};
  s->PaintToWindow(nullptr, &outside, nullptr);
  EXPECT_EQ(w->StorePixel(3, 4), 0u) << "a clip outside the client area paints nothing";
  const win::RECT part{0, 0, 8, 8};
  // Pixel (3, 4) is inside this part and (10, 10) is not, so the second has to stay black.
  s->PaintToWindow(nullptr, &part, &part);
  EXPECT_EQ(w->StorePixel(3, 4), 0xFF0000u);
  EXPECT_EQ(w->StorePixel(10, 10), 0u);
  s->PaintToWindow(nullptr, nullptr, nullptr);
  EXPECT_EQ(w->StorePixel(40, 40), 0x00FF00u);
  // Resizing keeps the handle object and the old pixels at 0, 0; the new area is the background.
  cSurfaceHandle* pixels = s->GetPixels();
  // Wider but lower than before: (3, 4) lies in both sizes, while (70, 10) is in the columns added
  // beyond 64.
  s->OnOwnerResized(80, 20);
  // Code that holds the handle pointer can go on using it after a resize, as the reads below do.
  EXPECT_EQ(s->GetPixels(), pixels);
  EXPECT_EQ(s->GetWidth(), 80);
  EXPECT_EQ(s->GetHeight(), 20);
  win::COLORREF c = 0;
  pixels->GetPixel(3, 4, &c);
  // A COLORREF has red in its lowest byte, so the script's 0xFF0000 reads as 0x0000FF.
  EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
  pixels->GetPixel(70, 10, &c);
  EXPECT_EQ(c & 0xFFFFFF, s->GetBackgroundColour());
}

TEST_F(SurfaceOwnerTest, CapturesReadTheComposedDesktop) {
  // With AutoRefresh off, the explicit Refresh is what brings the drawing into the window's store
  // before the captures. The partial capture takes 4 by 4 pixels from screen (2, 3) and puts them
  // at (5, 5), so screen (3, 4) lands one further each way, at (6, 6), and (1, 1) keeps its white.
  ASSERT_EQ(run_.Run(R"(
      w = New Window();
      w.Clear(0x00FF00);
      w.SetPixel(3, 4, 0xFF0000);
      w.SetAutoRefresh(0);
      w.Refresh();
      s = New Surface(64, 48);
      fromWindow = s.CaptureWindow(w);
      windowPixel = s.GetPixel(3, 4);
      windowRest = s.GetPixel(30, 30);
      screen = New Surface(320, 240);
      fromScreen = screen.CaptureScreen();
      screenPixel = screen.GetPixel(3, 4);
      desktop = screen.GetPixel(200, 200);
      part = New Surface(10, 10);
      fromPart = part.CaptureScreen(2, 3, 4, 4, 5, 5);
      partPixel = part.GetPixel(6, 6);
      partOutside = part.GetPixel(1, 1);
      beyond = part.CaptureScreen(0, 0, 10, 10, 11, 0);
      dup = New Surface(10, 10);
      dup.Copy(w, 0, 0);
      copied = dup.GetPixel(3, 4);
  )"),
            0);
  EXPECT_EQ(Int("fromWindow"), 1);
  EXPECT_EQ(Int("windowPixel"), 0xFF0000);
  EXPECT_EQ(Int("windowRest"), 0x00FF00);
  EXPECT_EQ(Int("fromScreen"), 1);
  EXPECT_EQ(Int("screenPixel"), 0xFF0000) << "the player's own window over the desktop";
  const win::COLORREF background = win::GetSysColor(win::COLOR_BACKGROUND);
  // Scripts have red in the high byte and the system colour has it in the low one, so one side
  // must be swapped. Pixel (200, 200) is well outside the window and shows the bare desktop.
  EXPECT_EQ(static_cast<win::COLORREF>(Int("desktop")), SwapRedBlue(background & 0xFFFFFF));
  EXPECT_EQ(Int("fromPart"), 1);
  EXPECT_EQ(Int("partPixel"), 0xFF0000) << "screen (3, 4) lands at (6, 6)";
  EXPECT_EQ(Int("partOutside"), 0xFFFFFF);
  EXPECT_EQ(Int("beyond"), 0) << "dx beyond the width";
  EXPECT_EQ(Int("copied"), 0xFF0000) << "a Window as the source of Copy";
}

TEST_F(SurfaceOwnerTest, PenStateAfterEachChange) {
  struct Case {
    const char* code;
    int plain, fillPath, mode, level;
  };
  // The fill path adds 1 for a pen gradient and 2 for a fill, so both give 3. A single fill colour
  // leaves the pen plain, while a gradient, anti-aliasing or a draw mode does not; setting a pen
  // colour ends the pen gradient. For BLENDING the level 255 is kept as 128, and values outside
  // the range, such as 1000 and -3, also count as full. Other modes keep their number as given.
  const Case cases[] = {
      {"", 1, 0, 0, 0},
      {"s.SetFillColor(0xFF0000);", 1, 2, 0, 0},
      {"s.SetFillColor(0xFF0000); s.SetFillColor();", 1, 0, 0, 0},
      {"s.SetFillGradientColor(1, 2);", 0, 2, 0, 0},
      {"s.SetPenGradientDir(1);", 0, 1, 0, 0},
      {"s.SetFillColor(5); s.SetPenGradientColor(1, 2);", 0, 3, 0, 0},
      {"s.SetFillColor(5); s.SetPenGradientColor(1, 2); s.SetPenColor(3);", 1, 2, 0, 0},
      {"s.SetAntiAlias(1);", 0, 0, 0, 0},
      {"s.SetDrawMode(Surface.BLENDING, 255);", 0, 0, 1, 128},
      {"s.SetDrawMode(Surface.BLENDING, 0);", 0, 0, 1, 0},
      {"s.SetDrawMode(Surface.BLENDING, 1000);", 0, 0, 1, 128},
      {"s.SetDrawMode(Surface.BLENDING, -3);", 0, 0, 1, 128},
      {"s.SetDrawMode(7, 0xCC0020);", 0, 0, 7, 0xCC0020},
      {"s.SetDrawMode(Surface.XOR, 1000);", 0, 0, 3, 1000},
      {"s.SetDrawMode(Surface.XOR); s.SetDrawMode();", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptRunner run(&RegisterClasses);
    ASSERT_EQ(run.Run(std::string("s = New Surface(8, 8);") + c.code), 0);
    const CValue* value = run.Global("s");
    ASSERT_NE(value, nullptr);
    auto* s = static_cast<const CISurface*>(value->GetObject());
    EXPECT_EQ(s->GetPlainPen(), c.plain);
    EXPECT_EQ(s->GetFillPath(), c.fillPath);
    EXPECT_EQ(s->GetDrawMode(), c.mode);
    EXPECT_EQ(s->GetDrawLevel(), c.level);
  }
}

TEST_F(SurfaceOwnerTest, ReCreationsKeepTheHandleObject) {
  // Rotation and re-creation put the new surface into the same handle.
  ASSERT_EQ(run_.Run("s = New Surface(40, 20); s.SetPixel(0, 0, 0xFF0000); s.Rotate(1.5708);"), 0);
  const auto* s = static_cast<const CISurface*>(run_.Global("s")->GetObject());
  EXPECT_EQ(s->GetWidth(), 20);
  EXPECT_EQ(s->GetHeight(), 40);
  // Taken just before Recreate, so the comparison covers a change of both size and depth.
  cSurfaceHandle* pixels = s->GetPixels();
  const_cast<CISurface*>(s)->Recreate(10, 10, 16);
  EXPECT_EQ(s->GetPixels(), pixels);
  EXPECT_EQ(s->GetDepth(), 16);
}

TEST_F(SurfaceOwnerTest, RotatingAWindowSurfaceKeepsItsSize) {
  // A quarter turn makes the 64 by 48 picture 48 wide, too narrow for the 64 columns that the
  // window's surface keeps, so the corner is left uncovered while the centre stays red. The size
  // is packed into one number: 64 * 1000 + 48 = 64048.
  ASSERT_EQ(run_.Run(R"(
      w = New Window();
      w.SetBackgroundColor(0x0000FF);
      w.SetFillColor(0xFF0000);
      w.SetPenSize(0);
      w.Rectangle(0, 0, 64, 48);
      w.Rotate(1.5708);
      size = w.GetPixelWidth() * 1000 + w.GetPixelHeight();
      corner = w.GetPixel(0, 0);
      centre = w.GetPixel(32, 24);
  )"),
            0);
  EXPECT_EQ(Int("size"), 64048);
  EXPECT_EQ(Int("corner"), 0x0000FF) << "the uncovered area shows the background colour";
  EXPECT_EQ(Int("centre"), 0xFF0000);
  CISurface* s = Window()->surface();
  ASSERT_GE(s->GetChangedRectCount(), 1);
  EXPECT_TRUE(Same(Rects(s)[0], {0, 0, kWidth, kHeight})) << "the whole surface is marked";
}

}  // namespace
