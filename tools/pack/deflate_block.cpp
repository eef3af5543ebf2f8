#include "tools/pack/deflate_block.h"

#include <zlib.h>

#include <stdexcept>

std::vector<std::uint8_t> DeflateBlock(const std::vector<std::uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> packed(size);
  // compress2 accepts a null source only for an empty block; give it a valid address anyway.
  static const Bytef kNothing = 0;
  const Bytef* source = plain.empty() ? &kNothing : plain.data();
  if (compress2(packed.data(), &size, source, static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib cannot compress a block");
  }
  packed.resize(size);
  return packed;
}
