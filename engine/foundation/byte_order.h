// Conversions of values between the three byte orders that stored data uses:
//   1 big-endian; 2 little-endian, the machine's own order; 3 halves swapped (a 32-bit value as
//   two 16-bit halves, the high half first, each half with its low byte first; an 8-byte value as
//   four 16-bit units from the most significant, each with its low byte first).
//
// Each conversion answers false for an order outside 1 to 3 and leaves *out alone, so that a
// converted 0 is never mistaken for a refused order.
#pragma once

#include <cstdint>

inline constexpr int BYTE_ORDER_BIG_ENDIAN = 1;
inline constexpr int BYTE_ORDER_LITTLE_ENDIAN = 2;
inline constexpr int BYTE_ORDER_HALVES_SWAPPED = 3;

bool IsValidByteOrder(int order);

// Only 1 and 2 swap the two bytes; 3 keeps a 16-bit value as it is.
bool TryConvertByteOrder16(std::uint16_t value, int from, int to, std::uint16_t* out);
bool TryConvertByteOrder32(std::uint32_t value, int from, int to, std::uint32_t* out);
bool TryConvertByteOrderFloat(float value, int from, int to, float* out);
bool TryConvertByteOrderDouble(double value, int from, int to, double* out);
