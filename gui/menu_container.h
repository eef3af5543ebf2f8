// CMenuContainer: what a Menu is attached to, a Window (its menu bar) or another Menu (a
// submenu item). It remembers the attached menu; DetachMenu forgets it, and the menu, now
// attached to nothing, rebuilds its handle.
#pragma once

#include <cstdint>

class CIMenu;

class CMenuContainer {
 public:
  virtual ~CMenuContainer() = default;
  // Remembers the menu; answers 1.
  virtual std::int32_t AttachMenu(CIMenu* menu);
  virtual void DetachMenu(CIMenu* menu);

  CIMenu* GetAttachedMenu() const { return m_attachedMenu; }
  // Forgets the menu without touching it (the run's teardown, where the menu goes first).
  void ForgetMenu(CIMenu* menu) {
    if (m_attachedMenu == menu) m_attachedMenu = nullptr;
  }

 protected:
  CIMenu* m_attachedMenu = nullptr;
};
