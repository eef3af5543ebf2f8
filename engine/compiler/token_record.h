// Reading and writing token records in place. A record is little-endian:
//   u16 token, u8 length (whole record), u8 flags (bit 0: the last 4 bytes are a source
//   position), then the payload, then the optional u32 position (source index << 24 | offset).
// Records lie back to back in byte streams with no alignment beyond 4 bytes, so every field
// is read and written by copying bytes; the layout is the same on every machine.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/compiler/token_numbers.h"

namespace token_record {

inline constexpr std::uint8_t kFlagPosition = 0x01;

// Record sizes without the position.
inline constexpr std::int32_t kPlainSize = 4;
inline constexpr std::int32_t kOneOperandSize = 8;
inline constexpr std::int32_t kRealSize = 12;
inline constexpr std::int32_t kTwoOperandSize = 12;
inline constexpr std::int32_t kNameSize = 16;
inline constexpr std::int32_t kFunctionHeaderSize = 20;
inline constexpr std::int32_t kPositionSize = 4;

// Size of a string record of n text bytes, without the position.
inline constexpr std::int32_t StringRecordSize(std::int32_t n) { return 4 + ((n + 1 + 3) & ~3); }

inline std::uint16_t Token(const std::uint8_t* r) { return static_cast<std::uint16_t>(r[0] | (r[1] << 8)); }
inline std::uint8_t Length(const std::uint8_t* r) { return r[2]; }
inline std::uint8_t Flags(const std::uint8_t* r) { return r[3]; }
inline bool HasPosition(const std::uint8_t* r) { return (r[3] & kFlagPosition) != 0; }
inline const std::uint8_t* Next(const std::uint8_t* r) { return r + r[2]; }
inline std::uint8_t* Next(std::uint8_t* r) { return r + r[2]; }

inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The position of a record that has one (check HasPosition first).
inline std::uint32_t Position(const std::uint8_t* r) { return ReadU32(r + r[2] - 4); }
inline std::int32_t PositionSource(std::uint32_t position) { return static_cast<std::int32_t>(position >> 24); }
inline std::int32_t PositionOffset(std::uint32_t position) { return static_cast<std::int32_t>(position & 0xFFFFFF); }
inline std::uint32_t MakePosition(std::int32_t source, std::int32_t offset) {
  return (static_cast<std::uint32_t>(source) << 24) | (static_cast<std::uint32_t>(offset) & 0xFFFFFF);
}

// The i-th 32-bit operand (0 = the first word after the header).
inline std::int32_t Operand(const std::uint8_t* r, int i) { return static_cast<std::int32_t>(ReadU32(r + 4 + 4 * i)); }
inline void SetOperand(std::uint8_t* r, int i, std::int32_t v) { WriteU32(r + 4 + 4 * i, static_cast<std::uint32_t>(v)); }

// Name records (62 to 67): two cache words the executor may fill, then the identifier id.
inline std::int32_t NameId(const std::uint8_t* r) { return Operand(r, 2); }
inline std::uint32_t CacheWord(const std::uint8_t* r, int i) { return ReadU32(r + 4 + 4 * i); }
inline void SetCacheWord(std::uint8_t* r, int i, std::uint32_t v) { WriteU32(r + 4 + 4 * i, v); }

// Function header of the flat stream: 0, 0, extra value of the source, identifier id of the name.
inline std::int32_t FunctionExtra(const std::uint8_t* r) { return Operand(r, 2); }
inline std::int32_t FunctionNameId(const std::uint8_t* r) { return Operand(r, 3); }

// Real literal 91.
inline double RealValue(const std::uint8_t* r) {
  std::uint64_t bits = static_cast<std::uint64_t>(ReadU32(r + 4)) | (static_cast<std::uint64_t>(ReadU32(r + 8)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// String literal 90: the NUL-terminated text right after the header.
inline const char* StringText(const std::uint8_t* r) { return reinterpret_cast<const char*>(r + 4); }

// Writing: a header at p.
inline void WriteHeader(std::uint8_t* p, std::uint16_t token, std::int32_t length, std::uint8_t flags) {
  p[0] = static_cast<std::uint8_t>(token);
  p[1] = static_cast<std::uint8_t>(token >> 8);
  p[2] = static_cast<std::uint8_t>(length);
  p[3] = flags;
}
inline void WriteReal(std::uint8_t* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteU32(p, static_cast<std::uint32_t>(bits));
  WriteU32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

}  // namespace token_record
