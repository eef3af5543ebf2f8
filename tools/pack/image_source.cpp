/*
 * Opens an image held in memory through the codec, then either reports its size and depth or
 * decodes a frame into rows padded to four bytes. Both functions build an OpenImage for the length
 * of one call and reach the codec through it. A failure comes back as false, with its reason in
 * problem.
 */
#include "tools/pack/image_source.h"

#include "engine/foundation/memory_input_stream.h"
#include "graphics/surface/palette.h"
#include "player/imagefiles/filter_list.h"
#include "player/imagefiles/image_codec.h"
#include "player/imagefiles/image_filter.h"
#include "player/imagefiles/image_result.h"

namespace {

// The order of the members matters: codec takes the address of registry, so registry must exist
// first, and codec is destroyed before the stream and registry it was given.
struct OpenImage {
  CFltList registry;
  CMemoryInputStream stream;
  CImageCodec codec{&registry};

  int Open(const std::vector<std::uint8_t>& file, std::string& problem) {
    if (registry.Init(nullptr) != 0) {
      problem = "no memory for the image filters";
      return 0;
    }
    stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    if (int r = codec.Open(&stream); r != IMAGE_OK) {
      problem = "the image codec does not read the file (result " + std::to_string(r) + ")";
      return 0;
    }
    return 1;
  }
};

}  // namespace

bool ReadImageInfo(const std::vector<std::uint8_t>& file, ImageInfo& info, std::string& problem) {
  OpenImage image;
  if (!image.Open(file, problem)) return false;
  info.width = image.codec.Width();
  info.height = image.codec.Height();
  info.depth = image.codec.BitsPerPixel();
  return true;
}

bool DecodeImage(const std::vector<std::uint8_t>& file, int depth, DecodedImage& image, std::string& problem) {
  OpenImage opened;
  if (!opened.Open(file, problem)) return false;
  CImageCodec& codec = opened.codec;
  if (depth == 0) {
    depth = codec.BitsPerPixel();
    // Picks a depth that can be decoded to: a 4-bit file becomes 8, and an unsupported depth of 8
    // or more becomes 24.
    if (!IsPixelDepth(depth)) depth = depth < 8 ? 8 : 24;
  }
  image.width = codec.Width();
  image.height = codec.Height();
  image.depth = depth;
  // Adding 1 makes 15-bit pixels count as two bytes. A row of 5 pixels at 24 bits takes 15 bytes
  // and is padded to 16.
  const int pitch = (image.width * ((depth + 1) / 8) + 3) & ~3;
  image.pixels.assign(static_cast<std::size_t>(pitch) * image.height, 0);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(image.width) * image.height, 0xFF);
  win::LOGPALETTE palette = BuiltInDefaultPalette();
  if (const win::LOGPALETTE* own = codec.Palette()) {
    palette = *own;
    palette.palNumEntries = 256;
  }
  int r = codec.ReadFrame(image.pixels.data(), image.width, image.height, pitch, depth,
                          depth == 8 ? &palette : nullptr, mask.data());
  if (r != IMAGE_OK) {
    problem = "the image codec cannot decode the file (result " + std::to_string(r) + ")";
    return false;
  }
  if (codec.HasMask()) image.mask = std::move(mask);
  if (depth == 8) {
    std::array<std::uint8_t, 1024> colours{};
    for (int i = 0; i < 256; ++i) {
      colours[i * 4] = palette.palPalEntry[i].peRed;
      colours[i * 4 + 1] = palette.palPalEntry[i].peGreen;
      // The fourth byte of each entry stays zero.
      colours[i * 4 + 2] = palette.palPalEntry[i].peBlue;
    }
    image.palette = colours;
  }
  return true;
}
