// An owned LOGPALETTE-shaped block with room for 256 entries, as the filters keep their palettes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/gdi_types.h"

inline constexpr int kPaletteMaxEntries = 256;
inline constexpr std::size_t kPaletteBlockBytes = 4 + 4 * kPaletteMaxEntries;
inline constexpr win::WORD kPaletteVersion = 0x300;

// The entries of a LOGPALETTE block, reached through a pointer so that indexes past the declared
// one-entry array stay plain pointer arithmetic.
inline win::PALETTEENTRY* PaletteEntries(win::LOGPALETTE* palette) { return palette->palPalEntry; }
inline const win::PALETTEENTRY* PaletteEntries(const win::LOGPALETTE* palette) {
  return palette->palPalEntry;
}

class PaletteBlock {
 public:
  PaletteBlock() = default;

  // Allocates the block on first use (version 0x300) or clears it; every entry becomes black with
  // flags 0, and the entry count is set. False when memory runs out.
  bool Reset(int count) {
    if (!block_) {
      block_.reset(new (std::nothrow) std::uint8_t[kPaletteBlockBytes]);
      if (!block_) return false;
    }
    std::memset(block_.get(), 0, kPaletteBlockBytes);
    get()->palVersion = kPaletteVersion;
    get()->palNumEntries = static_cast<win::WORD>(count);
    return true;
  }
  // Makes this block a copy of another palette (at most 256 entries are taken).
  bool CopyFrom(const win::LOGPALETTE* other) {
    int count = other->palNumEntries > kPaletteMaxEntries ? kPaletteMaxEntries : other->palNumEntries;
    if (!Reset(count)) return false;
    std::memcpy(PaletteEntries(get()), PaletteEntries(other), 4u * count);
    get()->palVersion = other->palVersion;
    return true;
  }
  void Free() { block_.reset(); }

  explicit operator bool() const { return block_ != nullptr; }
  win::LOGPALETTE* get() const { return reinterpret_cast<win::LOGPALETTE*>(block_.get()); }
  win::PALETTEENTRY* entries() const { return PaletteEntries(get()); }
  int count() const { return get()->palNumEntries; }

 private:
  std::unique_ptr<std::uint8_t[]> block_;
};
