// The member ids of the Ini class, shared by its member table (engine/members/ini_members.cpp)
// and its implementation.
#pragma once

#include <cstdint>

enum IniMember : std::int32_t {
  kIniOpenFile = 1,
  kIniCloseFile = 2,
  kIniSetValue = 3,
  kIniGetStrValue = 4,
  kIniGetIntValue = 5,
  kIniDeleteItem = 6,
  kIniFirstStatic = 7,
};
