// The member ids of Ini, shared by its member table (ini_members.cpp) and the class
// (system/ini_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class IniMember : std::int32_t {
  OpenFile = 1,
  CloseFile = 2,
  SetValue = 3,
  GetStrValue = 4,
  GetIntValue = 5,
  DeleteItem = 6,
};
