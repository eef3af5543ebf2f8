// What the Program class's value members compute, as plain functions: colour arithmetic, the
// character and number texts, and the array fill and shape queries. Functions that can fail
// answer the error code (0 for success) and put their result into an out parameter.
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"
#include "engine/foundation/script_errors.h"

class CValue;

// Red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
std::int32_t ProgramGetRGB(std::int32_t red, std::int32_t green, std::int32_t blue);
std::int32_t ProgramGetRed(std::int32_t colour);
std::int32_t ProgramGetGreen(std::int32_t colour);
std::int32_t ProgramGetBlue(std::int32_t colour);

// The one-character text of code 1 to 255, "" for 0; codes outside 0 to 255 are refused.
std::int32_t ProgramGetChar(std::int32_t code, CRefString& result);
// An integer as decimal text, any other value read as a real and written with "%g".
CRefString ProgramGetString(const CValue& value);
// The code of the first character (0 to 255); 0 for an empty text and for the missing-argument
// marker (recognised by its address).
std::int32_t ProgramGetAscii(const char* text);

// Stores a copy of value into every element of the array that target holds: first at the last
// index of every dimension, then at every index, the first index varying fastest. An array that
// has no shape yet is left alone. Refused when target holds no array.
std::int32_t ProgramFillArray(const CValue& target, const CValue& value);
// The array's number of dimensions; refused (46) when the value holds no array.
std::int32_t ProgramGetArrayDimensionCount(const CValue& target, std::int32_t& count);
// The size of a dimension from 0. A missing dimension is dimension 0 of a one-dimensional array
// and refused (21) for others; a dimension outside the array is refused (45).
std::int32_t ProgramGetArrayDimensionSize(const CValue& target, bool dimension_missing, std::int32_t dimension,
                                          std::int32_t& size);
