// The member ids of the Registry class, shared by its member table (engine/members/registry_members.cpp)
// and its implementation.
#pragma once

#include <cstdint>

enum RegistryMember : std::int32_t {
  kRegistryCreateKey = 1,
  kRegistryDeleteKey = 2,
  kRegistryOpenKey = 3,
  kRegistryCloseKey = 4,
  kRegistryGetCurrentKeyRoot = 5,
  kRegistryGetSubKeyList = 6,
  kRegistryGetValueList = 7,
  kRegistryGetCurrentKeyName = 8,
  kRegistrySetValue = 9,
  kRegistryGetValue = 10,
  kRegistryDeleteValue = 11,
  kRegistryGetValueType = 12,
  kRegistryFirstStatic = 13,
  kRegistryRegValuetypeBinary = 14,
  kRegistryRegValuetypeLong = 15,
  kRegistryRegValuetypeString = 16,
  kRegistryRegValuetypeStringExpand = 17,
  kRegistryRegValuetypeStringarray = 18,
  kRegistryRegValuetypeUnsupported = 19,
  kRegistryRegAccessRead = 20,
  kRegistryRegAccessWrite = 21,
  kRegistryRootHkeyClassesRoot = 22,
  kRegistryRootHkeyCurrentConfig = 23,
  kRegistryRootHkeyCurrentUser = 24,
  kRegistryRootHkeyLocalMachine = 25,
  kRegistryRootHkeyUsers = 26,
  kRegistryRootHkeyPerformanceData = 27,
  kRegistryRootHkeyDynData = 28,
  kRegistryRootHkeyUnknown = 29,
};
