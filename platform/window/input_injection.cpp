#include "platform/window/input_injection.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/window/key_scan_codes.h"
#include "platform/window/system_metrics.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace {

using namespace wm;

// Kernel lock.
struct InputState {
  win::BYTE keys[256] = {};
  struct {
    win::HWND hwnd = nullptr;
    MouseButton button = MouseButton::kLeft;
    std::uint64_t time = 0;
    int x = 0, y = 0;
  } last_press;
  // Key-downs injected with their text, oldest first, until TranslateMessage takes them. A key-down
  // that is never translated leaves its entry behind: only the latest few are kept. A key-down
  // without text equal to one here is kept too (with_text false), so that it never takes the
  // text of an equal press that was not translated.
  struct KeyText {
    win::MSG message;
    std::string text;
    bool with_text = true;
  };
  std::deque<KeyText> key_texts;
};

InputState& Input() {
  static InputState* input = new InputState;
  return *input;
}

constexpr std::size_t kKeptKeyTexts = 64;

bool SameMessage(const win::MSG& a, const win::MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

void KeepKeyTextLocked(const win::MSG& key_down, const std::string& text, bool with_text) {
  auto& texts = Input().key_texts;
  texts.push_back({key_down, text, with_text});
  if (texts.size() > kKeptKeyTexts) texts.pop_front();
}

win::BYTE KeyOf(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft: return win::VK_LBUTTON;
    case MouseButton::kRight: return win::VK_RBUTTON;
    default: return win::VK_MBUTTON;
  }
}

win::WPARAM MouseKeys() {
  const win::BYTE* k = Input().keys;
  return (k[win::VK_LBUTTON] ? win::MK_LBUTTON : 0) | (k[win::VK_RBUTTON] ? win::MK_RBUTTON : 0) |
         (k[win::VK_MBUTTON] ? win::MK_MBUTTON : 0) | (k[win::VK_SHIFT] ? win::MK_SHIFT : 0) |
         (k[win::VK_CONTROL] ? win::MK_CONTROL : 0);
}

// The window's record and the cursor moved to client point x, y of it.
WindowRecord* Target(win::HWND hwnd, int x, int y) {
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return nullptr;
  win::POINT origin = ClientOriginOnScreenLocked(w);
  TheState().cursor = {origin.x + x, origin.y + y};
  return w;
}

win::MSG PostInputLocked(WindowRecord* w, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  const win::MSG m{w->hwnd, message, wparam, lparam, static_cast<win::DWORD>(NowMs()), TheState().cursor};
  auto& input = w->queue->input;
  // A move after a move of the same window replaces it: only the latest place matters.
  const bool move = message == win::WM_MOUSEMOVE || message == win::WM_NCMOUSEMOVE;
  if (move && !input.empty() && input.back().message == message && input.back().hwnd == w->hwnd) {
    input.back() = m;
  } else {
    input.push_back(m);
  }
  w->queue->thread->Wake();
  return m;
}

// Whether a press makes a double click (and remembers it for the next press).
bool DoubleClickLocked(win::HWND hwnd, MouseButton button, int x, int y, bool allowed) {
  InputState& input = Input();
  const std::uint64_t now = NowMs();
  auto& last = input.last_press;
  const int half_area = metrics::kDoubleClickArea / 2;
  const bool double_click = allowed && last.hwnd == hwnd && last.button == button &&
                            now - last.time <= metrics::kDoubleClickTimeMs && std::abs(x - last.x) <= half_area &&
                            std::abs(y - last.y) <= half_area;
  if (double_click) {
    last.hwnd = nullptr;  // a third press starts over
  } else {
    last = {hwnd, button, now, x, y};
  }
  return double_click;
}

}  // namespace

bool InjectMouseMove(win::HWND hwnd, int x, int y) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Target(hwnd, x, y);
  if (!w) return false;
  PostInputLocked(w, win::WM_MOUSEMOVE, MouseKeys(), win::MAKELPARAM(x, y));
  return true;
}

bool InjectMouseButton(win::HWND hwnd, MouseButton button, bool down, int x, int y) {
  static constexpr win::UINT kMessages[3][3] = {
      {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK},
      {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_RBUTTONDBLCLK},
      {win::WM_MBUTTONDOWN, win::WM_MBUTTONUP, win::WM_MBUTTONDBLCLK}};
  KernelLock lock(KernelMutex());
  WindowRecord* w = Target(hwnd, x, y);
  if (!w) return false;
  InputState& input = Input();
  input.keys[KeyOf(button)] = down ? 0x80 : 0;
  const auto& row = kMessages[static_cast<int>(button)];
  win::UINT message = down ? row[0] : row[1];
  if (down && DoubleClickLocked(hwnd, button, x, y, (w->window_class->style & win::CS_DBLCLKS) != 0)) {
    message = row[2];
  }
  PostInputLocked(w, message, MouseKeys(), win::MAKELPARAM(x, y));
  return true;
}

bool InjectMouseWheel(win::HWND hwnd, int delta, int x, int y) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Target(hwnd, x, y);
  if (!w) return false;
  win::POINT at = TheState().cursor;
  PostInputLocked(w, win::WM_MOUSEWHEEL, win::MAKEWPARAM(static_cast<int>(MouseKeys()), delta),
                  win::MAKELPARAM(at.x, at.y));
  return true;
}

namespace {

// Posts the key message; the posted message, or none when the window does not take input.
std::optional<win::MSG> PostKeyLocked(win::HWND hwnd, win::BYTE key, bool down, bool system) {
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return std::nullopt;
  InputState& input = Input();
  const bool was_down = input.keys[key] != 0;
  input.keys[key] = down ? 0x80 : 0;
  const bool alt = input.keys[win::VK_MENU] || key == win::VK_MENU;
  const bool sys = alt || system;
  win::UINT message = down ? (sys ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN)
                           : (sys ? win::WM_SYSKEYUP : win::WM_KEYUP);
  std::uint32_t bits = 1;  // repeat count
  const ScanCode scan = ScanCodeOf(key);
  bits |= static_cast<std::uint32_t>(scan.code) << 16;
  if (scan.extended) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  if (was_down || !down) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  return PostInputLocked(w, message, key, static_cast<win::LPARAM>(bits));
}

}  // namespace

bool InjectKey(win::HWND hwnd, win::BYTE key, bool down, bool system) {
  KernelLock lock(KernelMutex());
  const std::optional<win::MSG> posted = PostKeyLocked(hwnd, key, down, system);
  if (!posted) return false;
  const auto& texts = Input().key_texts;
  if (down && std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return SameMessage(t.message, *posted); })) {
    KeepKeyTextLocked(*posted, {}, false);
  }
  return true;
}

bool InjectKeyWithText(win::HWND hwnd, win::BYTE key, const std::string& text, bool system) {
  KernelLock lock(KernelMutex());
  const std::optional<win::MSG> posted = PostKeyLocked(hwnd, key, true, system);
  if (!posted) return false;
  KeepKeyTextLocked(*posted, text, true);
  return true;
}

bool InjectNcMouseMove(win::HWND hwnd, win::LRESULT hit, int x, int y) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return false;
  TheState().cursor = {x, y};
  PostInputLocked(w, win::WM_NCMOUSEMOVE, static_cast<win::WPARAM>(hit), win::MAKELPARAM(x, y));
  return true;
}

bool InjectNcMouseButton(win::HWND hwnd, MouseButton button, bool down, win::LRESULT hit, int x, int y) {
  static constexpr win::UINT kMessages[3][3] = {
      {win::WM_NCLBUTTONDOWN, win::WM_NCLBUTTONUP, win::WM_NCLBUTTONDBLCLK},
      {win::WM_NCRBUTTONDOWN, win::WM_NCRBUTTONUP, win::WM_NCRBUTTONDBLCLK},
      {win::WM_NCMBUTTONDOWN, win::WM_NCMBUTTONUP, win::WM_NCMBUTTONDBLCLK}};
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return false;
  TheState().cursor = {x, y};
  Input().keys[KeyOf(button)] = down ? 0x80 : 0;
  const auto& row = kMessages[static_cast<int>(button)];
  win::UINT message = down ? row[0] : row[1];
  // The frame's double clicks (a caption's maximise) need no class style.
  if (down && DoubleClickLocked(hwnd, button, x, y, true)) message = row[2];
  PostInputLocked(w, message, static_cast<win::WPARAM>(hit), win::MAKELPARAM(x, y));
  return true;
}

void NoteMouseButton(MouseButton button, bool down) {
  KernelLock lock(KernelMutex());
  Input().keys[KeyOf(button)] = down ? 0x80 : 0;
}

bool IsKeyDown(win::BYTE virtual_key) {
  KernelLock lock(KernelMutex());
  return Input().keys[virtual_key] != 0;
}

namespace wm {

void ResetInputStateLocked() { Input() = InputState{}; }

bool TakeKeyTextLocked(const win::MSG& key_down, std::string* text) {
  auto& texts = Input().key_texts;
  std::vector<std::size_t> equal;  // entries of presses equal to this one, oldest first
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (SameMessage(texts[i].message, key_down)) equal.push_back(i);
  }
  if (equal.empty()) return false;
  // Equal presses leave the input queue in the order they came: those still waiting there are the
  // newest, and the one taken last is the message being translated. Older ones were never
  // translated and go.
  std::size_t waiting = 0;
  const WindowRecord* w = FindWindowLocked(key_down.hwnd);
  if (w && w->queue) {
    for (const win::MSG& m : w->queue->input) waiting += SameMessage(m, key_down) ? 1 : 0;
  }
  if (waiting >= equal.size()) return false;  // looked at, not taken
  const std::size_t at = equal[equal.size() - waiting - 1];
  const bool with_text = texts[at].with_text;
  if (with_text) *text = std::move(texts[at].text);
  for (std::size_t k = equal.size() - waiting; k-- > 0;) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(equal[k]));
  return with_text;
}

}  // namespace wm
}  // namespace platform
