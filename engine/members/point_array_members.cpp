// PointArray: members 1 to 6 on a PointArray object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/point_array_members.h"

#define M(name) {static_cast<std::int32_t>(PointArrayMember::name), #name, kOwnerNone, 0}

const MemberRecord kPointArrayMembers[] = {
    {kClassPointArray, "PointArray", kOwnerNone, 0},
    M(AddPoint), M(InsertPoint), M(DeletePoint), M(GetNPoints), M(GetCoord), M(SetPoint),
    {0, nullptr, 0, 0},
};
