/*
 * Gives scripts access to the registry through one current key per object. CreateKey and OpenKey
 * replace that key, and the calls that read, write or list its contents first go through
 * RequireKey, which raises an error when none is open. DeleteKey stands apart: it takes a root and
 * a path and leaves the current key alone. Tagged script constants are translated to the
 * platform's roots and value types and back. Bad arguments raise script errors, while a failed
 * platform call mostly shows as 0, an empty list or no result.
 */
#include "system/registry_class.h"

#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/registry_members.h"
#include "engine/values/script_array.h"
#include "system/binary_class.h"
#include "engine/foundation/script_errors.h"

namespace {

constexpr std::int32_t kTypeBinary = static_cast<std::int32_t>(0xABCD0001u);
constexpr std::int32_t kTypeLong = static_cast<std::int32_t>(0xABCD0002u);
constexpr std::int32_t kTypeString = static_cast<std::int32_t>(0xABCD0003u);
constexpr std::int32_t kTypeStringExpand = static_cast<std::int32_t>(0xABCD0004u);
constexpr std::int32_t kTypeStringArray = static_cast<std::int32_t>(0xABCD0005u);
constexpr std::int32_t kTypeUnsupported = static_cast<std::int32_t>(0xABCD0006u);
constexpr std::int32_t kAccess = static_cast<std::int32_t>(0xABCD2001u);
constexpr std::uint32_t kAccessFirst = 0xABCD2000u;
constexpr std::uint32_t kAccessLast = 0xABCD2FFFu;
// A root constant is this tag with an index into kRoots in its low bits. Index 7 is one past the
// table, so kRootUnknown can be given as an answer but is refused as an argument.
constexpr std::uint32_t kRootTag = 0xABCD1000u;
constexpr std::int32_t kRootUnknown = static_cast<std::int32_t>(kRootTag | 7);
constexpr std::uint32_t kLongestSubkeyName = 260;

// Root constants 0xABCD1000 to 0xABCD1006 in order.
const win::HKEY kRoots[] = {win::HKEY_CLASSES_ROOT, win::HKEY_CURRENT_CONFIG, win::HKEY_CURRENT_USER,
                            win::HKEY_LOCAL_MACHINE, win::HKEY_USERS, win::HKEY_PERFORMANCE_DATA,
                            win::HKEY_DYN_DATA};

CIBaseClassImpl* MakeRegistry(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIRegistry(interpreter, descriptor);
}

// The statics table holds plain function pointers, so the value is baked in as a template argument
// and each constant gets a function of its own.
template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Position matters: the table is registered with a first id and a count, so moving an entry
// changes which constant a member id yields. Two neighbouring entries give the same access value
// on purpose of their separate ids.
const StaticMemberFunction kStatics[] = {
    &IntConstant<kTypeBinary>,
    &IntConstant<kTypeLong>,
    &IntConstant<kTypeString>,
    &IntConstant<kTypeStringExpand>,
    &IntConstant<kTypeStringArray>,
    &IntConstant<kTypeUnsupported>,
    &IntConstant<kAccess>,
    &IntConstant<kAccess>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 0)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 1)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 2)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 3)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 4)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 5)>,
    &IntConstant<static_cast<std::int32_t>(kRootTag | 6)>,
    &IntConstant<kRootUnknown>,
};

bool IsRootHandle(win::HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  return value >= 0x80000000u && value <= 0x80000006u;
}

// Opening a predefined root with an empty path can hand back the root handle itself, which was not
// opened here and must not be closed.
void CloseKey(win::HKEY key) {
  if (key != nullptr && !IsRootHandle(key)) win::RegCloseKey(key);
}

std::int32_t ValueTypeConstant(win::DWORD type) {
  switch (type) {
    case win::REG_BINARY: return kTypeBinary;
    case win::REG_DWORD: return kTypeLong;
    case win::REG_SZ: return kTypeString;
    case win::REG_EXPAND_SZ: return kTypeStringExpand;
    case win::REG_MULTI_SZ: return kTypeStringArray;
    default: return kTypeUnsupported;
  }
}

// Subkeys are enumerated and opened one level at a time; every one is deleted after the walk.
void DeleteSubtree(win::HKEY key) {
  win::DWORD count = 0;
  if (win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr) != 0) {
    return;
  }
  // Names are gathered first because a deletion shifts the enumeration. With A, B and C, deleting
  // A at index 0 would move B to 0, and index 1 would then give C, leaving B behind.
  std::vector<std::string> names;
  for (win::DWORD i = 0; i < count; ++i) {
    char name[kLongestSubkeyName + 1];
    if (win::RegEnumKey(key, i, name, sizeof name) != 0) continue;
    win::HKEY child = nullptr;
    // A child that can't be opened is left out of the list and stays, and so does its parent,
    // since RegDeleteKey refuses a key that still has subkeys. That refusal is also why the
    // recursion empties each child before it is deleted.
    if (win::RegOpenKeyEx(key, name, 0, win::KEY_READ | win::KEY_CREATE_SUB_KEY | win::KEY_SET_VALUE, &child) != 0) {
      continue;
    }
    DeleteSubtree(child);
    win::RegCloseKey(child);
    names.emplace_back(name);
  }
  for (const std::string& name : names) win::RegDeleteKey(key, name.c_str());
}

}  // namespace

CIRegistry::CIRegistry(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIRegistry::Destroy() {
  CIBaseClassImpl::Destroy();
  CloseCurrentKey();
  delete this;
}

// Clears the root and the name along with the handle, so they can't describe a key that is no
// longer open. Calling it with no key open is allowed.
void CIRegistry::CloseCurrentKey() {
  CloseKey(m_key);
  m_key = nullptr;
  m_root = nullptr;
  m_keyName.clear();
}

// Later code uses m_key without another test, which relies on RaiseError not returning.
void CIRegistry::RequireKey() {
  if (m_key == nullptr) m_run.RaiseError(ScriptError::NO_CURRENT_KEY);
}

win::HKEY CIRegistry::RootArgument(std::int32_t index) {
  const CValue* value = m_run.GetArgument(index);
  if (value->GetKind() != ValueKind::Integer && value->GetKind() != ValueKind::Real) {
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  // Compared as unsigned, because the tagged constants are negative as signed integers. 0xABCD1002
  // gives index 2, HKEY_CURRENT_USER; the range test keeps the index inside kRoots.
  const auto root = static_cast<std::uint32_t>(value->GetInt());
  if (root < kRootTag || root > (kRootTag | 6)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return kRoots[root - kRootTag];
}

// An omitted path becomes an empty one, which stands for the root itself.
std::string CIRegistry::SubKeyArgument(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) return {};
  const CValue* value = m_run.GetArgument(index);
  if (value->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return value->GetStringOrEmpty();
}

// Only checks that the number lies in the access range. The value goes no further: CreateKey and
// OpenKey ask the platform for read and write access whichever constant was passed.
void CIRegistry::CheckAccessArgument(std::int32_t index) {
  const CValue* value = m_run.GetArgument(index);
  if (value->GetKind() != ValueKind::Integer && value->GetKind() != ValueKind::Real) {
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  const auto access = static_cast<std::uint32_t>(value->GetInt());
  if (access < kAccessFirst || access > kAccessLast) m_run.RaiseError(ScriptError::BAD_ACCESS_VALUE);
}

// An omitted name becomes an empty one, which addresses the key's unnamed default value.
std::string CIRegistry::NameArgument(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) return {};
  const CValue* value = m_run.GetArgument(index);
  if (value->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return value->GetStringOrEmpty();
}

// The kind of the script value decides how the bytes are built, and the optional third argument
// can only confirm or narrow the registry type. The result is 1 when the platform stored the
// value, else 0.
std::int32_t CIRegistry::SetValue() {
  RequireKey();
  const std::string name = NameArgument(0);
  if (m_run.IsArgumentMissing(1)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* value = m_run.GetArgument(1);
  std::int32_t chosen = 0;  // automatic
  if (!m_run.IsArgumentMissing(2)) {
    const CValue* type = m_run.GetArgument(2);
    if (type->GetKind() == ValueKind::Integer || type->GetKind() == ValueKind::Real) {
      const std::int32_t t = type->GetInt();
      // The signed constants are negative but keep their order, so the range test works:
      // kTypeBinary is -1412628479 and kTypeStringArray -1412628475. A number outside the range,
      // kTypeUnsupported included, is ignored and the choice stays automatic.
      if (t >= kTypeBinary && t <= kTypeStringArray) chosen = t;
    }
  }
  // For kinds that fit a single registry type. An integer with kTypeString chosen raises
  // TYPE_MISMATCH, while an automatic choice passes.
  auto allow = [&](std::int32_t type) {
    if (chosen != 0 && chosen != type) m_run.RaiseError(ScriptError::TYPE_MISMATCH);
  };
  win::DWORD type = 0;
  std::string data;
  switch (value->GetKind()) {
    case ValueKind::Integer:
    case ValueKind::Real: {
      allow(kTypeLong);
      // A Real goes through GetInt too, so what is stored is a 32-bit integer in either case.
      const std::int32_t number = value->GetInt();
      data.assign(reinterpret_cast<const char*>(&number), 4);
      type = win::REG_DWORD;
      break;
    }
    case ValueKind::String: {
      if (chosen != 0 && chosen != kTypeString && chosen != kTypeStringExpand) {
        m_run.RaiseError(ScriptError::TYPE_MISMATCH);
      }
      const char* text = value->GetStringOrEmpty();
      // The terminating zero belongs to the stored data, so "abc" takes 4 bytes.
      data.assign(text, std::strlen(text) + 1);
      if (chosen == kTypeString) {
        type = win::REG_SZ;
      } else if (chosen == kTypeStringExpand) {
        type = win::REG_EXPAND_SZ;
      } else {
        // With an automatic choice an existing string value keeps its type: writing over a
        // REG_EXPAND_SZ value leaves it expandable. A new value, or one of a type that isn't a
        // string, becomes REG_SZ.
        win::DWORD existing = 0;
        const bool found = win::RegQueryValueEx(m_key, name.c_str(), nullptr, &existing, nullptr, nullptr) == 0;
        type = found && (existing == win::REG_SZ || existing == win::REG_EXPAND_SZ) ? existing : win::REG_SZ;
      }
      break;
    }
    case ValueKind::Object: {
      if (!value->IsObjectOfClass(kClassBinary)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      allow(kTypeBinary);
      const auto* binary = static_cast<const CIBinary*>(value->GetObject());
      // An empty binary is stored as a value of zero length, and its data pointer isn't touched.
      if (binary->GetSize() > 0) data.assign(reinterpret_cast<const char*>(binary->GetData()), binary->GetSize());
      type = win::REG_BINARY;
      break;
    }
    case ValueKind::Array: {
      const CScriptArray* array = value->GetArray();
      // A null array, or one without dimensions, counts as an empty list; more than one dimension
      // is refused.
      const std::int32_t dimensions = array != nullptr ? array->GetDimensionCount() : 0;
      if (dimensions > 1) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::int32_t count = dimensions == 1 ? array->GetSize(0) : 0;
      for (std::int32_t i = 0; i < count; ++i) {
        const CValue* element = array->FindValueAt(i);  // an integer is never a text
        if (element == nullptr || element->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
        const char* text = element->GetStringOrEmpty();
        data.append(text, std::strlen(text) + 1);
      }
      // Each text already carries its own zero, and this one closes the list: "a" and "bc" become
      // a, 0, b, c, 0, 0, which is 6 bytes.
      data += '\0';
      allow(kTypeStringArray);
      type = win::REG_MULTI_SZ;
      break;
    }
    default:
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  return win::RegSetValueEx(m_key, name.c_str(), 0, type, reinterpret_cast<const win::BYTE*>(data.data()),
                            static_cast<win::DWORD>(data.size())) == 0
             ? 1
             : 0;
}

// Asks twice, first for the size and then for the bytes. If the value grows in between, the second
// query fails and the call ends without a result.
void CIRegistry::GetValue() {
  RequireKey();
  const std::string name = NameArgument(0);
  win::DWORD type = 0;
  win::DWORD size = 0;
  if (win::RegQueryValueEx(m_key, name.c_str(), nullptr, &type, nullptr, &size) != 0) return;  // no result
  // The spare byte keeps the buffer non-empty for a value of zero length; the resize below cuts
  // the string to what was really read.
  std::string data(size + 1, '\0');
  win::DWORD read = size;
  if (size > 0 &&
      win::RegQueryValueEx(m_key, name.c_str(), nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()), &read) != 0) {
    return;
  }
  data.resize(read);
  CValue* result = m_run.ResultCell();
  switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
      result->SetString(data.c_str());  // up to the first zero; no expansion
      return;
    case win::REG_BINARY: {
      CIBinary* binary = CIBinary::Make(m_run);
      if (binary == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
      if (!binary->Assign(data)) {
        // The binary isn't in the result cell yet, so it has to be destroyed here before the error
        // leaves the function.
        binary->Destroy();
        m_run.RaiseError(ScriptError::NO_MEMORY);
      }
      result->SetObject(binary);
      return;
    }
    case win::REG_DWORD: {
      std::uint32_t number = 0;
      // Copies at most 4 bytes into a zeroed number, so a shorter value neither reads past the
      // data nor leaves stray bits.
      std::memcpy(&number, data.data(), std::min<std::size_t>(data.size(), 4));
      result->SetInt(static_cast<std::int32_t>(number));
      return;
    }
    case win::REG_MULTI_SZ: {
      result->MakeArray();
      std::int32_t index = 0;
      // Walks from zero to zero. For a, 0, b, c, 0, 0 it takes "a" at 0 and "bc" at 2, then finds
      // an empty text at 5 and stops.
      for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find('\0', at);
        const std::string text = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (text.empty()) break;
        result->SetArrayString(index++, text.c_str());
        // The last text had no terminator; it has been taken, and nothing can follow it.
        if (end == std::string::npos) break;
        at = end + 1;
      }
      return;
    }
    default:
      m_run.RaiseError(ScriptError::UNSUPPORTED_VALUE_TYPE);
  }
}

void CIRegistry::ListNames(bool subkeys) {
  RequireKey();
  win::DWORD subkey_count = 0;
  win::DWORD value_count = 0;
  win::DWORD longest_value_name = 0;
  CValue* result = m_run.ResultCell();
  // Made before the query, so a key that can't be queried gives an empty array instead of no
  // result.
  result->MakeArray();
  if (win::RegQueryInfoKey(m_key, nullptr, nullptr, nullptr, &subkey_count, nullptr, nullptr, &value_count,
                           &longest_value_name, nullptr, nullptr, nullptr) != 0) {
    return;
  }
  if (subkeys) {
    for (win::DWORD i = 0; i < subkey_count; ++i) {
      char name[kLongestSubkeyName + 1];
      // The array index is the registry index, so a name that can't be read leaves a gap and
      // doesn't shift the later ones.
      if (win::RegEnumKey(m_key, i, name, sizeof name) == 0) result->SetArrayString(static_cast<std::int32_t>(i), name);
    }
    return;
  }
  std::string name(longest_value_name + 1, '\0');
  for (win::DWORD i = 0; i < value_count; ++i) {
    // Has to be set again on each pass, because RegEnumValue overwrites it with the length of the
    // name it found. Left alone, a short name would make the next longer one fail.
    win::DWORD length = longest_value_name + 1;
    if (win::RegEnumValue(m_key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == 0) {
      result->SetArrayString(static_cast<std::int32_t>(i), name.c_str());
    }
  }
}

void CIRegistry::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<RegistryMember>(member_id);
  switch (member) {
    case RegistryMember::CreateKey: {
      win::HKEY root = RootArgument(0);
      const std::string sub_key = SubKeyArgument(1);
      CheckAccessArgument(2);
      win::HKEY key = nullptr;
      char no_class[] = "";
      if (win::RegCreateKeyEx(root, sub_key.c_str(), 0, no_class, 0, win::KEY_READ | win::KEY_WRITE, nullptr, &key,
                              nullptr) != 0) {
        result->SetInt(0);
        return;
      }
      // The old key is closed only after the new one is open, so a failed CreateKey leaves the
      // current key as it was.
      CloseCurrentKey();
      m_key = key;
      result->SetInt(1);
      return;
    }
    case RegistryMember::DeleteKey: {
      win::HKEY root = RootArgument(0);
      const std::string sub_key = SubKeyArgument(1);
      win::HKEY key = nullptr;
      if (win::RegOpenKeyEx(root, sub_key.c_str(), 0, win::KEY_READ | win::KEY_CREATE_SUB_KEY | win::KEY_SET_VALUE,
                            &key) != 0) {
        result->SetInt(0);
        return;
      }
      // The key must be empty of subkeys before RegDeleteKey accepts it, so the tree below goes
      // first, then the handle is closed, and then the key itself is deleted through its root.
      DeleteSubtree(key);
      CloseKey(key);
      win::RegDeleteKey(root, sub_key.c_str());
      result->SetInt(1);
      return;
    }
    case RegistryMember::OpenKey: {
      win::HKEY root = RootArgument(0);
      const std::string sub_key = SubKeyArgument(1);
      CheckAccessArgument(2);
      win::HKEY key = nullptr;
      if (win::RegOpenKeyEx(root, sub_key.c_str(), 0, win::KEY_READ | win::KEY_WRITE, &key) != 0) {
        result->SetInt(0);
        return;
      }
      // Must come before the three assignments below, since it clears the same fields.
      CloseCurrentKey();
      m_key = key;
      m_root = root;
      m_keyName = sub_key;
      result->SetInt(1);
      return;
    }
    case RegistryMember::CloseKey:
      CloseCurrentKey();
      return;
    case RegistryMember::GetCurrentKeyRoot: {
      RequireKey();
      // Stays the answer when no root is recorded. Otherwise the table index goes back onto the
      // tag: HKEY_LOCAL_MACHINE at index 3 gives 0xABCD1003.
      std::int32_t answer = kRootUnknown;
      for (std::size_t i = 0; i < std::size(kRoots); ++i) {
        if (m_root != nullptr && kRoots[i] == m_root) answer = static_cast<std::int32_t>(kRootTag + i);
      }
      result->SetInt(answer);
      return;
    }
    case RegistryMember::GetSubKeyList:
      ListNames(true);
      return;
    case RegistryMember::GetValueList:
      ListNames(false);
      return;
    case RegistryMember::GetCurrentKeyName:
      RequireKey();
      result->SetString(m_keyName.c_str());
      return;
    case RegistryMember::SetValue:
      result->SetInt(SetValue());
      return;
    case RegistryMember::GetValue:
      GetValue();
      return;
    case RegistryMember::DeleteValue: {
      RequireKey();
      // Here the name is required and must be a string; an omitted one doesn't fall back to the
      // default value as it does in NameArgument.
      if (m_run.IsArgumentMissing(0) || m_run.GetArgument(0)->GetKind() != ValueKind::String) {
        m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      }
      win::RegDeleteValue(m_key, m_run.GetStringArgument(0));
      return;
    }
    case RegistryMember::GetValueType: {
      RequireKey();
      const std::string name = NameArgument(0);
      win::DWORD type = 0;
      const bool found = win::RegQueryValueEx(m_key, name.c_str(), nullptr, &type, nullptr, nullptr) == 0;
      // A value that doesn't exist gives the same answer as one of an unsupported type, so a
      // script can't tell the two apart by this call.
      result->SetInt(found ? ValueTypeConstant(type) : kTypeUnsupported);
      return;
    }
    default:
      return;
  }
}

void RegisterRegistryClass() {
  ScriptClassEntry entry;
  entry.create = &MakeRegistry;
  entry.firstStaticId = kRegistryFirstStaticId;
  entry.statics = kStatics;
  // Taken from the table itself, so the count follows when an entry is added.
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassRegistry, entry);
}
