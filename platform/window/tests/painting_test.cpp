// Invalidation and painting: WM_PAINT comes when nothing else is queued, only for visible windows,
// until the area is validated; BeginPaint erases first when asked to.
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

class Painting : public WindowTest {
 protected:
  // Dispatches until the queue is empty. The loop ends only because each window's WM_PAINT
  // handling validates its area; a handler that left the area invalid would make PeekMessage
  // return WM_PAINT forever.
  void Drain() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
};

TEST_F(Painting, PaintComesAfterPostedMessagesAndEndsWhenPainted) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);  // showing invalidates it
  PostMessage(w, WM_USER, 1, 2);
  // Drops what creating and showing the window recorded, so the table below holds only what Drain
  // delivers.
  rec().Take();
  Drain();
  // The erase is sent from within the handling of WM_PAINT, and the recorder notes a message
  // before passing it on, so WM_PAINT stands first. The erase's wParam is a device context whose
  // value the test cannot know, hence kAny.
  ExpectSequence(rec().Take(), {{"W", WM_USER, kPosted, 1, 2},
                                {"W", WM_PAINT, kPosted, 0, 0},
                                {"W", WM_ERASEBKGND, kSent, kAny, 0}});
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Painting, OnlyVisibleWindowsArePaintedParentsFirst) {
  HWND p = Make("P", WS_POPUP, 0, 0, 100, 100);
  Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
  // The child has WS_VISIBLE itself but is hidden along with its parent, so neither window may get
  // WM_PAINT until the parent is shown.
  InvalidateRect(p, nullptr, FALSE);
  Drain();
  EXPECT_TRUE(Only(rec().Take(), {WM_PAINT}).empty());
  ShowWindow(p, SW_SHOWNA);
  Drain();
  ExpectSequence(Only(rec().Take(), {WM_PAINT}),
                 {{"P", WM_PAINT, kPosted, 0, 0}, {"C", WM_PAINT, kPosted, 0, 0}});
}

TEST_F(Painting, BeginPaintReportsTheInvalidAreaAndWhetherItWasErased) {
  struct Case {
    const char* window_class;
    BOOL erase;
    BOOL expected_f_erase;  // TRUE: the background still needs erasing
    bool expect_erase_message;
  } cases[] = {
      {"Recorder", TRUE, FALSE, true},       // DefWindowProc erased with the class brush
      {"PlainRecorder", TRUE, TRUE, true},   // no class brush
      {"Recorder", FALSE, FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window_class) + (c.erase ? " erase" : " no erase"));
    HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, 0, c.window_class);
    // Clears the area that showing the window left invalid, so the three rectangles below alone
    // make up the update area.
    ValidateRect(w, nullptr);
    // The paint rectangle is the bounding box of all three: left is min(10, 30, 90) = 10 and top
    // is min(10, 5, 40) = 5. The right and bottom edges reach 200 and are cut to 100 and 50.
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15}, outside{90, 40, 200, 200};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, c.erase);
    // This last call passes FALSE, yet an erase asked for by the call before it must stay pending:
    // a later invalidation does not withdraw it.
    InvalidateRect(w, &outside, FALSE);
    rec().Take();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(ps.hdc, dc);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 5);
    EXPECT_EQ(ps.rcPaint.right, 100);  // clipped to the client area
    EXPECT_EQ(ps.rcPaint.bottom, 50);
    EXPECT_EQ(ps.fErase, c.expected_f_erase);
    EXPECT_EQ(!Only(rec().Take(), {WM_ERASEBKGND}).empty(), c.expect_erase_message);
    EXPECT_TRUE(EndPaint(w, &ps));
    MSG msg;
    // BeginPaint has validated the area, so no WM_PAINT is left. The filter keeps other queued
    // messages from affecting the check.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(w);
  }
}

TEST_F(Painting, AnUnpaintedWindowKeepsGettingWmPaintUntilValidated) {
  // Answering WM_PAINT here keeps it from DefWindowProc, so BeginPaint is never called and the
  // area stays invalid. Other messages get no answer and are handled as usual.
  rec().SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) return 0;  // paints nothing, validates nothing
    return std::nullopt;
  });
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
  MSG msg;
  // PM_REMOVE does not use up a WM_PAINT: it is produced for as long as the area is invalid, so
  // every round sees it again.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.hwnd, w);
    DispatchMessage(&msg);
  }
  // Right edges are exclusive, so 0 to 50 and 50 to 100 meet without a gap. After the first half
  // is validated the other still calls for a WM_PAINT; after both, nothing does.
  RECT left_half{0, 0, 50, 50};
  ValidateRect(w, &left_half);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  RECT right_half{50, 0, 100, 50};
  ValidateRect(w, &right_half);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Painting, UpdateWindowSendsThePaintAtOnce) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
  rec().Take();
  EXPECT_TRUE(UpdateWindow(w));
  // WM_PAINT is recorded as sent, not posted: UpdateWindow calls the window procedure directly,
  // with no message loop running.
  ExpectSequence(rec().Take(), {{"W", WM_PAINT, kSent, 0, 0}, {"W", WM_ERASEBKGND, kSent, kAny, 0}});
  EXPECT_TRUE(UpdateWindow(w));  // nothing left to paint
  EXPECT_TRUE(rec().Take().empty());
}

TEST_F(Painting, ResizingInvalidatesTheWholeClientArea) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
  // With the area from showing validated, what BeginPaint reports can only stem from the resize.
  ValidateRect(w, nullptr);
  SetWindowPos(w, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EXPECT_EQ(ps.rcPaint.right, 120);
  EXPECT_EQ(ps.rcPaint.bottom, 60);
  EndPaint(w, &ps);
}

TEST_F(Painting, AChildThatMovesOrHidesLeavesItsOldPlaceToItsParent) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, p);
  // Paints both windows once, so that the counts below come from the move and the hiding alone.
  Drain();
  rec().Take();
  SetWindowPos(c, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Drain();
  auto paints = Only(rec().Take(), {WM_PAINT});
  // The move uncovers 10 to 40 in the parent, which must paint there, and the child paints at its
  // new place. The parent comes first.
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(rec().NameOf(paints[0].hwnd), "P");
  EXPECT_EQ(rec().NameOf(paints[1].hwnd), "C");
  ShowWindow(c, SW_HIDE);
  Drain();
  paints = Only(rec().Take(), {WM_PAINT});
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(rec().NameOf(paints[0].hwnd), "P");
  // A top-level window keeps its store: moving one paints nothing.
  SetWindowPos(p, nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Drain();
  EXPECT_TRUE(Only(rec().Take(), {WM_PAINT}).empty());
}

}  // namespace
}  // namespace platform::testing
