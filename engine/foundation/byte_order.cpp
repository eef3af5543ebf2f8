/*
 * Converts integers and floating-point values between three byte orders with shifts and masks. The
 * public functions check both orders first and then call a Convert function, which picks one
 * rearrangement for the pair. Each rearrangement undoes itself, so the same one serves both
 * directions and IsPair can ignore which order is the source. Floating-point values pass through
 * as bit patterns.
 */
#include "engine/foundation/byte_order.h"

#include <bit>

namespace {

// The orders of a pair, either way round.
bool IsPair(int from, int to, int a, int b) { return (from == a && to == b) || (from == b && to == a); }

// 0x11223344 becomes 0x44332211.
std::uint32_t ReverseBytes32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// 0x11223344 becomes 0x33441122.
std::uint32_t SwapHalves32(std::uint32_t v) { return (v >> 16) | (v << 16); }

// 0x11223344 becomes 0x22114433.
std::uint32_t SwapBytesInHalves32(std::uint32_t v) { return ((v >> 8) & 0x00FF00FFu) | ((v << 8) & 0xFF00FF00u); }

// The reversed low half becomes the new high half: 0x1122334455667788 gives 0x8877665544332211.
std::uint64_t ReverseBytes64(std::uint64_t v) {
  return (static_cast<std::uint64_t>(ReverseBytes32(static_cast<std::uint32_t>(v))) << 32) |
         ReverseBytes32(static_cast<std::uint32_t>(v >> 32));
}

// Swapping the 32-bit halves and then the units inside each reverses all four: 0x1111222233334444
// becomes 0x3333444411112222, then 0x4444333322221111.
std::uint64_t ReverseUnits64(std::uint64_t v) {
  v = (v >> 32) | (v << 32);
  return ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v << 16) & 0xFFFF0000FFFF0000ull);
}

std::uint64_t SwapBytesInUnits64(std::uint64_t v) {
  return ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v << 8) & 0xFF00FF00FF00FF00ull);
}

// The conversions between two valid orders.
std::uint16_t Convert16(std::uint16_t value, int from, int to) {
  if (IsPair(from, to, BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_LITTLE_ENDIAN)) {
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
  }
  return value;
}

std::uint32_t Convert32(std::uint32_t value, int from, int to) {
  if (from == to) return value;
  if (IsPair(from, to, BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_LITTLE_ENDIAN)) return ReverseBytes32(value);
  if (IsPair(from, to, BYTE_ORDER_LITTLE_ENDIAN, BYTE_ORDER_HALVES_SWAPPED)) return SwapHalves32(value);
  // The number 0x11223344 stored big-endian loads here as 0x44332211; swapping within the halves
  // gives 0x33441122, which is how its halves-swapped form loads.
  if (IsPair(from, to, BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_HALVES_SWAPPED)) return SwapBytesInHalves32(value);
  return value;  // not reached: both orders are valid
}

// bit_cast keeps the bits as they are; a numeric cast to an integer would round the value and lose
// them.
float ConvertFloat(float value, int from, int to) {
  return std::bit_cast<float>(Convert32(std::bit_cast<std::uint32_t>(value), from, to));
}

double ConvertDouble(double value, int from, int to) {
  if (from == to) return value;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (IsPair(from, to, BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_LITTLE_ENDIAN)) return std::bit_cast<double>(ReverseBytes64(bits));
  if (IsPair(from, to, BYTE_ORDER_LITTLE_ENDIAN, BYTE_ORDER_HALVES_SWAPPED)) {
    return std::bit_cast<double>(ReverseUnits64(bits));
  }
  if (IsPair(from, to, BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_HALVES_SWAPPED)) {
    return std::bit_cast<double>(SwapBytesInUnits64(bits));
  }
  return value;  // not reached: both orders are valid
}

}  // namespace

// The range test relies on the three orders being consecutive numbers.
bool IsValidByteOrder(int order) { return order >= BYTE_ORDER_BIG_ENDIAN && order <= BYTE_ORDER_HALVES_SWAPPED; }

bool TryConvertByteOrder16(std::uint16_t value, int from, int to, std::uint16_t* out) {
  if (!IsValidByteOrder(from) || !IsValidByteOrder(to)) return false;
  *out = Convert16(value, from, to);
  return true;
}

bool TryConvertByteOrder32(std::uint32_t value, int from, int to, std::uint32_t* out) {
  if (!IsValidByteOrder(from) || !IsValidByteOrder(to)) return false;
  *out = Convert32(value, from, to);
  return true;
}

bool TryConvertByteOrderFloat(float value, int from, int to, float* out) {
  if (!IsValidByteOrder(from) || !IsValidByteOrder(to)) return false;
  *out = ConvertFloat(value, from, to);
  return true;
}

bool TryConvertByteOrderDouble(double value, int from, int to, double* out) {
  if (!IsValidByteOrder(from) || !IsValidByteOrder(to)) return false;
  *out = ConvertDouble(value, from, to);
  return true;
}
