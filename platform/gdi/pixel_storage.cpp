#include "platform/gdi/pixel_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::gdi {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;  // the address checker watches heap blocks, not mappings
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

PixelStorage FromHeap(std::size_t bytes, std::size_t rounded) {
  auto* pixels = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  if (pixels == nullptr) return nullptr;
  // Only advice: without huge pages the block works the same.
  madvise(pixels, rounded, MADV_HUGEPAGE);
  std::memset(pixels, 0, bytes);
  return PixelStorage(pixels);
}

// Fresh anonymous pages read as zero, so the block needs no pass of its own: a page is touched
// first by whoever draws on it, and one that nobody draws on costs nothing.
PixelStorage FromMapping(std::size_t rounded) {
  const std::size_t span = rounded + kHugePage;
  if (span < rounded) return nullptr;
  void* base = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t start = (first + kHugePage - 1) / kHugePage * kHugePage;
  if (start > first) munmap(base, start - first);
  const std::uintptr_t end = start + rounded, last = first + span;
  if (last > end) munmap(reinterpret_cast<void*>(end), last - end);
  auto* pixels = reinterpret_cast<std::uint8_t*>(start);
  madvise(pixels, rounded, MADV_HUGEPAGE);
  return PixelStorage(pixels, PixelStorageFree{rounded});
}

}  // namespace

void PixelStorageFree::operator()(std::uint8_t* pixels) const {
  if (mapped != 0) {
    munmap(pixels, mapped);
  } else {
    std::free(pixels);
  }
}

PixelStorage AllocatePixels(std::size_t bytes) {
  if (bytes < kHugePage) return PixelStorage(static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) return nullptr;
  return kHeapOnly ? FromHeap(bytes, rounded) : FromMapping(rounded);
}

}  // namespace platform::gdi
