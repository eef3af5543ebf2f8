// CIBank: the built-in script class Bank, through which a script inspects one resource bank of
// the application: its element count, its type, and the names and indexes of its elements.
// New Bank(path) names the bank by its name in the running script's module or by its full path
// "module://bank"; banks of script sources cannot be opened. The object owns nothing of the bank.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"

class CBank;
class CInterpretor;

// The bank types as the script sees them (the type joined with the enumeration tag).
inline constexpr std::int32_t BANKTYPE_TAG = static_cast<std::int32_t>(0x89AF0000u);

class CIBank final : public CIBaseClassImpl {
 public:
  CIBank(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override { DestroyPlainObject(); }
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  bool IsAlive() override { return GetReferenceCount() > 0; }

  CBank* GetBank() const { return m_bank; }

 private:
  CInterpretor& m_run;
  CBank* m_bank = nullptr;
};

// Makes Bank a class of every run.
void RegisterBankClass();
