// Row moves of 24-bit pictures into 32-bit opaque rows, the commonest conversion of decoded video.
#pragma once

#include <cstdint>

namespace platform::media {

// width pixels of three bytes (blue, green, red in memory; red first when red_first) into width
// words of blue, green, red and 0xFF.
void PackedRowTo32(const std::uint8_t* from, std::uint8_t* to, int width, bool red_first);

}  // namespace platform::media
