// CIWindow: the script class Window. A top-level window in one of the frame types, a child window
// clipped to its parent Window, an owned FAKECHILD window, or the window that fills the saver's
// window. It shows its Surface, keeps its controls, offers messages to their hooks first, turns
// messages into script events (window_procedure.cpp), and keeps the modal stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface_owner.h"
#include "gui/child_window.h"
#include "gui/menu_container.h"

class CISurface;
class cSurfaceHandle;

// Called with (out handled flag, window, message, wparam, lparam); answers the message's result.
using WindowMessageHook = win::LRESULT (*)(std::int32_t* handled, win::HWND window, win::UINT message,
                                           win::WPARAM wparam, win::LPARAM lparam);

// Option-word bits of the Window's type constants.
inline constexpr std::uint32_t kTypeGame = 0x4, kTypeDialog = 0x8, kTypeResizable = 0x10, kTypeTool = 0x20;
inline constexpr std::uint32_t kTypeMessageBox = 0x40, kTypeStandard = 0x80, kTypeMaximized = 0x100;
inline constexpr std::uint32_t kTypeNoSurface = 0x200, kTypeFakeChild = 0x400, kTypeNoSysMenu = 0x800;
inline constexpr std::uint32_t kTypeNoCaption = 0x1000, kTypeMinimizeBox = 0x2000, kTypeMaximizeBox = 0x4000;
inline constexpr std::uint32_t kTypeMinimized = 0x8000;

// Button constants of the mouse events.
inline constexpr std::int32_t LEFTBUTTON = static_cast<std::int32_t>(0x89AF0001u);
inline constexpr std::int32_t MIDDLEBUTTON = static_cast<std::int32_t>(0x89AF0002u);
inline constexpr std::int32_t RIGHTBUTTON = static_cast<std::int32_t>(0x89AF0003u);

// The name of the window class of every script Window.
inline constexpr const char* kMainWindowClassName = "3DKMainClass";

class CIWindow final : public CIChildWindow, public CISurfaceOwner, public CMenuContainer {
 public:
  CIWindow(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIWindow() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  void ApplyColor(win::COLORREF colour) override;
  void ApplyBackColor(win::COLORREF colour) override;
  void ApplyFont(CIFont* font) override;

  // CMenuContainer: the menu bar. Attaching installs the menu's handle (a menu bar attached
  // before takes its leave first); detaching takes the bar off, and the menu's old handle,
  // which SetMenu(null) leaves, is destroyed once the menu has rebuilt its own.
  std::int32_t AttachMenu(CIMenu* menu) override;
  void DetachMenu(CIMenu* menu) override;

  // CISurfaceOwner.
  win::HWND GetOwnerWindowHandle() override { return m_window; }
  void ReleaseSurface() override;
  CIBaseClassImpl* GetOwnerObject() override { return this; }

  // Frame creation: depth and colour MISSING_INT when absent.
  void CreateFrame(std::int32_t depth, std::int32_t colour, win::HWND host);

  std::int32_t AddMessageHook(WindowMessageHook hook);
  std::int32_t RemoveMessageHook(WindowMessageHook hook);
  void AddChild(CIChildWindow* control);
  void RemoveChild(CIChildWindow* control);
  std::int32_t FocusFirstTabStop();
  std::int32_t FocusLastTabStop();
  void FocusNextTabStop(CIChildWindow* control);
  void FocusPreviousTabStop(CIChildWindow* control);
  void RedrawMenuBar();
  void EndModal();
  // Applies the size limits to the stored size.
  void ApplySizeLimits();
  // Moves the dragged edges so that the outer size keeps within the limits.
  void ClampSizingRect(win::WPARAM edge, win::RECT* rect);
  void RaiseMouseButtonEvent(const BlockRecord* handler, std::int32_t button, win::LPARAM lparam);
  void OnInputChar(std::uint32_t character);
  bool ReferenceCursorDiffers(win::POINT screen) const;
  // A Window lives while its window does.
  bool IsAlive() override { return m_window != nullptr; }

  // The window procedure's side (window_procedure.cpp).
  win::LRESULT HandleMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  bool RunHooks(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result);

  CISurface* GetSurface() const { return m_surface; }
  const std::vector<CIChildWindow*>& GetChildren() const { return m_children; }
  std::int32_t IsModal() const { return m_modal; }
  std::int32_t GetAutoClose() const { return m_autoClose; }
  std::int32_t GetFrameExtra(std::int32_t side) const;
  // The ScrollBar objects of the window's own bars (kind 0 horizontal, 1 vertical), or null.
  CIBaseClassImpl* GetFrameBar(std::int32_t kind) const { return kind == 1 ? m_verticalBar : m_horizontalBar; }
  void SetFrameBar(std::int32_t kind, CIBaseClassImpl* bar) { (kind == 1 ? m_verticalBar : m_horizontalBar) = bar; }

 private:
  void ComputeFrameExtras(bool hasMenu);
  void CallSurfaceMember(std::int32_t member_id);
  void CallOwnMember(std::int32_t member_id);
  void Center();
  void SetCursorMember();
  void InputMember();
  // Writes at the text position and adds the written extent to the input's.
  void WriteInputText(const char* text);
  void SetIconMember();
  void SetShapeMember();
  void ApplyShape(cSurfaceHandle* image);
  void ActivateAsChild();
  void ChildShown(bool shown);
  void PostSimple(const BlockRecord* handler);
  void Post2(const BlockRecord* handler, std::int32_t a, std::int32_t b);
  void Queue(const BlockRecord* handler, std::int32_t count, const std::int32_t* values);
  bool StillAlive(win::HWND window) const;

  std::vector<WindowMessageHook> m_hooks;
  win::HICON m_bigIcon = nullptr, m_smallIcon = nullptr;
  std::int32_t m_autoClose = 1;
  win::POINT m_referenceCursor{};
  // The state of a running Input, shared with the waiting member so that it outlives the Window.
  struct InputState {
    std::string typed, prompt;
    std::int32_t running = 0;
  };
  std::shared_ptr<InputState> m_input;
  std::int32_t m_inputX = 0, m_inputY = 0;
  std::int32_t m_inputWidth = 0, m_inputHeight = 0;
  std::int32_t m_modal = 0;
  CIBaseClassImpl* m_horizontalBar = nullptr;
  CIBaseClassImpl* m_verticalBar = nullptr;
  CIWindow* m_activeChild = nullptr;
  std::uint32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0xFFFFFFFFu, m_maxHeight = 0xFFFFFFFFu;
  std::vector<CIChildWindow*> m_children;
  CISurface* m_surface = nullptr;
  CIMenu* m_menuToAttach = nullptr;  // while the Window is being made

 public:
  // Event handlers, in the order of the Window's event members.
  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  const BlockRecord* m_onClose = nullptr;
  const BlockRecord* m_onSize = nullptr;
  const BlockRecord* m_onMove = nullptr;
  const BlockRecord* m_onDisplayChange = nullptr;
  const BlockRecord* m_onMinimize = nullptr;
  const BlockRecord* m_onMaximize = nullptr;
  const BlockRecord* m_onDropFile = nullptr;
  const BlockRecord* m_onMouseDown = nullptr;
  const BlockRecord* m_onMouseUp = nullptr;
  const BlockRecord* m_onMouseMove = nullptr;
  const BlockRecord* m_onMouseWheel = nullptr;

 private:
  std::int32_t m_ownsWindow = 0;
  win::HCURSOR m_cursor = nullptr;
  std::int32_t m_cursorOwned = 0;
};

// The modal stack, most recent first.
const std::vector<win::HWND>& GetModalWindowStack();
// The rectangle of the whole virtual desktop.
void GetVirtualDesktopRect(win::RECT* rect);
// The region of the pixels of the image that are not black (null when no region can be made).
win::HRGN CreateRegionFromSurface(cSurfaceHandle* image);
// Registers "3DKMainClass" once per process (the engine calls it through its hook); 1 when it is (or already was) registered.
int RegisterScriptWindowClass();
win::LRESULT ScriptWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
// Makes Window a class of every run, with the main window class, the run preparation's hosted
// main Window and the Surface's access to Window objects.
void RegisterWindowClass();
