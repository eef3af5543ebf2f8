// An owned LOGPALETTE block (room for 256 entries), as the filters keep their palettes.
#pragma once

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/gdi_types.h"

inline constexpr int kPaletteMaxEntries = 256;

inline win::PALETTEENTRY* PaletteEntries(win::LOGPALETTE* palette) { return palette->palPalEntry; }
inline const win::PALETTEENTRY* PaletteEntries(const win::LOGPALETTE* palette) { return palette->palPalEntry; }

class PaletteBlock {
 public:
  // Allocates the block on first use (version 0x300) or clears it; every entry becomes black with
  // flags 0, and the entry count is set. False when memory runs out.
  bool Reset(int count) {
    if (!block_) {
      block_.reset(new (std::nothrow) win::LOGPALETTE());
      if (!block_) return false;
    }
    std::memset(block_.get(), 0, sizeof(win::LOGPALETTE));
    block_->palVersion = win::PALETTE_VERSION;
    block_->palNumEntries = static_cast<win::WORD>(count);
    return true;
  }
  // Makes this block a copy of another palette (at most 256 entries are taken).
  bool CopyFrom(const win::LOGPALETTE* other) {
    int count = other->palNumEntries > kPaletteMaxEntries ? kPaletteMaxEntries : other->palNumEntries;
    if (!Reset(count)) return false;
    std::memcpy(block_->palPalEntry, other->palPalEntry, sizeof(win::PALETTEENTRY) * count);
    block_->palVersion = other->palVersion;
    return true;
  }
  void Free() { block_.reset(); }

  explicit operator bool() const { return block_ != nullptr; }
  win::LOGPALETTE* get() const { return block_.get(); }
  win::PALETTEENTRY* entries() const { return block_->palPalEntry; }
  int count() const { return block_->palNumEntries; }

 private:
  std::unique_ptr<win::LOGPALETTE> block_;
};
