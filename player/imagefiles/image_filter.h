// The abstract base of the image-format filters: what every format reads from its header, the
// common queries, and the conversion of decoded rows into the depth and palette a caller asks for.
//
// Pixel formats of decoded rows and of every caller's buffer: 8 a palette index; 15 a 16-bit
// little-endian 0RRRRRGGGGGBBBBB; 16 RRRRRGGGGGGBBBBB; 24 the bytes blue, green, red; 32 blue,
// green, red and a fourth byte. A buffer is given as the address of its top row and a signed pitch.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/output_stream.h"
#include "engine/foundation/rectangle.h"
#include "platform/base/gdi_types.h"
#include "player/imagefiles/palette_block.h"

// Writable-depth bits.
inline constexpr std::uint32_t kWritableDepth8 = 0x04;
inline constexpr std::uint32_t kWritableDepth15 = 0x08;
inline constexpr std::uint32_t kWritableDepth16 = 0x10;
inline constexpr std::uint32_t kWritableDepth24 = 0x20;
inline constexpr std::uint32_t kWritableDepth32 = 0x40;

// The bit of a depth in the writable-depth mask; 0 for a depth that is not a pixel format.
std::uint32_t WritableDepthBit(int depth);
// True for the depths of the pixel formats: 8, 15, 16, 24 and 32.
bool IsPixelDepth(int depth);
// Bytes of one pixel of a pixel format (15 and 16 take two).
inline int BytesPerPixelOf(int depth) { return (depth + 1) / 8; }

// The nearest entry by the sum of the component distances; the lowest index wins a tie, and an
// exact match ends the search. A palette without entries answers 0.
int NearestPaletteIndex(const win::LOGPALETTE* palette, int red, int green, int blue);

// A format's four-character tag as a little-endian 32-bit value.
constexpr std::uint32_t FormatTag(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

class CImageFlt {
 public:
  CImageFlt(int name_id, int extension_id, int description_id);
  virtual ~CImageFlt();
  CImageFlt(const CImageFlt&) = delete;
  CImageFlt& operator=(const CImageFlt&) = delete;

  virtual void Release();
  virtual void Reserved(int, int) {}
  virtual CImageFlt* CreateInstance() = 0;
  virtual std::uint32_t Tag() = 0;
  virtual int LoadName(win::HANDLE module, char* buffer, int size);
  virtual int LoadDescription(win::HANDLE module, char* buffer, int size);
  virtual int LoadExtension(win::HANDLE module, char* buffer, int size);
  virtual std::uint32_t WritableDepths() { return 0x7C; }
  virtual void SetQuality(int) {}
  virtual bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) = 0;
  virtual int IsStillFormat() { return 0; }
  virtual int IsAnimationFormat() { return 0; }
  virtual int CanWriteStill() { return 0; }
  virtual int CanWriteAnimation() { return 0; }
  virtual int Open(CInputStream& stream) = 0;
  virtual int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) = 0;
  virtual int WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height,
                         int depth, int pitch, const win::LOGPALETTE* palette, int option);
  virtual void Close(CInputStream&) {}
  virtual void FinishWriting(COutputStream&) {}
  virtual int Width() { return width_; }
  virtual int Height() { return height_; }
  virtual int Stride() { return stride_; }
  virtual int BitsPerPixel() { return depth_; }
  virtual std::int64_t ImageSize() { return static_cast<std::int64_t>(stride_) * height_; }
  virtual win::LOGPALETTE* Palette() { return palette_ ? palette_.get() : nullptr; }
  virtual int HasMask() { return has_mask_; }
  virtual int SetOutputFormat(int depth, const win::LOGPALETTE* palette);
  virtual int IsAnimation() { return 0; }
  virtual int FrameCount() { return frame_count_; }
  virtual int CurrentFrame() { return current_frame_; }
  virtual void GetFrameRect(CRectangle& rect);
  virtual const void* UserData() { return nullptr; }
  virtual int UserDataSize() { return 0; }
  virtual int HeaderValue() { return header_value_; }
  virtual int FrameDelay(int) { return default_delay_; }
  virtual int DefaultPlayCount() { return 1; }
  virtual int DefaultLoopFrame() { return 0; }
  virtual void Rewind() {}
  virtual int BeginAnimation(COutputStream& stream, int width, int height, int depth, int frame_count,
                             int default_delay, int play_count, int loop_frame, const void* user_data,
                             int user_data_size);
  virtual int WriteAnimationFrame(COutputStream& stream, const std::uint8_t* previous,
                                  const std::uint8_t* image, int width, int height, int pitch,
                                  int ignored, const win::LOGPALETTE* palette, int delay, int flags);
  virtual void AdjustLastFrame(COutputStream&, int) {}

  // Output format as set last (for the filters and for tests).
  int OutputDepth() const { return output_depth_; }
  bool Converting() const { return converting_; }

 protected:
  // From width and depth: bytes per pixel and unpadded row bytes.
  void ComputeRowBytes();
  // Allocates the image palette on first use or clears it; false when memory runs out.
  bool ResetPalette(int count);
  // One row (or run of a row) of the image's depth into the output format.
  void ConvertRow(std::uint8_t* destination, const std::uint8_t* source, int pixel_count);
  // Bytes of one output pixel.
  int OutputBytesPerPixel() const { return output_bytes_per_pixel_; }

  int name_id_;
  int extension_id_;
  int description_id_;
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
  int row_bytes_ = 0;
  int stride_ = 0;
  int bytes_per_pixel_ = 0;
  int has_mask_ = 0;
  int frame_count_ = 1;
  int current_frame_ = -1;
  int default_delay_ = 0;
  int header_value_ = 0;
  PaletteBlock palette_;

 private:
  bool PrepareConversion();
  bool BuildRemapTable();
  void ConvertToPalette(std::uint8_t* destination, const std::uint8_t* source, int pixel_count);
  int InverseLookup(int cell, int red, int green, int blue);

  bool converting_ = false;
  bool output_palette_changed_ = false;
  int output_depth_ = 0;
  int output_bytes_per_pixel_ = 0;
  PaletteBlock output_palette_;
  PaletteBlock remapped_palette_;  // the image palette for which the remap table was built
  std::unique_ptr<std::uint8_t[]> remap_;
  std::unique_ptr<std::uint8_t[]> inverse_;
};
