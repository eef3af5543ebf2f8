#include "platform/gdi/pixel_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::gdi {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void PixelStorageFree::operator()(std::uint8_t* pixels) const { std::free(pixels); }

PixelStorage AllocatePixels(std::size_t bytes) {
  if (bytes < kHugePage) return PixelStorage(static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) return nullptr;
  auto* pixels = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  if (pixels == nullptr) return nullptr;
  // Only advice: without huge pages the block works the same.
  madvise(pixels, rounded, MADV_HUGEPAGE);
  std::memset(pixels, 0, bytes);
  return PixelStorage(pixels);
}

}  // namespace platform::gdi
