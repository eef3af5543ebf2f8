// The member ids of Display, shared by its member table (display_members.cpp) and the class
// (graphics/display_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class DisplayMember : std::int32_t {
  GetScreenXMouse = 1, GetScreenYMouse, ShowMouseCursor, HideMouseCursor, BeginPolygonChange, EndPolygonChange,
  SetScreenMousePos, GetDisplayInterface, SetDisplayInterface, IsDisplayInterfaceAvailable, GetDisplayInterfaceName,
  GetDisplayDeviceCount, GetDisplayDeviceName, GetDisplayDriverCount, GetDisplayDriverName, IsWindowedModeSupported,
  GetScreenModeCount, GetScreenModeWidth, GetScreenModeHeight, GetScreenModeDepth, GetDisplayDevice,
  GetDisplayDriver, EnableVBSync,
  // Constants (first static id 24).
  SOFTWARE = 25, SOFTWARE_DIRECTDRAW, DIRECT3D, OPENGL,
};

inline constexpr std::int32_t kDisplayFirstStaticId = 24;
