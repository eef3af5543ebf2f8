/*
 * Implements the registry calls on a tree of keys held by the registry store. A handle is only a
 * number standing for a hive and a list of key names, so a call looks up that path and walks the
 * tree afresh inside a ReadStore or ChangeStore callback, keeping no pointer into the tree
 * afterwards. Callbacks that change the tree return an error and whether anything changed. The
 * open handles are shared between threads under g_handles_lock, which is released before the store
 * is entered. Root keys are recognised by value and need no entry there.
 */
#include "platform/system/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/system/registry_store.h"

namespace win {
namespace {

using platform::registry::ChangeResult;
using platform::registry::Key;
using platform::registry::Tree;

// Both markers are negative and so can never index tree.hives: they must be filtered out before
// Walk.
constexpr int kEmptyHive = -1;  // HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA
constexpr int kNoHive = -2;     // not a key handle

// What an open handle names: a hive and the path of names below it.
struct KeyPath {
  int hive = kNoHive;
  std::vector<std::string> names;
};

std::mutex g_handles_lock;
std::unordered_map<std::uintptr_t, KeyPath> g_handles;
// Grows by 4 with each handle (0x10000, 0x10004 and so on), so a closed handle's value is not
// given to the next key opened.
std::uintptr_t g_next_handle = 0x10000;

// Gives the index into tree.hives for a root key. The numbers do not simply follow the key values:
// 0x80000005 is index 4, because 0x80000004 has no stored hive. A sign-extended 64-bit form such
// as 0xFFFFFFFF80000000 does not match.
int HiveOfRoot(HKEY key) {
  switch (reinterpret_cast<std::uintptr_t>(key)) {
    case 0x80000000u: return 0;
    case 0x80000001u: return 1;
    case 0x80000002u: return 2;
    case 0x80000003u: return 3;
    case 0x80000005u: return 4;
    case 0x80000004u:
    case 0x80000006u: return kEmptyHive;
    default: return kNoHive;
  }
}

bool IsRoot(HKEY key) { return HiveOfRoot(key) != kNoHive; }

// The path a handle names; false for a handle that is not open.
bool PathOf(HKEY key, KeyPath& path) {
  if (const int hive = HiveOfRoot(key); hive != kNoHive) {
    path = KeyPath{hive, {}};
    return true;
  }
  std::lock_guard lock(g_handles_lock);
  const auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == g_handles.end()) return false;
  // A copy, so the calling function can go on with the path even if another thread closes the
  // handle meanwhile.
  path = it->second;
  return true;
}

// Opening the same key twice gives two handles, each of which is closed on its own.
HKEY NewHandle(KeyPath path) {
  std::lock_guard lock(g_handles_lock);
  const std::uintptr_t value = g_next_handle;
  g_next_handle += 4;
  g_handles.emplace(value, std::move(path));
  return reinterpret_cast<HKEY>(value);
}

// Splits a subkey path into names; false when one of them is not a key name.
bool SplitSubKey(const char* sub_key, std::vector<std::string>& names) {
  // No subkey means the key itself: the list stays empty and the call succeeds.
  if (sub_key == nullptr || sub_key[0] == '\0') return true;
  std::string_view rest(sub_key);
  while (true) {
    const std::size_t slash = rest.find('\\');
    const std::string_view name = rest.substr(0, slash);
    // "A\B" gives A and B. A leading, doubled or trailing backslash gives an empty name, which is
    // put to the same test. On failure the names found so far stay in the list, so callers must
    // not use it.
    if (!platform::registry::IsValidKeyName(name)) return false;
    names.emplace_back(name);
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// Needs a path whose hive is a real index. Null means that some key along the path does not exist
// now.
const Key* Walk(const Tree& tree, const KeyPath& path) {
  const Key* key = &tree.hives[path.hive];
  for (const std::string& name : path.names) {
    key = key->FindSubkey(name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// Casting const away is allowed here because the tree passed in is not const.
Key* Walk(Tree& tree, const KeyPath& path) { return const_cast<Key*>(Walk(static_cast<const Tree&>(tree), path)); }

// The key of an open handle for reading: 0, ERROR_INVALID_HANDLE, or ERROR_KEY_DELETED. An empty
// hive answers through 'empty'.
template <class Read>
LONG ReadKey(HKEY handle, Read read, LONG empty) {
  KeyPath path;
  if (!PathOf(handle, path)) return ERROR_INVALID_HANDLE;
  // Answered before the store is entered, since this hive has no tree to walk.
  if (path.hive == kEmptyHive) return empty;
  return static_cast<LONG>(platform::registry::ReadStore([&](const Tree& tree) -> DWORD {
    const Key* key = Walk(tree, path);
    // The handle is still open, but its key or one above it has been removed since.
    if (key == nullptr) return ERROR_KEY_DELETED;
    return static_cast<DWORD>(read(*key));
  }));
}

// The counterpart of ReadKey for writing: 'change' gets a writable key, valid only during the
// callback, and its result goes to ChangeStore. Hives without a tree refuse every change.
template <class Change>
LONG ChangeKey(HKEY handle, Change change) {
  KeyPath path;
  if (!PathOf(handle, path)) return ERROR_INVALID_HANDLE;
  if (path.hive == kEmptyHive) return ERROR_ACCESS_DENIED;
  return static_cast<LONG>(platform::registry::ChangeStore([&](Tree& tree) -> ChangeResult {
    Key* key = Walk(tree, path);
    if (key == nullptr) return {ERROR_KEY_DELETED, false};
    return change(*key);
  }));
}

LONG CopyName(const std::string& name, char* buffer, DWORD size) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  // The size counts the terminating null, so "abc" needs 4. A buffer that is too small is left
  // untouched.
  if (name.size() + 1 > size) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return 0;
}

// Copies data into a caller's buffer as the query functions do: null data asks for the size.
LONG CopyData(const std::string& data, BYTE* buffer, DWORD* length) {
  // Without a length there is no telling how much fits, so this is accepted only when no data is
  // wanted either.
  if (length == nullptr) return buffer == nullptr ? 0 : ERROR_INVALID_PARAMETER;
  // The room must be read before the length is overwritten with the real size. With 10 bytes of
  // data and room for 4, the caller gets ERROR_MORE_DATA and a length of 10, and the buffer is not
  // written.
  const DWORD room = *length;
  *length = static_cast<DWORD>(data.size());
  if (buffer == nullptr) return 0;
  if (data.size() > room) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return 0;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD /*reserved*/, char* /*class_name*/, DWORD /*options*/,
                    REGSAM /*desired*/, SECURITY_ATTRIBUTES* /*security*/, HKEY* result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (!SplitSubKey(sub_key, names)) return ERROR_INVALID_PARAMETER;
  if (path.hive == kEmptyHive) return ERROR_ACCESS_DENIED;
  // Checked before the store is touched, so a path that is too deep creates none of its keys. A
  // handle's own depth counts towards the limit.
  if (path.names.size() + names.size() > platform::registry::kDeepestKey) return ERROR_INVALID_PARAMETER;
  // Ends up telling about the last name only, which is what the disposition reports. With no names
  // it stays false, and the key counts as opened.
  bool made = false;
  const LONG error = ChangeKey(key, [&](Key& start) -> ChangeResult {
    Key* at = &start;
    // True when any key along the path was made, so that opening an existing path reports no
    // change to the store.
    bool changed = false;
    for (const std::string& name : names) {
      made = false;
      at = &at->AddSubkey(name, made);
      changed = changed || made;
    }
    return {0, changed};
  });
  if (error != 0) return error;
  // The new handle keeps the whole path from the hive down, not a link to the handle it was opened
  // from.
  for (std::string& name : names) path.names.push_back(std::move(name));
  *result = NewHandle(std::move(path));
  if (disposition != nullptr) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return 0;
}

LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD /*options*/, REGSAM /*desired*/, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (!SplitSubKey(sub_key, names)) return ERROR_INVALID_PARAMETER;
  if (path.hive == kEmptyHive) {
    // A hive without a tree can be opened itself but has no subkeys to find.
    if (!names.empty()) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(std::move(path));
    return 0;
  }
  for (std::string& name : names) path.names.push_back(std::move(name));
  const LONG error = ReadKey(key, [&](const Key& start) -> LONG {
    const Key* at = &start;
    // Starts at the depth of the given handle: with 2 names in its path and 3 in the subkey, the
    // loop takes indexes 2 to 4. Moving the strings out of 'names' left its size unchanged, so the
    // count still holds.
    for (std::size_t i = path.names.size() - names.size(); i < path.names.size(); ++i) {
      at = at->FindSubkey(path.names[i]);
      if (at == nullptr) return ERROR_FILE_NOT_FOUND;
    }
    return 0;
  }, 0);
  if (error != 0) return error;
  *result = NewHandle(std::move(path));
  return 0;
}

LONG RegQueryInfoKey(HKEY key, char* class_name, DWORD* class_length, DWORD* /*reserved*/, DWORD* sub_keys,
                     DWORD* max_sub_key_length, DWORD* max_class_length, DWORD* values, DWORD* max_value_name_length,
                     DWORD* max_value_length, DWORD* security_descriptor, FILETIME* last_write_time) {
  // Fills in every result the caller asked for. A null key stands for a hive without a tree and
  // gives zero counts and lengths. Class, security descriptor and write time are not kept, so they
  // are answered as empty or zero.
  auto answer = [&](const Key* key_or_null) {
    if (class_name != nullptr && class_length != nullptr && *class_length > 0) class_name[0] = '\0';
    if (class_length != nullptr) *class_length = 0;
    if (max_class_length != nullptr) *max_class_length = 0;
    if (security_descriptor != nullptr) *security_descriptor = 0;
    if (last_write_time != nullptr) *last_write_time = FILETIME{0, 0};
    // Lengths are in bytes, and those of names leave out the terminating null: if the longest
    // subkey name is "abcd" the answer is 4, but RegEnumKey needs a buffer of 5.
    DWORD longest_subkey = 0;
    DWORD longest_name = 0;
    DWORD longest_data = 0;
    const std::size_t subkey_count = key_or_null != nullptr ? key_or_null->SubkeyCount() : 0;
    const std::size_t value_count = key_or_null != nullptr ? key_or_null->ValueCount() : 0;
    for (std::size_t i = 0; i < subkey_count; ++i) {
      longest_subkey = std::max<DWORD>(longest_subkey, static_cast<DWORD>(key_or_null->SubkeyAt(i).Name().size()));
    }
    for (std::size_t i = 0; i < value_count; ++i) {
      const platform::registry::Value& value = key_or_null->ValueAt(i);
      longest_name = std::max<DWORD>(longest_name, static_cast<DWORD>(value.name.size()));
      longest_data = std::max<DWORD>(longest_data, static_cast<DWORD>(value.data.size()));
    }
    if (sub_keys != nullptr) *sub_keys = static_cast<DWORD>(subkey_count);
    if (max_sub_key_length != nullptr) *max_sub_key_length = longest_subkey;
    if (values != nullptr) *values = static_cast<DWORD>(value_count);
    if (max_value_name_length != nullptr) *max_value_name_length = longest_name;
    if (max_value_length != nullptr) *max_value_length = longest_data;
    return 0;
  };
  KeyPath path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  if (path.hive == kEmptyHive) return answer(nullptr);
  return ReadKey(key, [&](const Key& found) { return answer(&found); }, 0);
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size) {
  return ReadKey(key, [&](const Key& found) -> LONG {
    // Each call is a separate read, so the index refers to the keys as they are now, not as they
    // were when the enumeration began.
    if (index >= found.SubkeyCount()) return ERROR_NO_MORE_ITEMS;
    return CopyName(found.SubkeyAt(index).Name(), name, name_size);
  }, ERROR_NO_MORE_ITEMS);
}

LONG RegEnumValue(HKEY key, DWORD index, char* value_name, DWORD* value_name_length, DWORD* /*reserved*/, DWORD* type,
                  BYTE* data, DWORD* data_length) {
  // Checked here because the callback reads the length without a test of its own.
  if (value_name_length == nullptr) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, [&](const Key& found) -> LONG {
    if (index >= found.ValueCount()) return ERROR_NO_MORE_ITEMS;
    const platform::registry::Value& value = found.ValueAt(index);
    // If the name does not fit, nothing is written, not even the length. On success the length
    // changes meaning from buffer size to name length, 5 in and 4 out for "abcd", so a caller must
    // set it again before the next call.
    if (LONG error = CopyName(value.name, value_name, *value_name_length); error != 0) return error;
    *value_name_length = static_cast<DWORD>(value.name.size());
    if (type != nullptr) *type = value.type;
    // The name and type are already written by now, so they are valid even when the data does not
    // fit.
    return CopyData(value.data, data, data_length);
  }, ERROR_NO_MORE_ITEMS);
}

LONG RegQueryValueEx(HKEY key, const char* value_name, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* data_length) {
  // A null name and an empty name both mean the key's unnamed value.
  const std::string_view name = value_name != nullptr ? value_name : "";
  return ReadKey(key, [&](const Key& found) -> LONG {
    const platform::registry::Value* value = found.FindValue(name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the caller learns the type also when asking for the size
    // or when the buffer is too small.
    if (type != nullptr) *type = value->type;
    return CopyData(value->data, data, data_length);
  }, ERROR_FILE_NOT_FOUND);
}

LONG RegSetValueEx(HKEY key, const char* value_name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD data_size) {
  const std::string_view name = value_name != nullptr ? value_name : "";
  // All limits are tested before the store is entered. Null data is accepted only with size 0,
  // which stores an empty value.
  if (name.size() > platform::registry::kLongestValueName || data_size > platform::registry::kLargestValueData ||
      (data == nullptr && data_size > 0)) {
    return ERROR_INVALID_PARAMETER;
  }
  // The length comes from the caller, so zero bytes inside the data are kept and no terminating
  // null is added.
  const std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? data_size : 0);
  return ChangeKey(key, [&](Key& found) -> ChangeResult {
    found.SetValue(name, type, bytes);
    // Counts as a change even when the value already held the same type and data.
    return {0, true};
  });
}

LONG RegDeleteValue(HKEY key, const char* value_name) {
  const std::string_view name = value_name != nullptr ? value_name : "";
  return ChangeKey(key, [&](Key& found) -> ChangeResult {
    if (!found.RemoveValue(name)) return {ERROR_FILE_NOT_FOUND, false};
    return {0, true};
  });
}

LONG RegDeleteKey(HKEY key, const char* sub_key) {
  // Null is refused, but an empty string is accepted and means the key of the handle itself.
  if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names;
  if (!SplitSubKey(sub_key, names)) return ERROR_INVALID_PARAMETER;
  if (path.hive == kEmptyHive) return ERROR_ACCESS_DENIED;
  for (std::string& name : names) path.names.push_back(std::move(name));
  // With no names left the path is the hive, which has no parent to remove it from.
  if (path.names.empty()) return ERROR_ACCESS_DENIED;  // a hive
  // The last name is split off because removal goes through the parent key.
  const std::string last = path.names.back();
  path.names.pop_back();
  return static_cast<LONG>(platform::registry::ChangeStore([&](Tree& tree) -> ChangeResult {
    Key* parent = Walk(tree, path);
    if (parent == nullptr) return {ERROR_FILE_NOT_FOUND, false};
    const Key* doomed = parent->FindSubkey(last);
    if (doomed == nullptr) return {ERROR_FILE_NOT_FOUND, false};
    // A key that still has subkeys is refused, so a caller must delete from the bottom up. Its
    // values do not stand in the way.
    if (doomed->SubkeyCount() > 0) return {ERROR_ACCESS_DENIED, false};
    // Handles to the removed key stay open and answer ERROR_KEY_DELETED. If a key is later created
    // at the same path, they name that one.
    parent->RemoveSubkey(last);
    return {0, true};
  }));
}

LONG RegCloseKey(HKEY key) {
  // Closing a root succeeds and changes nothing, so it can be used again afterwards.
  if (IsRoot(key)) return 0;
  std::lock_guard lock(g_handles_lock);
  // Erasing tells whether the handle was open, so closing it a second time gives
  // ERROR_INVALID_HANDLE.
  return g_handles.erase(reinterpret_cast<std::uintptr_t>(key)) == 1 ? 0 : ERROR_INVALID_HANDLE;
}

}  // namespace win
