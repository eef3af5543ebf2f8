// What windows and classes store: classes by name, styles and window longs, subclassing, and
// window properties by name or atom.
#include "platform/base/atom_table.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Checks what is stored for a class or window by writing it through one call and reading it back
// through another, along with the last error where a call must fail. The tests run on the
// fixture's "Recorder" class, and the message log shows whether a subclassed window still reaches
// its first procedure. The property tests also watch the global atom table, since a property set
// by name keeps an atom there for as long as it exists.
class WindowData : public WindowTest {};

TEST_F(WindowData, ClassesAreFoundIgnoringCaseAndRegisteredOnce) {
  WNDCLASS c{};
  c.lpfnWndProc = &RecordingProc;
  c.lpszClassName = "RECORDER";
  // Cleared first, so that the code read below can come from this registration alone. "RECORDER"
  // clashes with the "Recorder" that SetUp registered.
  SetLastError(0);
  EXPECT_EQ(RegisterClass(&c), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  c.lpszClassName = "3DKMainClass";
  c.style = CS_DBLCLKS | CS_OWNDC;
  ATOM atom = RegisterClass(&c);
  ASSERT_NE(atom, 0);
  EXPECT_NE(CreateWindowEx(0, "3dkmainclass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                           nullptr),
            nullptr);
  // The atom returned by RegisterClass works in place of the name.
  EXPECT_NE(CreateWindowEx(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           nullptr, nullptr),
            nullptr);
  WNDCLASSEX ex{};
  ex.cbSize = sizeof ex;
  ex.lpfnWndProc = &RecordingProc;
  ex.lpszClassName = "SoundMgr_SoundClass";
  EXPECT_NE(RegisterClassEx(&ex), 0);
  // The size must be filled in: the same structure that just registered a class is refused once
  // cbSize is 0.
  ex.cbSize = 0;
  ex.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassEx(&ex), 0);
  c.lpfnWndProc = nullptr;
  c.lpszClassName = "NoProcedure";
  EXPECT_EQ(RegisterClass(&c), 0);
}

TEST_F(WindowData, CreationFailures) {
  struct Case {
    const char* window_class;
    DWORD style;
    HWND parent;
    DWORD error;
  } cases[] = {
      {"NoSuchClass", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"Recorder", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"Recorder", WS_CHILD, reinterpret_cast<HWND>(std::intptr_t{0x1234}), ERROR_INVALID_WINDOW_HANDLE},
  };
  // The cases are an unknown class, a child without a parent, and a child whose parent handle
  // belongs to no window.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, c.window_class, "", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr,
                             nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(WindowData, StylesAndWindowLongs) {
  HWND top = Make("T", WS_VISIBLE | WS_SYSMENU, 0, 0, 100, 100, nullptr, WS_EX_TOOLWINDOW);
  // An overlapped top-level window gets a caption and clips its siblings.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(top, GWL_STYLE)),
            WS_VISIBLE | WS_SYSMENU | WS_CAPTION | WS_CLIPSIBLINGS);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(top, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
  // For a child the menu argument carries its id, which is why GWL_ID gives 77 below. Unlike the
  // top-level window, it gets no style bits added.
  HWND child = CreateWindowEx(WS_EX_STATICEDGE, "Recorder", "", WS_CHILD | WS_TABSTOP, 0, 0, 1, 1,
                              top, reinterpret_cast<HMENU>(std::intptr_t{77}), nullptr, nullptr);
  EXPECT_EQ(GetWindowLong(child, GWL_ID), 77);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(GetWindowLongPtr(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));

  // The setters return the value they replace, 0 at first. This one needs more than 32 bits, so it
  // goes through the Ptr calls.
  EXPECT_EQ(SetWindowLongPtr(top, GWLP_USERDATA, 0x1234567890), 0);
  EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 0x1234567890);
  EXPECT_EQ(SetWindowLong(child, GWL_STYLE, LONG(WS_CHILD | WS_VISIBLE)), LONG(WS_CHILD | WS_TABSTOP));
  // Visibility takes the parents into account: the child counts as visible because top has
  // WS_VISIBLE too.
  EXPECT_TRUE(IsWindowVisible(child));
  SetLastError(0);
  EXPECT_EQ(GetWindowLong(top, GWL_WNDPROC), 0);  // a procedure does not fit a LONG
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtr(top, 12345), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

// Kept in a global because a window procedure is a plain function and can capture nothing.
WNDPROC g_previous = nullptr;
// Passes every message on and adds 1000 to the answer to WM_USER, so a result shows that both
// procedures ran.
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return 1000 + CallWindowProc(g_previous, hwnd, message, wparam, lparam);
  return CallWindowProc(g_previous, hwnd, message, wparam, lparam);
}

TEST_F(WindowData, SubclassingChainsToThePreviousProcedure) {
  rec().SetHandler([](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) return static_cast<LRESULT>(w);
    return std::nullopt;
  });
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  g_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  EXPECT_EQ(g_previous, &RecordingProc);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
  // Drops the messages of the creation, so that the log below holds the sent one alone.
  rec().Take();
  // The handler answers 5, the wparam, and SubclassProc makes it 1005.
  EXPECT_EQ(SendMessage(w, WM_USER, 5, 0), 1005);
  ExpectSequence(rec().Take(), {{"W", WM_USER, kSent, 5, 0}});
}

TEST_F(WindowData, PropertiesByNameAndByAtom) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  int object = 0, record = 0;
  const ATOM iobj = GlobalAddAtom("iobj");
  ASSERT_NE(iobj, 0);
  EXPECT_TRUE(SetProp(w, MAKEINTATOM(iobj), &object));
  EXPECT_EQ(GetProp(w, "IOBJ"), &object);  // a name finds the property of its atom
  EXPECT_EQ(GetProp(w, MAKEINTATOM(iobj)), &object);

  EXPECT_EQ(GlobalFindAtom("threadParam"), 0);
  // Setting by name adds the atom that was absent a line before.
  EXPECT_TRUE(SetProp(w, "threadParam", &record));
  const ATOM thread_param = GlobalFindAtom("threadparam");
  EXPECT_NE(thread_param, 0);  // the property holds the name's atom
  EXPECT_TRUE(SetProp(w, "ThreadParam", &object));  // the same property, one reference
  EXPECT_EQ(GetProp(w, MAKEINTATOM(thread_param)), &object);
  // One removal is enough to free the atom, although the property was set twice, because the
  // second call replaced the value without taking another reference.
  EXPECT_EQ(RemoveProp(w, MAKEINTATOM(thread_param)), &object);
  EXPECT_EQ(GlobalFindAtom("threadParam"), 0);
  EXPECT_EQ(GetProp(w, "threadParam"), nullptr);
  EXPECT_EQ(RemoveProp(w, "threadParam"), nullptr);

  EXPECT_TRUE(SetProp(w, "other", &record));
  DestroyWindow(w);  // its properties go with it, and their atoms
  EXPECT_EQ(GlobalFindAtom("other"), 0);
  EXPECT_EQ(GlobalFindAtom("iobj"), iobj);  // not held by the property
  EXPECT_FALSE(SetProp(w, "other", &record));
  // GlobalDeleteAtom answers 0 on success. The test added this atom itself, so it must also delete
  // it.
  EXPECT_EQ(GlobalDeleteAtom(iobj), 0);
}

TEST_F(WindowData, PropertiesOfAnotherThreadsWindow) {
  PumpThread pump(PumpKind::kGetMessage);
  int object = 0;
  EXPECT_TRUE(SetProp(pump.window(), "threadParam", &object));
  EXPECT_EQ(GetProp(pump.window(), "threadParam"), &object);
  pump.Quit();
  // The window goes when its thread ends, so the atom can be checked only after the join.
  pump.Join();
  EXPECT_EQ(GlobalFindAtom("threadParam"), 0);  // released when the thread's window went
}

}  // namespace
}  // namespace platform::testing
