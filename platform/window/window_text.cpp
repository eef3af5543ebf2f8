/*
 * Sends window text through messages and keeps the enabled state in the style bits. The public
 * calls check the handle and then send, so a window's own procedure can answer first;
 * DefaultTextMessage is the default end of that path and works on the record's text with the
 * kernel lock held. WindowText joins the length and copy calls into one string.
 */
#include "platform/window/window_text.h"

#include <algorithm>
#include <cstring>

#include "platform/window/activation.h"
#include "platform/window/non_client.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {

BOOL SetWindowTextA(HWND window, const CHAR* text) {
  if (!IsWindow(window)) return FALSE;
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, CHAR* buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  // Terminated before anything can fail, so the caller finds an empty string even when the window
  // is gone or its procedure writes nothing.
  buffer[0] = '\0';
  if (!IsWindow(window)) return 0;
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
  if (!IsWindow(window)) return 0;
  return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  if (!IsWindow(window)) return FALSE;
  const auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  const BOOL was_disabled = (style & WS_DISABLED) != 0 ? TRUE : FALSE;
  const DWORD wanted = enable ? (style & ~WS_DISABLED) : (style | WS_DISABLED);
  // Enabling an enabled window, or disabling a disabled one, stops here: no style write, no focus
  // change and no WM_ENABLE.
  if (wanted == style) return was_disabled;
  SetWindowLong(window, GWL_STYLE, static_cast<LONG>(wanted));
  if (!enable && GetFocus() == window) SetFocus(nullptr);
  SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND window) {
  if (!IsWindow(window)) return FALSE;
  return (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_DISABLED) == 0 ? TRUE : FALSE;
}

}  // namespace win

namespace platform::wm {

std::string WindowText(win::HWND window) {
  const int length = win::GetWindowTextLengthA(window);
  if (length <= 0) return {};
  // One byte more than the text for the NUL: a length of 5 gives 6 bytes, and the resize below
  // cuts the NUL off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = win::GetWindowTextA(window, text.data(), length + 1);
  // The text can change between the two messages, and a window procedure can answer any number, so
  // the count is held within 0 and length.
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

win::LRESULT DefaultTextMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  bool repaint_caption = false;
  win::LRESULT answer = 0;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* record = FindWindowLocked(window);
    if (record == nullptr) return 0;
    switch (message) {
      case win::WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lparam);
        record->text = text != nullptr ? text : "";
        // WS_CAPTION is made of two bits, so the whole mask is compared; a window with just a
        // border has one of them and no caption to redraw.
        repaint_caption = (record->style & win::WS_CAPTION) == win::WS_CAPTION && (record->style & win::WS_VISIBLE) != 0;
        answer = win::TRUE;
        break;
      }
      case win::WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lparam);
        const std::size_t capacity = static_cast<std::size_t>(wparam);
        if (buffer == nullptr || capacity == 0) return 0;
        // Room is kept for the NUL: a text of 10 characters and a capacity of 4 copy 3 characters
        // and answer 3.
        const std::size_t count = std::min(record->text.size(), capacity - 1);
        std::memcpy(buffer, record->text.data(), count);
        buffer[count] = '\0';
        answer = static_cast<win::LRESULT>(count);
        break;
      }
      case win::WM_GETTEXTLENGTH: answer = static_cast<win::LRESULT>(record->text.size()); break;
      default: return 0;
    }
  }
  // Painting waits until the block above has released the lock, which is why the decision is
  // carried out in a flag.
  if (repaint_caption) platform::nc::PaintFrame(window, win::GetActiveWindow() == window);
  return answer;
}

}  // namespace platform::wm
