// CIRichEdit: the script class RichEdit, a rich edit control on a Window. The control's library is
// loaded by the first RichEdit of the process and freed by the last; every RichEdit gives its
// control an OLE callback made by its own class object. It subclasses its window to see the mouse
// buttons (and to paint a disabled control like an enabled one with HIDEDISABLEDSTATE), and a hook
// on its parent Window turns the control's notifications and links into its events.
#pragma once

#include <cstdint>
#include <string>

#include "gui/child_window.h"
#include "gui/rich_edit_ole.h"

class CIRichEdit final : public CIChildWindow {
 public:
  CIRichEdit(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIRichEdit() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override { return ForwardOnObjectDeleted(object); }
  void Construct() override { ConstructControl(); }
  std::int32_t Create() override;
  bool IsAlive() override { return true; }
  std::int32_t ConsumesTab() override { return IsTabStop() == 0 ? 1 : 0; }

  // The window procedure's and the hook's side.
  win::WNDPROC GetPreviousProcedure() const { return m_previousProcedure; }
  bool HidesDisabledState() const { return m_hideDisabled != 0; }
  void QueueMouseEvent(win::UINT message, win::LPARAM lparam);
  const BlockRecord* const* HandlerOfNotification(win::WORD code) const;
  void PostOwnEvent(const BlockRecord* handler);
  void QueueLink(const std::string& text, std::int32_t start, std::int32_t end);
  const BlockRecord* GetOnLink() const { return m_onLink; }
  std::string ReadRange(std::int32_t start, std::int32_t end);

  // The process's library: whether the newer one is loaded, and how many RichEdits are alive.
  static bool Version2Loaded();
  static std::int32_t LiveCount();

 private:
  void CallOwnMember(std::int32_t id);
  win::LRESULT Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  std::int32_t OptionalInt(std::int32_t index, std::int32_t fallback);
  std::uint32_t ReadStreamFormat(std::int32_t first, const char** text, bool take_text);
  void GetSelectionMember();
  void StreamInText(bool replace);
  void FindTextMember();
  void LoadMember(bool rtf);
  void SaveMember(bool rtf);
  void GetLineContentMember();
  void SetTabStopsMember();
  void SetEffect(std::uint32_t bit);
  void SetCharFormatFields(std::uint32_t mask, const char* face, std::int32_t height, win::COLORREF colour);
  void ReadCharFormat(void* format);
  void DrawMember();
  void GetNumberMember(bool real);

  std::int32_t m_hideDisabled = 0;
  std::int32_t m_multiLevelUndo = 0;
  std::int32_t m_undoLimit = 1;
  win::WNDPROC m_previousProcedure = nullptr;
  gui::CRichCtrnClassFactory* m_factory = nullptr;
  win::com::IRichEditOleCallback* m_callback = nullptr;
  std::uint32_t m_cookie = 0;

 public:
  const BlockRecord* m_onTextChanged = nullptr;
  const BlockRecord* m_onSetFocus = nullptr;
  const BlockRecord* m_onKillFocus = nullptr;
  const BlockRecord* m_onMaxTextReached = nullptr;
  const BlockRecord* m_onHorizontalScroll = nullptr;
  const BlockRecord* m_onVerticalScroll = nullptr;
  const BlockRecord* m_onMouseDown = nullptr;
  const BlockRecord* m_onMouseUp = nullptr;
  const BlockRecord* m_onDblClick = nullptr;
  const BlockRecord* m_onLink = nullptr;
};

// Makes RichEdit a class of every run.
void RegisterRichEditClass();
