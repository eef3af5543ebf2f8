// The member ids of Registry, shared by its member table (registry_members.cpp) and the class
// (system/registry_class.cpp). An enumerator is spelt as scripts write the member.
// Ids above kRegistryFirstStaticId are the static members, in id order from kRegistryFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class RegistryMember : std::int32_t {
  CreateKey = 1,
  DeleteKey = 2,
  OpenKey = 3,
  CloseKey = 4,
  GetCurrentKeyRoot = 5,
  GetSubKeyList = 6,
  GetValueList = 7,
  GetCurrentKeyName = 8,
  SetValue = 9,
  GetValue = 10,
  DeleteValue = 11,
  GetValueType = 12,
  REG_VALUETYPE_BINARY = 14,
  REG_VALUETYPE_LONG = 15,
  REG_VALUETYPE_STRING = 16,
  REG_VALUETYPE_STRING_EXPAND = 17,
  REG_VALUETYPE_STRINGARRAY = 18,
  REG_VALUETYPE_UNSUPPORTED = 19,
  REG_ACCESS_READ = 20,
  REG_ACCESS_WRITE = 21,
  ROOT_HKEY_CLASSES_ROOT = 22,
  ROOT_HKEY_CURRENT_CONFIG = 23,
  ROOT_HKEY_CURRENT_USER = 24,
  ROOT_HKEY_LOCAL_MACHINE = 25,
  ROOT_HKEY_USERS = 26,
  ROOT_HKEY_PERFORMANCE_DATA = 27,
  ROOT_HKEY_DYN_DATA = 28,
  ROOT_HKEY_UNKNOWN = 29,
};

inline constexpr std::int32_t kRegistryFirstStaticId = 13;
