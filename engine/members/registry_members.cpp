// Registry: members 1 to 12 on a Registry object; the value types, access values and roots (ids
// 14 to 29, first static id 13) through the class, Registry.ROOT_HKEY_CURRENT_USER.
#include "engine/members/member_tables.h"
#include "engine/members/registry_members.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kRegistryMembers[] = {
    {kClassRegistry, "Registry", kOwnerNone, 0},
    M(kRegistryCreateKey, "CreateKey"),
    M(kRegistryDeleteKey, "DeleteKey"),
    M(kRegistryOpenKey, "OpenKey"),
    M(kRegistryCloseKey, "CloseKey"),
    M(kRegistryGetCurrentKeyRoot, "GetCurrentKeyRoot"),
    M(kRegistryGetSubKeyList, "GetSubKeyList"),
    M(kRegistryGetValueList, "GetValueList"),
    M(kRegistryGetCurrentKeyName, "GetCurrentKeyName"),
    M(kRegistrySetValue, "SetValue"),
    M(kRegistryGetValue, "GetValue"),
    M(kRegistryDeleteValue, "DeleteValue"),
    M(kRegistryGetValueType, "GetValueType"),
    M(kRegistryRegValuetypeBinary, "REG_VALUETYPE_BINARY"),
    M(kRegistryRegValuetypeLong, "REG_VALUETYPE_LONG"),
    M(kRegistryRegValuetypeString, "REG_VALUETYPE_STRING"),
    M(kRegistryRegValuetypeStringExpand, "REG_VALUETYPE_STRING_EXPAND"),
    M(kRegistryRegValuetypeStringarray, "REG_VALUETYPE_STRINGARRAY"),
    M(kRegistryRegValuetypeUnsupported, "REG_VALUETYPE_UNSUPPORTED"),
    M(kRegistryRegAccessRead, "REG_ACCESS_READ"),
    M(kRegistryRegAccessWrite, "REG_ACCESS_WRITE"),
    M(kRegistryRootHkeyClassesRoot, "ROOT_HKEY_CLASSES_ROOT"),
    M(kRegistryRootHkeyCurrentConfig, "ROOT_HKEY_CURRENT_CONFIG"),
    M(kRegistryRootHkeyCurrentUser, "ROOT_HKEY_CURRENT_USER"),
    M(kRegistryRootHkeyLocalMachine, "ROOT_HKEY_LOCAL_MACHINE"),
    M(kRegistryRootHkeyUsers, "ROOT_HKEY_USERS"),
    M(kRegistryRootHkeyPerformanceData, "ROOT_HKEY_PERFORMANCE_DATA"),
    M(kRegistryRootHkeyDynData, "ROOT_HKEY_DYN_DATA"),
    M(kRegistryRootHkeyUnknown, "ROOT_HKEY_UNKNOWN"),
    {0, nullptr, 0, 0},
};
