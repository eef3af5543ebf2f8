// Math: every member may be written bare and then means the Math singleton's member.
// The ids: math_members.h.
#include "engine/members/member_tables.h"
#include "engine/members/math_members.h"

#define M(name) {static_cast<std::int32_t>(MathMember::name), #name, kOwnerMath, 0}

const MemberRecord kMathMembers[] = {
    {kClassMath, "Math", kOwnerNone, 0},
    M(Abs),
    M(Asin),
    M(Atan),
    M(Ceil),
    M(Cos),
    M(Exp),
    M(Floor),
    M(Log),
    M(Max),
    M(Min),
    M(Pow),
    M(Random),
    M(Round),
    M(Sin),
    M(Sqrt),
    M(Tan),
    M(Pi),
    M(Acos),
    M(IsFloatFinite),
    M(IsNotAFloatNumber),
    M(SetRandom),
    M(GetRadian),
    M(GetDegree),
    M(Atan2),
    {0, nullptr, 0, 0},
};
