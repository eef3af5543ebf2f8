// zlib compression of a whole block, for the packed blocks and elements of a container.
#pragma once

#include <cstdint>
#include <vector>

// The zlib stream of the bytes at the best compression level; never empty.
std::vector<std::uint8_t> DeflateBlock(const std::vector<std::uint8_t>& plain);
