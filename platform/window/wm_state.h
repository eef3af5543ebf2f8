// The window manager's shared state and the helpers that work on it. Internal to
// platform/window: every function here that ends in Locked, and every access to the state, runs
// with the kernel lock held (see platform/base/kernel_lock.h for the lock order).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/kernel_lock.h"
#include "platform/base/thread_record.h"
#include "platform/window/window_types.h"

namespace platform::wm {

struct ClassRecord {
  std::string name;
  win::ATOM atom = 0;
  win::UINT style = 0;
  win::WNDPROC proc = nullptr;
  win::HINSTANCE instance = nullptr;
  win::HICON icon = nullptr;
  win::HICON small_icon = nullptr;
  win::HCURSOR cursor = nullptr;
  win::HBRUSH background = nullptr;
  std::string menu_name;
};

struct Property {
  win::ATOM atom;
  win::HANDLE data;
  bool holds_atom;  // set by name: the property keeps one reference to the name's atom
};

struct ThreadQueue;

struct WindowRecord {
  win::HWND hwnd = nullptr;
  std::shared_ptr<const ClassRecord> window_class;
  win::DWORD thread_id = 0;
  std::shared_ptr<ThreadQueue> queue;  // null for the desktop
  win::WNDPROC proc = nullptr;
  win::DWORD style = 0;
  win::DWORD ex_style = 0;
  win::LONG_PTR user_data = 0;
  win::LONG_PTR id = 0;         // child windows: the identifier given in the menu argument
  win::HMENU menu = nullptr;    // top-level windows
  win::HINSTANCE instance = nullptr;
  std::string text;
  WindowRecord* parent = nullptr;  // the desktop for top-level windows; null for the desktop
  WindowRecord* owner = nullptr;
  std::vector<WindowRecord*> children;  // Z order, topmost first
  win::RECT rect{};                     // window rectangle in the parent's client area
  win::RECT normal_rect{};              // restored rectangle while minimised or maximised
  bool has_update = false;
  bool erase_pending = false;
  win::RECT update{};  // bounding rectangle of the invalid client area
  std::vector<Property> properties;
  bool destroying = false;
  // Top-level windows: the back store that the window's DCs and its children's draw into, the
  // size of the window rectangle at the desktop's depth (back_store.h).
  win::HBITMAP store = nullptr;
  int store_width = 0;
  int store_height = 0;
  int store_bits = 0;
  // CS_OWNDC windows: the one DC kept across GetDC calls, and the store it was made over.
  win::HDC own_dc = nullptr;
  win::HBITMAP own_dc_store = nullptr;
  // The non-client area: the client rectangle's distances from the window's edges as the last
  // WM_NCCALCSIZE answered them (until then, the style's frame), whether the frame waits for a
  // WM_NCPAINT, whether it was last drawn active, and the caption button held down (a hit code).
  bool has_client_insets = false;
  int client_insets[4] = {};  // left, top, right, bottom
  bool frame_dirty = false;
  bool frame_active = false;
  win::LRESULT pushed_button = 0;
  win::HICON big_icon = nullptr;    // WM_SETICON
  win::HICON small_icon = nullptr;
  win::HRGN region = nullptr;       // SetWindowRgn, window coordinates; null: the rectangle
  std::shared_ptr<void> scroll_bars;  // the frame bars' and the SCROLLBAR control's state (scroll_bars.cpp)

  bool IsDesktop() const { return parent == nullptr; }
  bool IsTopLevel() const { return parent && parent->IsDesktop(); }
};

struct Timer {
  win::HWND hwnd;
  win::UINT_PTR id;
  win::UINT period;
  std::uint64_t due;
  win::TIMERPROC proc;
};

// A message sent to a window of another thread, waiting in that thread's queue.
struct SentMessage {
  win::HWND hwnd = nullptr;
  win::UINT message = 0;
  win::WPARAM wparam = 0;
  win::LPARAM lparam = 0;
  std::shared_ptr<void> payload;  // what lparam points at, for notifications nobody waits for
  win::LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadRecord> sender;  // null for the window manager's own notifications
  bool sender_gone = false;              // the sender left SendMessage by an exception
};

struct ThreadQueue : std::enable_shared_from_this<ThreadQueue> {
  explicit ThreadQueue(std::shared_ptr<ThreadRecord> owner) : thread(std::move(owner)) {}
  win::DWORD thread_id() const { return thread->id(); }

  std::shared_ptr<ThreadRecord> thread;
  std::deque<win::MSG> posted;
  std::deque<win::MSG> input;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  bool quit_posted = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  win::UINT_PTR next_timer_id = 0x7F00;
  win::BYTE key_state[256] = {};  // 0x80: down, as far as the thread has read its input
};

// A window's or the screen's DC: a DC of the GDI layer over a back store or the desktop frame (a
// placeholder where there are no pixels), ended with its window.
struct DcRecord {
  win::HWND window;  // null: the screen
  bool own = false;  // a CS_OWNDC window's kept DC: ReleaseDC leaves it
};

struct State {
  std::unordered_map<win::HWND, std::unique_ptr<WindowRecord>> windows;
  WindowRecord* desktop = nullptr;
  std::vector<std::shared_ptr<const ClassRecord>> classes;
  win::ATOM next_class_atom = 0xC000;
  std::unordered_map<win::DWORD, std::shared_ptr<ThreadQueue>> queues;
  win::HWND active = nullptr;
  win::HWND focus = nullptr;
  win::HWND capture = nullptr;
  win::POINT cursor{};
  std::uintptr_t next_hwnd = 0x10010;
  std::unordered_map<win::HDC, DcRecord> dcs;
  // The composed desktop (desktop_frame.h), at the desktop's size and depth.
  win::HBITMAP frame = nullptr;
  int frame_width = 0;
  int frame_height = 0;
  int frame_bits = 0;
};

State& TheState();

void EndDcLocked(win::HDC dc);

// The screen's size (the GDI layer keeps the screen's format).
int ScreenWidth();
int ScreenHeight();
// Ends the DC records that match (GDI placeholders included).
template <class Match>
void EraseDcsLocked(State& s, Match match);

// Counts every removal of a window record and every change of a window's procedure (written with
// the kernel lock held). A record or procedure remembered while it had one value is still current
// while it keeps that value; it may be read without the lock.
inline std::atomic<std::uint64_t> g_window_changes{0};
inline void NoteWindowChangeLocked() { g_window_changes.fetch_add(1, std::memory_order_release); }

// What the calling thread last found with FindWindowLocked: DispatchMessage calls the procedure of
// the message that GetMessage or PeekMessage just took without taking the lock again.
struct RecentWindow {
  win::HWND hwnd = nullptr;
  std::uint64_t changes = 0;  // g_window_changes when it was found
  WindowRecord* record = nullptr;
  win::WNDPROC proc = nullptr;
  bool mine = false;     // the window belongs to the calling thread
  bool desktop = false;
};

// The calling thread's recent window when it is still current for hwnd, or null. No lock needed.
const RecentWindow* RecentWindowFor(win::HWND hwnd);

WindowRecord* FindWindowLocked(win::HWND hwnd);

// The queue of the calling thread, made on first use.
// The calling thread's queue without taking a share of it: for calls on the queue's own thread,
// which keeps it alive while it runs.
ThreadQueue& CurrentQueueRefLocked();
std::shared_ptr<ThreadQueue> CurrentQueueLocked();
std::shared_ptr<ThreadQueue> QueueOfLocked(win::DWORD thread_id);
std::shared_ptr<const ClassRecord> FindClassLocked(const win::CHAR* name_or_atom);

// Tree.
WindowRecord* TopLevelOf(WindowRecord* window);
bool IsInSubtree(const WindowRecord* window, const WindowRecord* root);
bool IsVisibleLocked(const WindowRecord* window);  // the window and all its ancestors
void Unlink(WindowRecord* window);
// Index at which a sibling goes to the top of its band (topmost windows above the others).
std::size_t TopOfBand(const WindowRecord* parent, bool topmost);
void LinkAt(WindowRecord* parent, WindowRecord* window, std::size_t index);
// Moves the top-level windows that the window owns (directly or not) from below it to just above
// it, keeping their order: owned windows stay above their owners.
void RaiseOwnedLocked(WindowRecord* owner);

// Geometry. Client rectangles are in the window's own client coordinates, origins in screen
// coordinates.
struct Insets {
  int left, top, right, bottom;
};
Insets FrameInsets(win::DWORD style, win::DWORD ex_style, bool has_menu);
Insets ClientInsetsLocked(const WindowRecord* window);  // frame, menu bar and scroll bars
win::RECT ClientRectLocked(const WindowRecord* window);
win::POINT WindowOriginOnScreenLocked(const WindowRecord* window);
win::POINT ClientOriginOnScreenLocked(const WindowRecord* window);
// The client area's origin in the parent's client area (screen for top-level windows).
win::POINT ClientOriginInParentLocked(const WindowRecord* window);

// Painting state.
void InvalidateLocked(WindowRecord* window, const win::RECT* rect, bool erase);
void InvalidateTreeLocked(WindowRecord* window);
// The frame waits for a WM_NCPAINT (windows without a non-client area have none to paint).
void MarkFrameDirtyLocked(WindowRecord* window);
bool NeedsPaintLocked(const WindowRecord* window);

// Removes a window with its children and owned windows without sending any message: releases
// properties, timers, queued messages and device contexts and clears activation and focus.
// Answers the top-level windows that went, for the desktop back-end.
std::vector<win::HWND> RemoveWindowLocked(WindowRecord* window);

// The exit hook: a thread's windows go silently with it; senders waiting on it get 0.
void RetireThreadQueue(win::DWORD thread_id);

// Completes a sent message and wakes its sender.
void FinishSentLocked(SentMessage& sent, win::LRESULT result);

template <class Match>
void EraseDcsLocked(State& s, Match match) {
  for (auto it = s.dcs.begin(); it != s.dcs.end();) {
    if (match(it->second)) {
      EndDcLocked(it->first);
      it = s.dcs.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform::wm
