// Math: every member may be written bare and then means the Math singleton's member.
// The class has no static members (first static id 25).
#include "engine/members/member_tables.h"

#define M(id, name) {id, name, kOwnerMath, 0}

const MemberRecord kMathMembers[] = {
    {kClassMath, "Math", kOwnerNone, 0},
    M(1, "Abs"),
    M(2, "Asin"),
    M(3, "Atan"),
    M(4, "Ceil"),
    M(5, "Cos"),
    M(6, "Exp"),
    M(7, "Floor"),
    M(8, "Log"),
    M(9, "Max"),
    M(10, "Min"),
    M(11, "Pow"),
    M(12, "Random"),
    M(13, "Round"),
    M(14, "Sin"),
    M(15, "Sqrt"),
    M(16, "Tan"),
    M(17, "Pi"),
    M(18, "Acos"),
    M(19, "IsFloatFinite"),
    M(20, "IsNotAFloatNumber"),
    M(21, "SetRandom"),
    M(22, "GetRadian"),
    M(23, "GetDegree"),
    M(24, "Atan2"),
    {0, nullptr, 0, 0},
};
