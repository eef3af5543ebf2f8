// The registry: keys and values in one store file per user (the configuration folder's
// "registry.store", mode 0600), which every change replaces whole under a lock, so that a
// change that reported success is on the disk, a crash never tears the store, and two players
// writing at once never lose each other's changes. Reads pick up what other processes committed.
//
// HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CURRENT_CONFIG
// are five trees of that store; HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA are empty and refuse
// changes (ERROR_ACCESS_DENIED). Names and limits: platform/system/registry_tree.h. Subkey paths
// separate their names with '\'. Answers are Windows codes: 0, ERROR_FILE_NOT_FOUND for a missing
// key or value, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER for a bad name or size,
// ERROR_MORE_DATA when a buffer is too small, ERROR_NO_MORE_ITEMS past the last item,
// ERROR_KEY_DELETED for a handle whose key is gone. A store that cannot be read whole is moved
// aside as "registry.store.bad-N" (one line on standard error) and the registry starts empty.
#pragma once

#include <cstdint>

#include "platform/base/kernel_object.h"
#include "platform/base/win_types.h"
#include "platform/system/find_files.h"

namespace win {

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline HKEY PredefinedKey(std::uint32_t value) { return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(value)); }
inline const HKEY HKEY_CLASSES_ROOT = PredefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = PredefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = PredefinedKey(0x80000002u);
inline const HKEY HKEY_USERS = PredefinedKey(0x80000003u);
inline const HKEY HKEY_PERFORMANCE_DATA = PredefinedKey(0x80000004u);
inline const HKEY HKEY_CURRENT_CONFIG = PredefinedKey(0x80000005u);
inline const HKEY HKEY_DYN_DATA = PredefinedKey(0x80000006u);

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;

// Access rights are not checked: every handle may read and write. Security and class are not
// kept. The disposition tells whether the last key of the path was made.
LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD reserved, char* class_name, DWORD options, REGSAM desired,
                    SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD options, REGSAM desired, HKEY* result);

// Counts and longest lengths (bytes, without NUL) of the key's subkey names, value names and
// value data; every output may be null. The class is always empty and the time 0.
LONG RegQueryInfoKey(HKEY key, char* class_name, DWORD* class_length, DWORD* reserved, DWORD* sub_keys,
                     DWORD* max_sub_key_length, DWORD* max_class_length, DWORD* values, DWORD* max_value_name_length,
                     DWORD* max_value_length, DWORD* security_descriptor, FILETIME* last_write_time);

// Subkey 'index' in name order (ignoring case), in the spelling it was made with.
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size);

// Value 'index' in the order values were first set. name_length: the buffer's size in, the
// name's length out. data may be null to ask for the size only.
LONG RegEnumValue(HKEY key, DWORD index, char* value_name, DWORD* value_name_length, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* data_length);

// A null or empty name is the key's default value. data may be null to ask for the size only.
LONG RegQueryValueEx(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_length);
LONG RegSetValueEx(HKEY key, const char* value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LONG RegDeleteValue(HKEY key, const char* value_name);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has); an empty sub_key deletes
// the key of the handle itself. A hive cannot be deleted.
LONG RegDeleteKey(HKEY key, const char* sub_key);

// The predefined keys are never closed.
LONG RegCloseKey(HKEY key);

}  // namespace win
