// CIScrollBar: the script class ScrollBar. Either a SCROLLBAR control of its own on a Window, or
// one of the two frame bars of a Window made with HSCROLL or VSCROLL, which adopts the Window's
// handle. OnScroll is posted from the parent Window's message hook and the housekeeping step runs
// at once, so the handler runs while the scroll message is still being handled.
#pragma once

#include <cstdint>

#include "gui/child_window.h"

class CIScrollBar final : public CIChildWindow {
 public:
  CIScrollBar(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override;
  bool IsAlive() override { return true; }
  void ApplyBackColor(win::COLORREF colour) override;
  std::int32_t QueryX() override;
  std::int32_t QueryY() override;
  std::int32_t QueryWidth() override;
  std::int32_t QueryHeight() override;
  std::int32_t QueryXMouse() override;
  std::int32_t QueryYMouse() override;
  std::int32_t ClientToScreenX() override;
  std::int32_t ScreenToClientX() override;
  std::int32_t ClientToScreenY() override;
  std::int32_t ScreenToClientY() override;

  // Makes the bar: with a window handle the object becomes that Window's own bar of the kind
  // (0 horizontal, 1 vertical), else a control on its parent Window.
  void CreateBar(win::HWND window, std::int32_t kind);
  static win::LRESULT ParentHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                 win::LPARAM lparam);
  static win::LRESULT OnScrollMessage(std::int32_t* handled, CIBaseClassImpl* object, win::WPARAM wparam);

  bool IsControl() const { return m_control != 0; }
  // The kind given to the scroll functions: SB_CTL for a control, else SB_HORZ or SB_VERT.
  int BarKind() const;

 private:
  void SetInfo(std::uint32_t mask, std::int32_t min, std::int32_t max, std::int32_t page, std::int32_t pos);
  std::int32_t Coordinate(bool toScreen, bool horizontal);

  std::int32_t m_control = 1;
  std::int32_t m_defaultColours = 1;
  const BlockRecord* m_onScroll = nullptr;
};

// The frame bar of a Window made with HSCROLL (kind 0) or VSCROLL (kind 1); null when it cannot be made.
CIScrollBar* AttachFrameScrollBar(CInterpretor& interpreter, CIWindow* window, std::int32_t kind);
// Makes ScrollBar a class of every run.
void RegisterScrollBarClass();
