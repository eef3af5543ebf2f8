// The tight loops of the common rows: 32-bit copies that clear the fourth byte, fills and the
// nearest-neighbour gather of 32-bit pixels. Internal to platform/gdi.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gdi {

// n pixels of four bytes; the fourth byte of each becomes 0. The rows may not overlap. Streaming
// stores bypass the cache (for copies much larger than it); StreamingDone orders them before the
// pixels are read again.
void CopyRowX888(std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool streaming = false);
void StreamingDone();
// Copies larger than this many bytes stream.
inline constexpr std::size_t kStreamingBytes = std::size_t{4} << 20;
// n pixels of four bytes, all v (whose fourth byte the caller has cleared).
void FillRow32(std::uint8_t* d, std::uint32_t v, std::size_t n);
// n pixels of two bytes, all v.
void FillRow16(std::uint8_t* d, std::uint16_t v, std::size_t n);
// d[j] = s[columns[j]] with a zero fourth byte, n pixels of four bytes.
void GatherRowX888(std::uint8_t* d, const std::uint8_t* s, const std::int32_t* columns, std::size_t n);

}  // namespace platform::gdi
