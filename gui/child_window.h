// CIChildWindow: the base of every script object that owns a window of the window manager (the
// Window class and every control). It keeps the creation parameters the script gives before the
// window exists, creates the window, records later changes as pending ones that the refresh pass
// applies together, and answers the 37 members that every window class shares.
#pragma once

#include <cstdint>

#include "engine/interpreter/refresh.h"
#include "engine/values/object_base.h"
#include "engine/values/value.h"
#include "gui/fonts/font_container.h"
#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/window/window_types.h"

class CInterpretor;
class CIFont;
class CIWindow;

// The standard attribute group of every window object.
inline constexpr std::uint32_t kStandardAttributeTag = 0xDEB00000u;
// Option-word bits of the standard group.
inline constexpr std::uint32_t kOptionHidden = 0x1;
inline constexpr std::uint32_t kOptionNoBorder = 0x2;
// Modifier bits of OnKeyDown and OnKeyUp.
inline constexpr std::int32_t OKF_SHIFT = 1, OKF_CONTROL = 2, OKF_ALT = 4;

// Flags of ParseWindowArguments.
inline constexpr std::uint32_t kParseX = 0x01, kParseY = 0x02, kParseWidth = 0x04, kParseHeight = 0x08;
inline constexpr std::uint32_t kParseText = 0x20, kParseParent = 0x80, kParseStyles = 0x100;
inline constexpr std::uint32_t kParseOptions = 0x400, kParseExtra = 0x800;
inline constexpr std::uint32_t kParseParentRequired = 0x40000000u, kParseSizesFirst = 0x80000000u;
// Room of the extras array given to ParseWindowArguments (at most six are accepted).
inline constexpr std::int32_t kMaxWindowExtras = 8;

// Flags of CreateControlWindow.
inline constexpr std::uint32_t kCreateKeepChild = 0x1, kCreateSetProperty = 0x2;

// The pending position flags when nothing is pending (SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER,
// SWP_NOACTIVATE).
inline constexpr std::uint32_t kNothingPending = 23;

class CIChildWindow : public CIBaseClassImpl, public CIRefresh, public CIFontContainer {
 public:
  CIChildWindow(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIChildWindow() override;

  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  std::int32_t Create() override;

  // The fifteen operations of window objects.
  virtual void ApplyColor(win::COLORREF colour);
  virtual void ApplyBackColor(win::COLORREF colour);
  virtual void ApplyFont(CIFont* font);
  virtual void ApplySize(std::int32_t width, std::int32_t height, std::int32_t now);
  virtual std::int32_t QueryX() { return m_x; }
  virtual std::int32_t QueryY() { return m_y; }
  virtual std::int32_t QueryWidth() { return m_width; }
  virtual std::int32_t QueryHeight() { return m_height; }
  virtual std::int32_t QueryXMouse();
  virtual std::int32_t QueryYMouse();
  virtual std::int32_t ClientToScreenX();
  virtual std::int32_t ScreenToClientX();
  virtual std::int32_t ClientToScreenY();
  virtual std::int32_t ScreenToClientY();
  virtual std::int32_t ConsumesTab() { return 0; }

  // CIRefresh.
  void Refresh() override;
  std::int32_t HasWindow() override { return m_window != nullptr ? 1 : 0; }

  void SetCreateParams(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t style,
                       std::uint32_t extendedStyle);
  void AddAttributeGroup(const std::uint32_t* table, std::uint32_t tag);
  // The bit of an attribute constant and the word it goes into (0 style, 1 extended style, 2
  // option word, 3 extra word); bit 0 for a constant of no group.
  void ResolveAttribute(std::uint32_t constant, std::uint32_t* bit, std::int32_t* word);
  std::int32_t ParseWindowArguments(std::uint32_t flags, CValue** extras, std::int32_t first, std::int32_t count);
  win::HWND CreateControlWindow(const char* className, CIBaseClassImpl* menuOwner, CIBaseClassImpl* object,
                                win::HWND existing, std::uint32_t createFlags);
  void MeasureText(win::SIZE* size);
  void ApplyPendingShow();
  void ShowWithMode(std::int32_t mode);
  std::int32_t IsTabStop();

  // The shared members (ids 1 to 37 of every window class).
  void CallSharedMember(std::int32_t sharedId);
  win::COLORREF ParseColorArguments(win::COLORREF current);
  void SetZOrder(win::HWND insertAfter);
  void ReadWindowText(CValue* out);

  // The Construct and OnObjectDeleted shared by several control classes.
  void ConstructControl();
  bool ForwardOnObjectDeleted(CIBaseClassImpl* object) { return CIChildWindow::OnObjectDeleted(object); }

  win::HWND GetWindowHandle() const { return m_window; }
  CInterpretor& GetRun() const { return m_run; }
  win::HWND GetHostWindow() const { return m_hostWindow; }
  CIWindow* GetParentWindow() const { return m_parent; }
  std::uint32_t GetStyle() const { return m_style; }
  std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }
  std::uint32_t GetOptionWord() const { return m_optionWord; }
  std::uint32_t GetExtraWord() const { return m_extraWord; }
  const char* GetPendingText() const { return m_text; }
  const BlockRecord* GetOnKeyDown() const { return m_onKeyDown; }
  const BlockRecord* GetOnKeyUp() const { return m_onKeyUp; }
  win::COLORREF GetTextColour() const { return m_textColour; }
  win::COLORREF GetBackColour() const { return m_backColour; }
  win::HBRUSH GetBackgroundBrush() const { return m_brush; }
  std::uint32_t GetPendingPositionFlags() const { return m_pendingFlags; }
  bool IsShowPending(std::int32_t command) const { return m_showFlags[command] != 0; }
  void SetPendingShow(std::int32_t command) {
    m_showFlags[command] = 1;
    m_showPending = 1;
  }

 protected:
  // The window and its "iobj" property go; the handle is cleared.
  void DestroyOwnWindow(bool destroy);
  void ReplaceBrush(win::HBRUSH brush, bool owned);
  // Keeps only the last of the show commands asked for before a refresh.
  void AskShow(std::int32_t command);
  win::HWND Target() const { return m_hostWindow != nullptr ? m_hostWindow : m_window; }

  CInterpretor& m_run;
  std::int32_t m_extendedStyleChanged = 0;
  std::int32_t m_styleChanged = 0;
  std::int32_t m_propertySet = 0;
  const BlockRecord* m_onKeyDown = nullptr;
  const BlockRecord* m_onKeyUp = nullptr;
  CIWindow* m_parent = nullptr;
  win::HWND m_hostWindow = nullptr;
  win::HWND m_window = nullptr;
  std::uint32_t m_style = 0x10000000u;
  std::uint32_t m_extendedStyle = 0;
  std::uint32_t m_optionWord = 0;
  std::uint32_t m_extraWord = 0;
  std::int32_t m_x = MISSING_INT, m_y = MISSING_INT;
  std::int32_t m_width = 640, m_height = 480;
  const char* m_text = nullptr;
  win::HWND m_insertAfter = nullptr;
  std::uint32_t m_pendingFlags = kNothingPending;
  std::int32_t m_showFlags[12] = {};
  std::int32_t m_showPending = 0;
  win::COLORREF m_textColour = 0;
  win::COLORREF m_backColour = 0;
  std::int32_t m_brushOwned = 0;
  win::HBRUSH m_brush = nullptr;
  std::int32_t m_frameLeft = 0, m_frameTop = 0, m_frameRight = 0, m_frameBottom = 0;
  CValue m_privateData;
  std::int32_t m_groupCount = 0;
  const std::uint32_t* m_groupTables[2] = {};
  std::uint32_t m_groupTags[2] = {};
  std::int32_t m_groupEntries[2] = {};
};

// SetFont's argument forms: a Font object, or a new Font from a face and a size in either order.
CIFont* BuildFontFromArguments(CInterpretor& interpreter);
// The script object stored on a window under the "iobj" property; null when none.
CIBaseClassImpl* GetWindowObject(win::HWND window);
