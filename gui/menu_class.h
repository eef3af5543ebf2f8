// CIMenu: the script class Menu. A Window's menu bar, a submenu of another Menu, or a popup menu
// opened at a point. Beside its menu handle every Menu keeps item records that mirror the
// handle's items, so that a menu whose handle went with its Window or its parent's item is
// rebuilt. Picks reach the menu command dispatch as WM_COMMAND (from the Window procedure or
// from the popup owner window "Korv Popup"), which posts OnSelectItem.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/values/object_base.h"
#include "engine/values/value.h"
#include "gui/menu_container.h"
#include "platform/base/win_types.h"
#include "platform/window/window_types.h"

class CInterpretor;
struct BlockRecord;

// The window class of the owner window of popup menus opened while no window is active.
inline constexpr const char* kPopupOwnerClassName = "3DKPopupMenuClass";
inline constexpr const char* kPopupOwnerTitle = "Korv Popup";

class CIMenu final : public CIBaseClassImpl, public CMenuContainer {
 public:
  // Texts longer than this are cut, in the handle and in the record alike.
  static constexpr std::size_t kLongestText = 259;

  struct ItemRecord {
    std::int32_t separator = 0;
    std::int32_t submenu = 0;
    std::int32_t checked = 0;
    std::int32_t disabled = 0;
    char text[kLongestText + 1] = {};
    std::uint32_t command = 0;  // a plain item's id
    CIMenu* sub = nullptr;      // a submenu item's menu
  };

  CIMenu(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CIMenu() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;
  // Takes the submenu out of this menu.
  void DetachMenu(CIMenu* submenu) override;

  win::HMENU GetHandle() const { return m_handle; }
  bool IsAttached() const { return m_attached != 0; }
  CIBaseClassImpl* GetParent() const { return m_parent; }
  const std::vector<ItemRecord>& GetRecords() const { return m_records; }
  const BlockRecord* GetSelectHandler() const { return m_onSelectItem; }
  CInterpretor& Run() const { return m_run; }

  // The menu becomes the menu bar of a Window that installed its handle itself.
  void AttachTo(CIBaseClassImpl* parent);
  // Attached to nothing any more: its handle is made again from the records.
  void BecomeUnattached();
  // The Window holding the menu goes in the run's teardown, its menu bar handle with it.
  void ForgetParent() { m_parent = nullptr; }

 private:
  struct ItemRef {
    win::UINT item;
    win::UINT flags;       // MF_BYPOSITION or MF_BYCOMMAND
    std::int32_t record;   // -1 when no record is named
    bool byPosition;
  };

  ItemRef Resolve(std::uint32_t value) const;
  // The index of the plain record carrying the id, or -1.
  std::int32_t FindPlainRecord(std::uint32_t id) const;
  // The index that a new item named by `ref` takes (the end when none is named).
  std::size_t PlacementOf(const ItemRef& ref, bool missing) const;
  void PlaceRecord(std::size_t index, const ItemRecord& record);
  void RemoveRecord(std::size_t index);
  void Rebuild();
  void RedrawMenuBar();
  // Errors 131 and 132 for a submenu about to be put into this menu.
  void CheckSubmenu(CIMenu* submenu);

  void InsertItem();
  void InsertItemSeparator();
  void SetItemState(bool check, bool on);
  void CheckRadioItem();
  void DeleteItem();
  void ModifyItem();
  void GetItemString();
  void OpenPopupMenu();

  CInterpretor& m_run;
  std::int32_t m_attached = 0;
  CValue m_privateData;
  win::HMENU m_handle = nullptr;
  std::vector<ItemRecord> m_records;
  CIBaseClassImpl* m_parent = nullptr;
  const BlockRecord* m_onSelectItem = nullptr;
};

// The menu command dispatch: a command from a menu (wparam at most 0xFFFF, lparam 0) whose id a
// plain item of one of the run's menus carries posts OnSelectItem on the nearest menu with a
// handler and answers true (the message's result is then 0).
bool DispatchMenuCommand(CInterpretor& run, win::WPARAM wparam, win::LPARAM lparam);

void RegisterMenuClass();
