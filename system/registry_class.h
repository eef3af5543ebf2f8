// CIRegistry: the script class Registry, which opens or creates one registry key at a time and
// reads, writes, lists and deletes its values and subkeys. DWORD values are script integers,
// SZ and EXPAND_SZ values texts, BINARY values Binary objects and MULTI_SZ values arrays of
// texts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"
#include "platform/system/registry.h"

class CInterpretor;

class CIRegistry final : public CIBaseClassImpl {
 public:
  CIRegistry(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  bool IsAlive() override { return GetReferenceCount() > 0; }

 private:
  void CloseCurrentKey();
  void RequireKey();
  win::HKEY RootArgument(std::int32_t index);
  std::string SubKeyArgument(std::int32_t index);
  void CheckAccessArgument(std::int32_t index);
  // The value name argument: the empty text when missing, error 14 for another kind.
  std::string NameArgument(std::int32_t index);
  std::int32_t SetValue();
  void GetValue();
  void ListNames(bool subkeys);

  CInterpretor& m_run;
  win::HKEY m_key = nullptr;
  win::HKEY m_root = nullptr;
  std::string m_keyName;
};

void RegisterRegistryClass();
