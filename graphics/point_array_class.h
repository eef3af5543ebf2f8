// CIPointArray: the script class PointArray, a growable list of points with a fixed number of
// single-precision coordinates each (3 unless given). A DrawPolygon of a Surface takes one of
// dimension 2 as its vertices.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"

class CInterpretor;

class CIPointArray final : public CIBaseClassImpl {
 public:
  CIPointArray(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;

  std::int32_t GetDimension() const { return m_dimension; }
  std::int32_t GetCount() const { return m_count; }
  // The coordinate without a range check (callers check the count and dimension).
  float GetElement(std::int32_t point, std::int32_t coordinate) const {
    return m_block[static_cast<std::int64_t>(point) * m_dimension + coordinate];
  }
  // The coordinate truncated toward zero, saturating at the 32-bit limits (NaN reads 0).
  std::int32_t GetIntElement(std::int32_t point, std::int32_t coordinate) const;

 private:
  void Grow(std::int64_t points);
  void Append(std::int64_t at, std::int32_t firstArgument);
  std::int32_t PointsIn(std::int32_t firstArgument, bool required);

  CInterpretor& m_run;
  float* m_block = nullptr;
  std::int64_t m_capacity = 0;
  std::int32_t m_dimension = 3;
  std::int32_t m_count = 0;
};

void RegisterPointArrayClass();
