// Reading bits most significant first from a byte block that is followed by at least 8 readable
// bytes; the position never passes the limit, so damaged lengths cannot read outside the block.
#pragma once

#include <cstdint>
#include <cstring>

namespace mpeg {

struct BitReader {
  const std::uint8_t* data = nullptr;
  std::uint64_t limit = 0;  // in bits
  std::uint64_t position = 0;

  std::uint32_t Peek32() const {
    std::uint64_t word;
    std::memcpy(&word, data + (position >> 3), 8);
    word = __builtin_bswap64(word);
    return static_cast<std::uint32_t>((word << (position & 7)) >> 32);
  }
  void Skip(std::uint32_t n) {
    position += n;
    if (position > limit) position = limit;
  }
  std::uint32_t Get(int n) {
    if (n <= 0) return 0;
    const std::uint32_t value = Peek32() >> (32 - n);
    Skip(static_cast<std::uint32_t>(n));
    return value;
  }
  std::uint32_t Bit() { return Get(1); }
  bool AtLimit() const { return position >= limit; }
};

}  // namespace mpeg
