#include "player/bank_class.h"

#include <new>

#include <iterator>

#include "engine/interpreter/class_factory.h"
#include "engine/compiler/class_ids.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"

namespace {

enum BankMember : std::int32_t {
  kGetElemCount = 1,
  kGetType = 2,
  kGetElemName = 3,
  kGetElemIndex = 4,
};

constexpr std::int32_t kFirstStaticId = 5;
constexpr std::int32_t kErrorMissingArgument = 14;
constexpr std::int32_t kErrorNoBank = 134;

CIBaseClassImpl* MakeBank(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIBank(interpreter, descriptor);
}

template <std::int32_t Type>
void BankTypeConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(BANKTYPE_TAG | Type);
}

// Entry k answers id kFirstStaticId + 1 + k.
const StaticMemberFunction kStatics[] = {
    &BankTypeConstant<BANK_TYPE_IMAGE>,  &BankTypeConstant<BANK_TYPE_ANIMATION>, &BankTypeConstant<BANK_TYPE_SOUND>,
    &BankTypeConstant<BANK_TYPE_MUSIC>,  &BankTypeConstant<BANK_TYPE_STRING>,    &BankTypeConstant<BANK_TYPE_3D>,
    &BankTypeConstant<BANK_TYPE_BINARY>,
};

}  // namespace

CIBank::CIBank(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIBank::Construct() {
  m_run.SelectScriptModule();
  if (m_run.IsArgumentMissing(0)) m_run.RaiseError(kErrorMissingArgument);
  const char* path = m_run.GetStringArgument(0);
  CAppContainer* container = m_run.GetContainer();
  CBank* bank = container != nullptr ? container->FindBankByPath(path) : nullptr;
  if (bank == nullptr || bank->GetType() == BANK_TYPE_SCRIPT) m_run.RaiseError(kErrorNoBank);
  m_bank = bank;
  Create();
}

void CIBank::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  if (m_bank == nullptr) {
    result->SetInt(0);
    return;
  }
  switch (member_id) {
    case kGetElemCount:
      result->SetInt(m_bank->GetElementCount());
      return;
    case kGetType:
      result->SetInt(BANKTYPE_TAG | m_bank->GetType());
      return;
    case kGetElemName: {
      if (m_run.IsArgumentMissing(0)) m_run.RaiseError(kErrorMissingArgument);
      const CElement* element = m_bank->GetElement(m_run.GetIntArgument(0));
      result->SetString(element != nullptr ? element->GetName() : "");
      return;
    }
    case kGetElemIndex:
      if (m_run.IsArgumentMissing(0)) m_run.RaiseError(kErrorMissingArgument);
      result->SetInt(m_bank->FindElement(m_run.GetStringArgument(0)));
      return;
    default:
      if (member_id > kFirstStaticId && member_id - kFirstStaticId - 1 < static_cast<std::int32_t>(std::size(kStatics))) {
        kStatics[member_id - kFirstStaticId - 1](m_run);
        return;
      }
      return;
  }
}

void RegisterBankClass() {
  ScriptClassEntry entry;
  entry.create = &MakeBank;
  entry.firstStaticId = kFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassBank, entry);
}
