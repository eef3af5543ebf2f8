// A player executable with a container behind it. The player's data holds the start-offset
// marker 77 77 12 57 08 04 followed by a u32: in the marker form that u32 becomes the container's
// file offset; in the trailer form it becomes 0xFFFFFFFF and the file ends in eight bytes
// (u32 0, u32 start offset).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pack/manifest.h"

// The patched player followed by the container. Throws PackError (line 0) when the marker is
// missing, found more than once, or the player is too large for a 32-bit start offset.
std::vector<std::uint8_t> AppendToPlayer(const std::vector<std::uint8_t>& player,
                                         const std::vector<std::uint8_t>& container, ContainerForm form);
