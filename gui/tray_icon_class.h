// CITrayIcon: the script class TrayIcon. An icon with a tip in the notification area; the mouse
// messages the area sends for it reach its owner Window, whose hook finds the icon by id in the
// process-wide TrayIconList and raises its events.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "platform/window/notify_icons.h"

class CInterpretor;
class CIWindow;
struct BlockRecord;

class CITrayIcon final : public CIBaseClassImpl {
 public:
  CITrayIcon(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  static win::LRESULT MessageHook(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam);

 private:
  bool IconFromArgument(std::int32_t index);
  void Modify(win::UINT flags);

  CInterpretor& m_run;
  win::NOTIFYICONDATAA m_data{};
  CIWindow* m_owner = nullptr;
  const BlockRecord* m_onMouseMove = nullptr;
  const BlockRecord* m_onMouseDown = nullptr;
  const BlockRecord* m_onMouseUp = nullptr;
  const BlockRecord* m_onMouseDblClick = nullptr;
  std::int32_t m_supported = 0;
  bool m_added = false;
  win::HICON m_icon = nullptr;
};

// The callback message of every tray icon.
inline constexpr win::UINT kTrayIconMessage = 0x45F;

// Makes TrayIcon a class of every run.
void RegisterTrayIconClass();
