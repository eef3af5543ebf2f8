// One image-format filter (chosen at build time) on arbitrary bytes: header, output formats,
// every frame, rewinding. Nothing may crash, hang, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "player/imagefiles/anm_filter.h"
#include "player/imagefiles/bmp_filter.h"
#include "player/imagefiles/fli_filter.h"
#include "player/imagefiles/jpeg_filter.h"
#include "player/imagefiles/pcx_filter.h"
#include "player/imagefiles/png_filter.h"
#include "player/imagefiles/tga_filter.h"

namespace {

// Lets unique_ptr give the filter up through Release, on the early returns as well.
struct Releaser {
  void operator()(CImageFlt* filter) const { filter->Release(); }
};

// Keeps every run short: images above this many pixels are opened but not decoded.
constexpr std::int64_t kMaxFuzzPixels = 1 << 20;
// Bounds each pass over an animation, which might otherwise go on supplying frames.
constexpr int kMaxFrames = 40;

// Red rises, green falls and blue wraps modulo 256, so entry 40 is (40, 215, 24).
win::LOGPALETTE GreyRamp() {
  win::LOGPALETTE palette{};
  palette.palVersion = win::PALETTE_VERSION;
  palette.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    palette.palPalEntry[i].peRed = static_cast<std::uint8_t>(i);
    palette.palPalEntry[i].peGreen = static_cast<std::uint8_t>(255 - i);
    palette.palPalEntry[i].peBlue = static_cast<std::uint8_t>(i * 7);
  }
  return palette;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The limit also keeps the cast to 32 bits below from losing any of the size.
  if (size > (1u << 24)) return 0;
  std::unique_ptr<CImageFlt, Releaser> filter(new FUZZ_FILTER());
  CMemoryInputStream stream;
  stream.SetMemory(data, static_cast<std::uint32_t>(size));
  if (size >= 4) {
    const std::uint32_t first = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    // The answer is ignored, so Open also meets input that the signature test turns down. The seek
    // then puts the stream back at the start for it.
    filter->AcceptsSignature(stream, first);
    stream.Seek(0, SEEK_FROM_START);
  }
  if (filter->Open(stream) != 0) return 0;
  const std::int64_t width = filter->Width(), height = filter->Height();
  const int depth = filter->BitsPerPixel();
  if (width < 1 || height < 1 || width * height > kMaxFuzzPixels || !IsPixelDepth(depth)) return 0;

  // The last byte picks the output depth and whether rows run bottom-up in memory.
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  static const int kDepths[] = {8, 15, 16, 24, 32};
  const int output_depth = kDepths[choice % 5];
  const bool bottom_up = (choice & 0x80) != 0;
  win::LOGPALETTE ramp = GreyRamp();
  // The file's palette is used only when bit 0x40 asks for it and the filter has one.
  const win::LOGPALETTE* palette = (choice & 0x40) && filter->Palette() ? filter->Palette() : &ramp;
  if (filter->SetOutputFormat(output_depth, palette) != 0) return 0;

  // Adding 1 before dividing gives depth 15 two bytes per pixel. Rows are padded to four bytes: 5
  // pixels at depth 24 take 15 bytes, so the pitch is 16.
  const std::int64_t pitch = ((width * ((output_depth + 1) / 8)) + 3) & ~std::int64_t{3};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch * height));
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(width * height));
  // For bottom-up rows the first row is the last in memory and the negative pitch steps back to
  // the start: with height 3 and pitch 16, top is at byte 32.
  std::uint8_t* top = bottom_up ? pixels.data() + (height - 1) * pitch : pixels.data();
  const int signed_pitch = static_cast<int>(bottom_up ? -pitch : pitch);

  const int frames = filter->IsAnimation() ? kMaxFrames : 1;
  // An animation is read twice, so the second pass decodes from the state Rewind leaves.
  for (int pass = 0; pass < (filter->IsAnimation() ? 2 : 1); ++pass) {
    for (int i = 0; i < frames; ++i) {
      // A failed read ends this pass only; Rewind still follows.
      if (filter->ReadFrame(stream, top, signed_pitch, mask.data()) != 0) break;
    }
    filter->Rewind();
  }
  filter->Close(stream);
  return 0;
}
