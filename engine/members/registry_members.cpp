// Registry: members 1 to 12 on a Registry object; the value types, access values and roots (ids
// 14 to 29, first static id 13) through the class, Registry.ROOT_HKEY_CURRENT_USER.
#include "engine/members/member_tables.h"
#include "engine/members/registry_members.h"

#define M(name) {static_cast<std::int32_t>(RegistryMember::name), #name, kOwnerNone, 0}

const MemberRecord kRegistryMembers[] = {
    {kClassRegistry, "Registry", kOwnerNone, 0},
    M(CreateKey),
    M(DeleteKey),
    M(OpenKey),
    M(CloseKey),
    M(GetCurrentKeyRoot),
    M(GetSubKeyList),
    M(GetValueList),
    M(GetCurrentKeyName),
    M(SetValue),
    M(GetValue),
    M(DeleteValue),
    M(GetValueType),
    M(REG_VALUETYPE_BINARY),
    M(REG_VALUETYPE_LONG),
    M(REG_VALUETYPE_STRING),
    M(REG_VALUETYPE_STRING_EXPAND),
    M(REG_VALUETYPE_STRINGARRAY),
    M(REG_VALUETYPE_UNSUPPORTED),
    M(REG_ACCESS_READ),
    M(REG_ACCESS_WRITE),
    M(ROOT_HKEY_CLASSES_ROOT),
    M(ROOT_HKEY_CURRENT_CONFIG),
    M(ROOT_HKEY_CURRENT_USER),
    M(ROOT_HKEY_LOCAL_MACHINE),
    M(ROOT_HKEY_USERS),
    M(ROOT_HKEY_PERFORMANCE_DATA),
    M(ROOT_HKEY_DYN_DATA),
    M(ROOT_HKEY_UNKNOWN),
    {0, nullptr, 0, 0},
};
