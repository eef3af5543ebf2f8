// The code words of the Layer III Huffman tables as the standard lists them.
#pragma once

#include <cstdint>

namespace mpeg {

struct HuffmanCodeTable {
  const std::uint32_t* words;  // size x size words (length << 24 | code), x-major; null: no table
  int size;                    // values 0..size-1 for x and y
  int linbits;                 // escape bits after the value size - 1 (tables 16 to 31)
};

inline constexpr int kPairTableCount = 32;
extern const HuffmanCodeTable kPairCodeTables[kPairTableCount];
// Count-1 table A; table B codes the index v w x y in four bits, inverted.
extern const std::uint32_t kQuadCodesA[16];

}  // namespace mpeg
