// Bank: the members are called on a Bank object; the bank-type constants are static members,
// written through the class (Bank.BANKTYPE_IMAGE). The ids: bank_members.h.
#include "engine/members/member_tables.h"
#include "engine/members/bank_members.h"

#define M(name) {static_cast<std::int32_t>(BankMember::name), #name, kOwnerNone, 0}

const MemberRecord kBankMembers[] = {
    {kClassBank, "Bank", kOwnerNone, 0},
    M(GetElemCount),
    M(GetType),
    M(GetElemName),
    M(GetElemIndex),
    M(BANKTYPE_IMAGE),
    M(BANKTYPE_ANIMATION),
    M(BANKTYPE_SOUND),
    M(BANKTYPE_MUSIC),
    M(BANKTYPE_STRING),
    M(BANKTYPE_3D),
    M(BANKTYPE_BINARY),
    {0, nullptr, 0, 0},
};
