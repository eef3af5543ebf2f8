// Zeroed pixel memory for bitmaps. Large blocks sit on 2 MiB boundaries and ask the kernel for huge
// pages, so that drawing scattered over a big bitmap does not miss the address cache on every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::gdi {

// Frees a block of AllocatePixels: from the heap, or a mapping of `mapped` bytes.
struct PixelStorageFree {
  std::size_t mapped = 0;
  void operator()(std::uint8_t* pixels) const;
};
using PixelStorage = std::unique_ptr<std::uint8_t[], PixelStorageFree>;

// Null when memory runs out.
PixelStorage AllocatePixels(std::size_t bytes);

}  // namespace platform::gdi
