// The member ids of Bank, shared by its member table (bank_members.cpp) and the class
// (player/bank_class.cpp). An enumerator is spelt as scripts write the member. The members are
// called on a Bank object; the bank-type constants are static members (Bank.BANKTYPE_IMAGE), in
// id order from kBankFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class BankMember : std::int32_t {
  GetElemCount = 1,
  GetType = 2,
  GetElemName = 3,
  GetElemIndex = 4,
  BANKTYPE_IMAGE = 6,
  BANKTYPE_ANIMATION = 7,
  BANKTYPE_SOUND = 8,
  BANKTYPE_MUSIC = 9,
  BANKTYPE_STRING = 10,
  BANKTYPE_3D = 11,
  BANKTYPE_BINARY = 12,
};

inline constexpr std::int32_t kBankFirstStaticId = 5;
