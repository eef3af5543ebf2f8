// CIDisplay: the script class Display, the one object of a run through which scripts move and show
// the mouse cursor and choose and inspect the display interface. The choice lives in the
// interpreter; the interface records list no devices, so the device, driver and mode queries find
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/values/object_base.h"

class CInterpretor;

struct DisplayMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bpp = 0;
};

struct DisplayDriver {
  std::string name;
  std::int32_t windowed = 0;
  std::vector<DisplayMode> modes;
};

struct DisplayDevice {
  std::string name;
  std::vector<DisplayDriver> drivers;
};

// The record of one display interface (index 0 DIRECT3D, 1 SOFTWARE_DIRECTDRAW, 2 OPENGL,
// 3 SOFTWARE).
class CDisplayInterfaceInfo {
 public:
  void SetIndex(std::int32_t flag, std::int32_t index) {
    m_flag = flag;
    m_index = index;
  }
  const std::string& GetName() {
    m_queried = 1;
    return m_name;
  }
  const std::vector<DisplayDevice>& GetDevices() {
    m_queried = 1;
    return m_devices;
  }

 private:
  std::int32_t m_flag = 0;
  std::int32_t m_index = -1;
  [[maybe_unused]] std::int32_t m_word = 0;
  std::int32_t m_queried = 0;
  std::string m_name;
  std::vector<DisplayDevice> m_devices;
};

class CIDisplay final : public CIBaseClassImpl {
 public:
  CIDisplay(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override {}

 private:
  std::int32_t InterfaceArgument(std::int32_t index);
  std::int32_t IndexArgument(std::int32_t index, std::size_t count);

  CInterpretor& m_run;
  CDisplayInterfaceInfo m_interfaces[4];
};

void RegisterDisplayClass();
