// PNG images through libpng: reads 8 and 16 bits per sample (palette, grey, grey with alpha, RGB,
// RGBA), writes 8-bit palette or 24-bit RGB files. The library's errors never leave the filter:
// they come back to the calling operation and are answered as result 11.
#pragma once

#include <cstdint>

#include "player/imagefiles/image_filter.h"

struct png_struct_def;
struct png_info_def;

class CPngFlt : public CImageFlt {
 public:
  CPngFlt();
  ~CPngFlt() override;

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  std::uint32_t WritableDepths() override { return 0x24; }
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsStillFormat() override { return 1; }
  int CanWriteStill() override { return 1; }
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;
  int WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth, int pitch,
                 const win::LOGPALETTE* palette, int option) override;

  // The chunk rules of reading, applied to the bytes as the library takes them from the stream.
  struct ChunkRules {
    std::uint8_t header[8] = {};
    int header_fill = 0;
    std::uint64_t skip = 0;        // bytes of the current chunk's data and CRC still to pass
    bool other_chunk_seen = false;  // a "nEED" or "MHDR" chunk has been read
    // Follows the bytes; answers false when a chunk breaks a rule.
    bool Pass(const std::uint8_t* bytes, std::size_t n);
  };

 private:
  void FreeRead();
  int ReadHeaderGuarded();
  int ReadRowsGuarded(std::uint8_t* pixels, int pitch, std::uint8_t** rows, std::uint8_t* temporary,
                      std::size_t temporary_row);

  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  png_info_def* end_info_ = nullptr;
  CInputStream* input_ = nullptr;
  ChunkRules rules_;
  int bit_depth_ = 0;
  int colour_type_ = 0;
  int interlace_ = 0;
  int compression_ = 0;
  int filter_ = 0;
  double gamma_ = 0;
  bool has_gamma_ = false;

  friend struct PngCallbacks;
};
