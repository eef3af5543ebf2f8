/*
 * Implements the script object that finds one resource bank when it is constructed and then
 * answers questions about it. RegisterBankClass hands over the factory and the table of static
 * constants. Construct resolves the path argument through the interpreter's container and keeps a
 * plain pointer to the bank; CallMember reads that pointer and writes its answer into the
 * interpreter's result cell.
 */
#include "player/bank_class.h"

#include <new>

#include <iterator>

#include "engine/interpreter/class_factory.h"
#include "engine/compiler/class_ids.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/bank_members.h"
#include "engine/services/app_container.h"

namespace {

CIBaseClassImpl* MakeBank(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIBank(interpreter, descriptor);
}

// One instantiation for each type, so that the table below can hold plain function pointers that
// take only the interpreter.
template <std::int32_t Type>
void BankTypeConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(BANKTYPE_TAG | Type);
}

// Entry k answers id kBankFirstStaticId + 1 + k.
const StaticMemberFunction kStatics[] = {
    &BankTypeConstant<BANK_TYPE_IMAGE>,  &BankTypeConstant<BANK_TYPE_ANIMATION>, &BankTypeConstant<BANK_TYPE_SOUND>,
    &BankTypeConstant<BANK_TYPE_MUSIC>,  &BankTypeConstant<BANK_TYPE_STRING>,    &BankTypeConstant<BANK_TYPE_3D>,
    &BankTypeConstant<BANK_TYPE_BINARY>,
};
// The two checks tie the ends of kStatics to the enumeration; the order between them is not
// checked, so a new type must take the same place in both.
static_assert(static_cast<std::int32_t>(BankMember::BANKTYPE_IMAGE) == kBankFirstStaticId + 1);
static_assert(static_cast<std::int32_t>(BankMember::BANKTYPE_BINARY) == kBankFirstStaticId + std::ssize(kStatics));

}  // namespace

CIBank::CIBank(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIBank::Construct() {
  // Must come before the lookup: a path without a colon is resolved against the container's
  // current module.
  m_run.SelectScriptModule();
  if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const char* path = m_run.GetStringArgument(0);
  CAppContainer* container = m_run.GetContainer();
  CBank* bank = container != nullptr ? container->FindBankByPath(path) : nullptr;
  // The bank is stored only past this test, which counts on RaiseError not returning.
  if (bank == nullptr || bank->GetType() == BANK_TYPE_SCRIPT) m_run.RaiseError(ScriptError::NO_BANK);
  m_bank = bank;
  Create();
}

void CIBank::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  // Without a bank the answer is 0 for all ids, the type constants included.
  if (m_bank == nullptr) {
    result->SetInt(0);
    return;
  }
  switch (static_cast<BankMember>(member_id)) {
    case BankMember::GetElemCount:
      result->SetInt(m_bank->GetElementCount());
      return;
    case BankMember::GetType:
      result->SetInt(BANKTYPE_TAG | m_bank->GetType());
      return;
    case BankMember::GetElemName: {
      if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const CElement* element = m_bank->GetElement(m_run.GetIntArgument(0));
      // An index for which the bank has no element gives an empty string, not a script error.
      result->SetString(element != nullptr ? element->GetName() : "");
      return;
    }
    case BankMember::GetElemIndex:
      if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      result->SetInt(m_bank->FindElement(m_run.GetStringArgument(0)));
      return;
    default:
      // The table has 7 entries: kBankFirstStaticId + 1 calls entry 0, + 7 calls entry 6, and + 8
      // fails the test because 7 < 7 is false. Ids outside the range leave the result cell as it
      // was.
      if (member_id > kBankFirstStaticId && member_id - kBankFirstStaticId - 1 < static_cast<std::int32_t>(std::size(kStatics))) {
        kStatics[member_id - kBankFirstStaticId - 1](m_run);
        return;
      }
      return;
  }
}

void RegisterBankClass() {
  ScriptClassEntry entry;
  entry.create = &MakeBank;
  entry.firstStaticId = kBankFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassBank, entry);
}
