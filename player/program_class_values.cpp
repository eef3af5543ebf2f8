/*
 * Computes the answers of Program members that need no interpreter: colours, characters, number
 * texts and arrays. The functions keep no state between calls. Those that can fail return an error
 * code, which CIProgram raises as a script error, and they write an out parameter only on success.
 */
#include "player/program_class_values.h"

#include "engine/foundation/real_format.h"
#include "engine/values/script_array.h"
#include "engine/values/value.h"

std::int32_t ProgramGetRGB(std::int32_t red, std::int32_t green, std::int32_t blue) {
  // Each part keeps its low 8 bits, so 256 counts as 0 and -1 as 255. Red 255, green 128 and blue
  // 0 give 0xFF8000, which is 16744448.
  return static_cast<std::int32_t>(((static_cast<std::uint32_t>(red) & 0xFFu) << 16) |
                                   ((static_cast<std::uint32_t>(green) & 0xFFu) << 8) |
                                   (static_cast<std::uint32_t>(blue) & 0xFFu));
}

// The mask also removes the sign bits that shifting a negative colour brings down, so -1 gives
// 255.
std::int32_t ProgramGetRed(std::int32_t colour) { return (colour >> 16) & 0xFF; }
std::int32_t ProgramGetGreen(std::int32_t colour) { return (colour >> 8) & 0xFF; }
std::int32_t ProgramGetBlue(std::int32_t colour) { return colour & 0xFF; }

std::int32_t ProgramGetChar(std::int32_t code, CRefString& result) {
  if (code < 0 || code > 255) return ScriptError::BAD_ARGUMENT;
  if (code == 0) {
    result = CRefString();
  } else {
    const char c = static_cast<char>(code);
    result = CRefString(&c, 1);
  }
  return 0;
}

CRefString ProgramGetString(const CValue& value) {
  CRefString result;
  if (value.GetKind() == ValueKind::Integer) {
    result.Format("%d", value.GetInt());
  } else {
    char buffer[64];
    FormatRealG(value.GetFloat(), buffer, sizeof buffer);
    result = buffer;
  }
  return result;
}

std::int32_t ProgramGetAscii(const char* text) {
  if (text == nullptr || text == DEFAULT_STRING_TEXT) return 0;
  // Without the unsigned step, a character above 127 would come out negative where char is signed.
  return static_cast<unsigned char>(text[0]);
}

std::int32_t ProgramFillArray(const CValue& target, const CValue& value) {
  CScriptArray* array = target.GetArray();
  if (array == nullptr) return ScriptError::BAD_ARGUMENT;
  const std::int32_t count = array->GetDimensionCount();
  if (count < 1) return 0;
  std::int32_t sizes[MAX_ARRAY_DIMENSIONS];
  std::int32_t indices[MAX_ARRAY_DIMENSIONS];
  for (std::int32_t d = 0; d < count; ++d) {
    sizes[d] = array->GetSize(d);
    // One dimension without elements leaves nothing to fill, and the function returns before
    // anything is stored.
    if (sizes[d] < 1) return 0;
    indices[d] = sizes[d] - 1;
  }
  array->SetElement(indices, count, &value);
  for (std::int32_t d = 0; d < count; ++d) indices[d] = 0;
  for (;;) {
    array->SetElement(indices, count, &value);
    std::int32_t d = 0;
    // Counts like an odometer whose first wheel turns fastest. For sizes 2 and 3 the order is
    // (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); then both wheels wrap, d reaches 2 and the loop
    // ends.
    while (d < count && ++indices[d] == sizes[d]) {
      indices[d] = 0;
      ++d;
    }
    if (d == count) break;
  }
  return 0;
}

std::int32_t ProgramGetArrayDimensionCount(const CValue& target, std::int32_t& count) {
  const CScriptArray* array = target.GetArray();
  if (array == nullptr) return ScriptError::NOT_AN_ARRAY;
  count = array->GetDimensionCount();
  return 0;
}

std::int32_t ProgramGetArrayDimensionSize(const CValue& target, bool dimension_missing, std::int32_t dimension,
                                          std::int32_t& size) {
  const CScriptArray* array = target.GetArray();
  if (array == nullptr) return ScriptError::NOT_AN_ARRAY;
  const std::int32_t count = array->GetDimensionCount();
  if (dimension_missing) {
    if (count != 1) return ScriptError::WRONG_ARGUMENT_COUNT;
    dimension = 0;
  }
  if (dimension < 0 || dimension >= count) return ScriptError::INDEX_OUT_OF_RANGE;
  size = array->GetSize(dimension);
  return 0;
}
