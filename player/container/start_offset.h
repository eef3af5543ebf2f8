// Where the application lies in the player's own file: a u32 start offset kept in the player's
// data right behind the six bytes 77 77 12 57 08 04, which the packing tool patches. 0 means no
// application, 0xFFFFFFFF that the offset is in the file's last 8 bytes (u32 unused, u32 offset).
#pragma once

#include <cstdint>

inline constexpr std::uint32_t START_OFFSET_NONE = 0;
inline constexpr std::uint32_t START_OFFSET_IN_TRAILER = 0xFFFFFFFFu;

// The stored offset (process-wide; once resolved from the trailer it stays resolved).
std::uint32_t GetStoredStartOffset();
void SetStoredStartOffset(std::uint32_t offset);
