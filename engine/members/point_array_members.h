// The member ids of PointArray, shared by its member table (point_array_members.cpp) and the class
// (graphics/point_array_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class PointArrayMember : std::int32_t {
  AddPoint = 1, InsertPoint, DeletePoint, GetNPoints, GetCoord, SetPoint,
};
