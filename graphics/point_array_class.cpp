/*
 * Keeps points as one flat block of floats, the coordinates of each point side by side, and edits
 * it for script calls. Construct settles the dimension before any point is stored, and nothing
 * changes it later. CallMember checks the indexes; Append then counts the arguments through
 * PointsIn, makes room through Grow and reads the coordinates. m_count is the points in use and
 * m_capacity the points there is room for, so the count must not pass the capacity.
 */
#include "graphics/point_array_class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/memory.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/point_array_members.h"

namespace {

CIBaseClassImpl* MakePointArray(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIPointArray(interpreter, descriptor);
}

// Blocks beyond this many floats are refused as out of memory (sizes are worked out in 64 bits).
constexpr std::int64_t kMaxFloats = std::int64_t{1} << 28;

}  // namespace

void RegisterPointArrayClass() {
  ScriptClassEntry entry;
  entry.create = &MakePointArray;
  RegisterScriptClass(kClassPointArray, entry);
}

CIPointArray::CIPointArray(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// The block is released here by hand, as m_block is a raw pointer; no member may be touched after
// the delete.
void CIPointArray::Destroy() {
  FreeMemory(&m_block);
  CIBaseClassImpl::Destroy();
  delete this;
}

std::int32_t CIPointArray::GetIntElement(std::int32_t point, std::int32_t coordinate) const {
  const float value = GetElement(point, coordinate);
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  // 2147483647.0f rounds to 2147483648, so >= catches the first float too large for 32 bits.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// Allocates exactly the points asked for, so adding points one at a time copies the block each
// time. Pointers into m_block must be taken after this call. With dimension 3 the limit of 2^28
// floats allows 89478485 points.
void CIPointArray::Grow(std::int64_t points) {
  if (points <= m_capacity) return;
  const std::int64_t floats = points * m_dimension;
  if (floats > kMaxFloats) m_run.RaiseError(ScriptError::NO_MEMORY);
  float* block = nullptr;
  if (!AllocMemory(static_cast<std::size_t>(floats) * sizeof(float), &block)) m_run.RaiseError(ScriptError::NO_MEMORY);
  // The old block is freed only after the copy, so a failed allocation leaves the array intact.
  // Room beyond m_count is uninitialised, and callers must fill it before counting it.
  if (m_block != nullptr && m_count > 0)
    std::memcpy(block, m_block, static_cast<std::size_t>(m_count) * static_cast<std::size_t>(m_dimension) * sizeof(float));
  FreeMemory(&m_block);
  m_block = block;
  m_capacity = points;
}

// The number of points in the arguments from firstArgument on; error 56 when the coordinates are
// not a whole number of points (or none where some are required).
std::int32_t CIPointArray::PointsIn(std::int32_t firstArgument, bool required) {
  const std::int32_t n = m_run.GetArgumentCount() - firstArgument;
  if (n <= 0) {
    if (required) m_run.RaiseError(ScriptError::COORDINATE_COUNT);
    return 0;
  }
  // With dimension 3, six coordinates are two points and four are an error.
  if (n % m_dimension != 0) m_run.RaiseError(ScriptError::COORDINATE_COUNT);
  return n / m_dimension;
}

// Writes the argument points from position at onward, over existing points and past the end if
// needed. at must not exceed m_count, or the points between would be counted without having been
// given.
void CIPointArray::Append(std::int64_t at, std::int32_t firstArgument) {
  const std::int32_t k = PointsIn(firstArgument, false);
  if (k == 0) return;
  Grow(at + k);
  // The new points are zeroed first, so that a failure part way never counts unread values.
  float* first = m_block + at * m_dimension;
  // Only points beyond the old count are zeroed: two points written at 2 into an array of 3
  // overwrite point 2, clear point 3 and make the count 4.
  if (at + k > m_count) {
    const std::int64_t from = std::max<std::int64_t>(at, m_count);
    std::memset(m_block + from * m_dimension, 0,
                static_cast<std::size_t>(at + k - from) * static_cast<std::size_t>(m_dimension) * sizeof(float));
  }
  if (at + k > m_count) m_count = static_cast<std::int32_t>(at + k);
  for (std::int32_t i = 0; i < k * m_dimension; ++i) {
    const std::int32_t argument = firstArgument + i;
    if (m_run.IsArgumentMissing(argument)) m_run.RaiseError(ScriptError::OBJECT_ARGUMENT_MISSING);
    first[i] = static_cast<float>(m_run.GetFloatArgument(argument));
  }
}

void CIPointArray::Construct() {
  const std::int32_t count = m_run.GetArgumentCount();
  if (count > 0 && !m_run.IsArgumentMissing(0)) {
    const std::int32_t dimension = m_run.GetIntArgument(0);
    // PointsIn divides by the dimension, so zero must not get through. An omitted argument keeps
    // the default of 3.
    if (dimension <= 0) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
    m_dimension = dimension;
  }
  Create();
  if (count > 1) Append(0, 1);
}

void CIPointArray::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const std::int32_t count = m_run.GetArgumentCount();
  switch (static_cast<PointArrayMember>(member_id)) {
    case PointArrayMember::AddPoint:
      Append(m_count, 0);
      return;
    case PointArrayMember::InsertPoint: {
      const std::int32_t index = m_run.GetIntArgument(0);
      // An index equal to m_count is allowed and inserts at the end.
      if (count < 1 || index < 0 || index > m_count) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      const std::int32_t k = PointsIn(1, true);
      Grow(std::int64_t{m_count} + k);
      const std::size_t pointBytes = static_cast<std::size_t>(m_dimension) * sizeof(float);
      // Source and target overlap, hence memmove. Inserting two points at 1 into three moves
      // points 1 and 2 to 3 and 4.
      std::memmove(m_block + (std::int64_t{index} + k) * m_dimension, m_block + std::int64_t{index} * m_dimension,
                   static_cast<std::size_t>(m_count - index) * pointBytes);
      // The gap is cleared and counted before Append reads any argument, so an error part way
      // leaves zeros instead of stale copies. Append then finds the points within the count and
      // only fills them.
      std::memset(m_block + std::int64_t{index} * m_dimension, 0, static_cast<std::size_t>(k) * pointBytes);
      m_count += k;
      Append(index, 1);
      return;
    }
    case PointArrayMember::DeletePoint: {
      if (count == 0) {
        FreeMemory(&m_block);
        // Must be reset along with the block, or Grow would believe there is still room.
        m_capacity = 0;
        m_count = 0;
        return;
      }
      const std::int32_t index = m_run.GetIntArgument(0);
      if (index < 0 || index >= m_count) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      // Closes the gap by moving the later points down; for the last point this moves nothing. The
      // capacity stays for reuse.
      std::memmove(m_block + std::int64_t{index} * m_dimension, m_block + (std::int64_t{index} + 1) * m_dimension,
                   static_cast<std::size_t>(m_count - index - 1) * static_cast<std::size_t>(m_dimension) * sizeof(float));
      --m_count;
      return;
    }
    case PointArrayMember::GetNPoints:
      result->SetInt(m_count);
      return;
    case PointArrayMember::GetCoord: {
      const std::int32_t point = m_run.GetIntArgument(0), coordinate = m_run.GetIntArgument(1);
      if (point < 0 || point >= m_count || coordinate < 0 || coordinate >= m_dimension)
        m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      result->SetFloat(GetElement(point, coordinate));
      return;
    }
    case PointArrayMember::SetPoint: {
      const std::int32_t index = m_run.GetIntArgument(0);
      if (count < 1 || index < 0 || index > m_count) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      // Called only for its check, since Append accepts an empty coordinate list silently.
      PointsIn(1, true);
      Append(index, 1);
      return;
    }
  }
  // Handled members return inside the switch, so only ids it does not know arrive here.
  CIBaseClassImpl::CallMember(member_id);
}
