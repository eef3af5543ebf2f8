// Bank: the members 1 to 4 are called on a Bank object; the bank-type constants (ids 6 to 12,
// first static id 5, id 5 unused) are written through the class, Bank.BANKTYPE_IMAGE.
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kBankMembers[] = {
    {kClassBank, "Bank", kOwnerNone, 0},
    M(1, "GetElemCount"),
    M(2, "GetType"),
    M(3, "GetElemName"),
    M(4, "GetElemIndex"),
    M(6, "BANKTYPE_IMAGE"),
    M(7, "BANKTYPE_ANIMATION"),
    M(8, "BANKTYPE_SOUND"),
    M(9, "BANKTYPE_MUSIC"),
    M(10, "BANKTYPE_STRING"),
    M(11, "BANKTYPE_3D"),
    M(12, "BANKTYPE_BINARY"),
    {0, nullptr, 0, 0},
};
