/*
 * Shows a message box as a modal dialog whose controls are made at run time.
 * InstallMessageBoxDialog must run first: it registers the empty template and the control classes,
 * and hands ShowMessageBoxDialog to the message box code. Each call keeps its BoxState on the
 * stack and passes it through DialogBoxParam to MessageBoxProc, which on WM_INITDIALOG measures
 * the text, lays the box out and creates the text and buttons. A click, or an answer chosen
 * beforehand, goes through Finish, which ends the dialog with the button's id.
 */
#include "platform/dialogs/message_box_dialog.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/button_messages.h"
#include "platform/controls/control_classes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/activation.h"
#include "platform/window/device_context.h"
#include "platform/window/dialog_box.h"
#include "platform/window/menu.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::dialogs {
namespace {

constexpr win::WORD kTemplateId = 0x7F10;
// Private message that answers the box without a click; its wparam is the button id.
constexpr win::UINT kAnswerNow = win::WM_USER + 0x31;
constexpr win::DWORD kModalFrame = 0x80;       // DS_MODALFRAME
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 11;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonGap = 6;
// DT_NOPREFIX matches the SS_NOPREFIX of the text control: an ampersand is measured as it is
// drawn, as a plain character.
constexpr win::UINT kWrap = win::DT_WORDBREAK | win::DT_EXPANDTABS | win::DT_NOPREFIX | win::DT_LEFT;

enum class Icon { kNone, kStop, kQuestion, kExclamation, kInformation };

// The icon is held in bits 4 to 7 of the type; values outside the four listed give a box without
// an icon.
Icon IconOf(win::UINT type) {
  switch (type & 0xF0) {
    case 0x10: return Icon::kStop;
    case 0x20: return Icon::kQuestion;
    case 0x30: return Icon::kExclamation;
    case 0x40: return Icon::kInformation;
    default: return Icon::kNone;
  }
}

// What one open box needs, borrowed by the dialog procedure while DialogBoxParam runs. In
// controls, entry 0 is the text and entry i + 1 is button i; failed creations stay in as null so
// that this numbering holds. A chosen of 0 means that the user is to answer.
struct BoxState {
  const MessageBoxRecord* box = nullptr;
  std::vector<int> buttons;
  int chosen = 0;
  int defaultId = 0;
  Icon icon = Icon::kNone;
  MessageBoxLayout layout;
  std::vector<win::HWND> controls;
};

bool IsEnabled(win::HWND window) {
  return (static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE)) & win::WS_DISABLED) == 0;
}

bool Has(const BoxState& s, int id) { return std::find(s.buttons.begin(), s.buttons.end(), id) != s.buttons.end(); }

// The owner is enabled and activated before the dialog ends. If it were still disabled when the
// box goes away, Windows would activate some other window instead.
void Finish(win::HWND dialog, BoxState& state, int id) {
  if (state.box->owner != nullptr && win::IsWindow(state.box->owner)) {
    win::EnableWindow(state.box->owner, win::TRUE);
    win::SetActiveWindow(state.box->owner);
  }
  win::EndDialog(dialog, id);
}

// Draws the icon with GDI shapes inside r. Each case puts the old brush back before leaving,
// because a brush must not be deleted while it is selected; the shared DeleteObject at the end
// relies on that.
void DrawIcon(win::HDC dc, Icon icon, const win::RECT& r) {
  win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  const auto fill = [&](win::COLORREF colour) { return win::CreateSolidBrush(colour); };
  win::HBRUSH brush = nullptr;
  const int cx = (r.left + r.right) / 2;
  // Keeps the "!", "?" and "i" from painting a background box over the filled shape.
  win::SetBkMode(dc, win::TRANSPARENT);
  switch (icon) {
    case Icon::kStop: {
      brush = fill(0x0000CC);  // red (0x00BBGGRR)
      win::HGDIOBJ old = win::SelectObject(dc, brush);
      win::Ellipse(dc, r.left, r.top, r.right, r.bottom);
      win::SelectObject(dc, old);
      win::HPEN white = win::CreatePen(win::PS_SOLID, 3, 0xFFFFFF);
      win::HGDIOBJ oldWhite = win::SelectObject(dc, white);
      // The cross is inset by 10 on each side, so in a 32-pixel icon its strokes run between 10
      // and 22.
      win::MoveToEx(dc, r.left + 10, r.top + 10, nullptr);
      win::LineTo(dc, r.right - 10, r.bottom - 10);
      win::MoveToEx(dc, r.right - 10, r.top + 10, nullptr);
      win::LineTo(dc, r.left + 10, r.bottom - 10);
      win::SelectObject(dc, oldWhite);
      win::DeleteObject(white);
      break;
    }
    case Icon::kExclamation: {
      brush = fill(0x00D0FF);  // yellow
      win::HGDIOBJ old = win::SelectObject(dc, brush);
      const win::POINT triangle[] = {{cx, r.top + 1}, {r.right - 1, r.bottom - 2}, {r.left + 1, r.bottom - 2}};
      win::Polygon(dc, triangle, 3);
      win::SelectObject(dc, old);
      win::SetTextColor(dc, 0x000000);
      win::RECT mark{r.left, r.top + 8, r.right, r.bottom};
      win::DrawTextA(dc, "!", 1, &mark, win::DT_CENTER | win::DT_NOPREFIX);
      break;
    }
    case Icon::kQuestion:
    case Icon::kInformation: {
      brush = fill(0xFFFFFF);
      win::HGDIOBJ old = win::SelectObject(dc, brush);
      win::Ellipse(dc, r.left, r.top, r.right, r.bottom);
      win::SelectObject(dc, old);
      win::SetTextColor(dc, 0xC00000);  // blue
      win::RECT mark{r.left, r.top + 9, r.right, r.bottom};
      win::DrawTextA(dc, icon == Icon::kQuestion ? "?" : "i", 1, &mark, win::DT_CENTER | win::DT_NOPREFIX);
      break;
    }
    case Icon::kNone: break;
  }
  win::SelectObject(dc, oldPen);
  if (brush != nullptr) win::DeleteObject(brush);
}

// Works in a fixed order: measure the text, lay out, size and place the window, create the
// controls, then show it. The window is therefore first seen at its final size.
void Initialise(win::HWND dialog, BoxState& state) {
  win::SetWindowTextA(dialog, state.box->caption.c_str());
  win::HGDIOBJ font = win::GetStockObject(win::DEFAULT_GUI_FONT);
  // The text wrapped to three quarters of the desktop, less the rest of the box.
  const int desktopWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  // On a desktop 1920 wide, a box with an icon leaves 1440 - 22 - 44 = 1374 pixels for the text.
  // The floor of 64 keeps the width usable on a very small desktop.
  const int room = std::max(64, desktopWidth * 3 / 4 - 2 * kMargin - (state.icon != Icon::kNone ? kIconSize + kIconGap : 0));
  win::RECT measure{0, 0, room, 0};
  win::HDC dc = win::GetDC(dialog);
  // The text is measured in the font that the controls are given below; with another font the
  // wrapping and the computed size would not match what is drawn.
  win::HGDIOBJ old = win::SelectObject(dc, font);
  win::DrawTextA(dc, state.box->text.c_str(), -1, &measure, kWrap | win::DT_CALCRECT);
  win::SelectObject(dc, old);
  win::ReleaseDC(dialog, dc);
  state.layout = LayOutMessageBox(measure.right - measure.left, measure.bottom - measure.top, state.icon != Icon::kNone,
                                  static_cast<int>(state.buttons.size()));
  // The frame around the client area, centred on the owner or the desktop.
  const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(dialog, win::GWL_STYLE));
  const win::DWORD exStyle = static_cast<win::DWORD>(win::GetWindowLong(dialog, win::GWL_EXSTYLE));
  win::RECT frame{0, 0, state.layout.width, state.layout.height};
  // The layout gives the client size; this grows it by the caption and borders, since SetWindowPos
  // takes the size of the whole window.
  win::AdjustWindowRectEx(&frame, style, win::FALSE, exStyle);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  win::RECT around{0, 0, desktopWidth, win::GetSystemMetrics(win::SM_CYSCREEN)};
  if (state.box->owner != nullptr && win::IsWindow(state.box->owner)) win::GetWindowRect(state.box->owner, &around);
  int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
  // Keeps the box on the desktop when its owner is near an edge: centred on an owner spanning 1800
  // to 2000, a box 300 wide would start at 1750 and is moved to 1620 on a 1920 desktop. The inner
  // max keeps the upper bound from going below 0, which std::clamp requires, and a box that is too
  // wide starts at 0.
  x = std::clamp(x, 0, std::max(0, desktopWidth - w));
  y = std::clamp(y, 0, std::max(0, win::GetSystemMetrics(win::SM_CYSCREEN) - h));
  win::SetWindowPos(dialog, nullptr, x, y, w, h, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  // The controls: the text, then the buttons in order (the tab order).
  const win::RECT& t = state.layout.text;
  win::HWND text = win::CreateWindowEx(0, "STATIC", state.box->text.c_str(), win::WS_CHILD | win::WS_VISIBLE | win::SS_NOPREFIX, t.left,
                                       t.top, t.right - t.left, t.bottom - t.top, dialog,
                                       reinterpret_cast<win::HMENU>(static_cast<std::uintptr_t>(kTextId)), nullptr, nullptr);
  state.controls.push_back(text);
  win::HWND focus = nullptr;
  for (std::size_t i = 0; i < state.buttons.size(); ++i) {
    const int id = state.buttons[i];
    const win::RECT& b = state.layout.buttons[i];
    // WS_GROUP on the first button starts one group holding the whole row, so the arrow keys move
    // among the buttons.
    win::DWORD buttonStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | (i == 0 ? win::WS_GROUP : 0);
    if (id == state.defaultId) buttonStyle |= win::BS_DEFPUSHBUTTON;
    win::HWND button = win::CreateWindowEx(0, "BUTTON", MessageBoxButtonText(id), buttonStyle, b.left, b.top, b.right - b.left,
                                           b.bottom - b.top, dialog,
                                           reinterpret_cast<win::HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    state.controls.push_back(button);
    if (id == state.defaultId) focus = button;
  }
  for (win::HWND c : state.controls)
    if (c != nullptr) win::SendMessage(c, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), 0);
  // Without Cancel, and without being a lone OK, nothing answers the close box.
  if (!Has(state, win::IDCANCEL) && !(state.buttons.size() == 1 && state.buttons[0] == win::IDOK)) {
    // Passing FALSE gets this window's own copy of the system menu, so greying Close affects this
    // box alone.
    if (win::HMENU system = win::GetSystemMenu(dialog, win::FALSE))
      win::EnableMenuItem(system, static_cast<win::UINT>(win::SC_CLOSE), win::MF_BYCOMMAND | win::MF_GRAYED);
  }
  win::ShowWindow(dialog, win::SW_SHOW);
  if (focus != nullptr) win::SetFocus(focus);
  // Posted rather than sent, so it is handled after WM_INITDIALOG has returned.
  if (state.chosen != 0) win::PostMessage(dialog, kAnswerNow, static_cast<win::WPARAM>(state.chosen), 0);
}

win::INT_PTR MessageBoxProc(win::HWND dialog, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Finds the state of each box open on this thread. Boxes can nest, so there may be several
  // entries, and a window's messages arrive on the thread that created it, so no lock is needed.
  static thread_local std::vector<std::pair<win::HWND, BoxState*>> open;
  BoxState* state = nullptr;
  if (message == win::WM_INITDIALOG) {
    state = reinterpret_cast<BoxState*>(lparam);
    // Entered before Initialise runs, because sizing and showing the window send messages straight
    // back to this procedure, which look the state up here.
    open.emplace_back(dialog, state);
    Initialise(dialog, *state);
    return win::FALSE;  // the focus is set
  }
  for (const auto& [hwnd, s] : open)
    if (hwnd == dialog) state = s;
  // Messages that arrive before WM_INITDIALOG have no entry yet and are left to the default
  // handling.
  if (state == nullptr) return win::FALSE;
  switch (message) {
    case kAnswerNow:
      Finish(dialog, *state, static_cast<int>(wparam));
      return win::TRUE;
    case win::WM_COMMAND: {
      if (win::HIWORD(wparam) != win::BN_CLICKED) return win::FALSE;
      int id = win::LOWORD(wparam);
      // Escape and the close box arrive as IDCANCEL. A lone OK box takes that as OK, a box with
      // Cancel as Cancel, and others, such as Yes and No, swallow it and stay open.
      if (id == win::IDCANCEL && !Has(*state, win::IDCANCEL)) {
        if (!(state->buttons.size() == 1 && state->buttons[0] == win::IDOK)) return win::TRUE;
        id = win::IDOK;
      }
      if (Has(*state, id)) Finish(dialog, *state, id);
      return win::TRUE;
    }
    // Reports the focused button as the default, so Enter presses the button the user has tabbed
    // to; with the focus elsewhere it is the box's own default. The loop starts at 1 to skip the
    // text control.
    case win::DM_GETDEFID: {
      int id = state->defaultId;
      const win::HWND focus = win::GetFocus();
      for (std::size_t i = 1; i < state->controls.size(); ++i)
        if (state->controls[i] != nullptr && state->controls[i] == focus) id = state->buttons[i - 1];
      return static_cast<win::INT_PTR>((static_cast<win::DWORD>(win::DC_HASDEFID) << 16) | static_cast<win::DWORD>(id));
    }
    case win::WM_ERASEBKGND: {
      win::RECT client{};
      win::GetClientRect(dialog, &client);
      win::HBRUSH face = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE));
      win::FillRect(reinterpret_cast<win::HDC>(wparam), &client, face);
      win::DeleteObject(face);
      return win::TRUE;
    }
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint{};
      win::HDC dc = win::BeginPaint(dialog, &paint);
      // Just the icon is painted here; the text and the buttons are child windows that paint
      // themselves.
      if (state->icon != Icon::kNone) DrawIcon(dc, state->icon, state->layout.icon);
      win::EndPaint(dialog, &paint);
      return win::TRUE;
    }
    // The last message a window receives. The entry has to go, since its BoxState ends with
    // ShowMessageBoxDialog and the window handle may be used again.
    case win::WM_NCDESTROY:
      open.erase(std::remove_if(open.begin(), open.end(), [dialog](const auto& e) { return e.first == dialog; }), open.end());
      return win::FALSE;
    default:
      return win::FALSE;
  }
}

}  // namespace

// The ampersand marks the access key. OK and Cancel have none, and an unknown id gives an empty
// label.
const char* MessageBoxButtonText(int id) {
  switch (id) {
    case win::IDOK: return "OK";
    case win::IDCANCEL: return "Cancel";
    case win::IDABORT: return "&Abort";
    case win::IDRETRY: return "&Retry";
    case win::IDIGNORE: return "&Ignore";
    case win::IDYES: return "&Yes";
    case win::IDNO: return "&No";
    default: return "";
  }
}

// Pure arithmetic in client coordinates, with no window needed. For a text of 200 by 16 with an
// icon, the text starts at x = 11 + 32 + 12 = 55 and y = 11 + (32 - 16) / 2 = 19, and the buttons
// at y = 11 + 32 + 11 + 4 = 58. The width is the larger of what the text and the button row need,
// and the row is centred in it.
MessageBoxLayout LayOutMessageBox(int textWidth, int textHeight, bool icon, int buttons) {
  MessageBoxLayout l;
  const int textLeft = kMargin + (icon ? kIconSize + kIconGap : 0);
  const int top = kMargin;
  const int bodyHeight = std::max(textHeight, icon ? kIconSize : 0);
  if (icon) l.icon = {kMargin, top, kMargin + kIconSize, top + kIconSize};
  // A text shorter than the icon stands in the middle of its height.
  const int textTop = top + (bodyHeight - textHeight) / 2;
  l.text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};
  const int row = buttons * kMessageBoxButtonWidth + std::max(0, buttons - 1) * kButtonGap;
  l.width = std::max(textLeft + textWidth + kMargin, row + 2 * kMargin);
  const int buttonTop = top + bodyHeight + kMargin + 4;
  int x = (l.width - row) / 2;
  for (int i = 0; i < buttons; ++i) {
    l.buttons.push_back({x, buttonTop, x + kMessageBoxButtonWidth, buttonTop + kMessageBoxButtonHeight});
    x += kMessageBoxButtonWidth + kButtonGap;
  }
  l.height = buttonTop + kMessageBoxButtonHeight + kMargin;
  return l;
}

// Returns the id of the button that answered, or 0 at once when there are no buttons. A nonzero
// chosen is shown and then answered by itself. The box record and the state are passed by pointer,
// which holds because DialogBoxParam returns after the dialog has ended.
int ShowMessageBoxDialog(const MessageBoxRecord& box, const std::vector<int>& buttons, int chosen) {
  if (buttons.empty()) return 0;
  BoxState state;
  state.box = &box;
  state.buttons = buttons;
  state.chosen = chosen;
  // The default button's number sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100 and gives index 1. A
  // number past the last button falls back to the first, so MB_DEFBUTTON3 on a Yes and No box
  // means Yes.
  const std::size_t index = (box.type & win::MB_DEFMASK) >> 8;
  state.defaultId = index < buttons.size() ? buttons[index] : buttons.front();
  state.icon = IconOf(box.type);
  const bool disableOwner = box.owner != nullptr && win::IsWindow(box.owner) && IsEnabled(box.owner);
  if (disableOwner) win::EnableWindow(box.owner, win::FALSE);
  const win::INT_PTR result =
      win::DialogBoxParam(nullptr, win::MAKEINTRESOURCE(kTemplateId), box.owner, &MessageBoxProc, reinterpret_cast<win::LPARAM>(&state));
  // A box that could not be shown still leaves its owner as it found it.
  if (disableOwner && !IsEnabled(box.owner)) win::EnableWindow(box.owner, win::TRUE);
  // Zero or -1 means that the dialog could not be created. The answer chosen beforehand is then
  // returned, or 0 if there was none.
  if (result <= 0) return chosen;
  return static_cast<int>(result);
}

// May be called again: the template is registered once, while the class registration and the hook
// are repeated on each call.
void InstallMessageBoxDialog() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate box;
    box.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | kModalFrame;
    box.ex_style = win::WS_EX_DLGMODALFRAME;
    // Nominal size; Initialise replaces it before the window is shown, and the style leaves out
    // WS_VISIBLE so that it does not appear earlier.
    box.width = 100;
    box.height = 60;
    RegisterDialogTemplate(kTemplateId, box);
  });
  controls::RegisterControlClasses();
  SetMessageBoxShower(&ShowMessageBoxDialog);
}

}  // namespace platform::dialogs
