// Still-image compression of the movie library over FFmpeg's encoders: one frame of a pixel map
// compressed into a key frame of "cvid" (Cinepak), "smc " (Graphics, over the library's standard
// 256-colour table), "rle " (Animation), "rpza" (Video) or "yuv2" (Component Video, 4:2:2).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/media/gworld.h"
#include "platform/media/movie_handles.h"

namespace qt {

using CodecType = OSType;
using CodecQ = std::uint32_t;
using CompressorComponent = void*;

inline constexpr CodecQ codecLowQuality = 0x100;
inline constexpr CodecQ codecNormalQuality = 0x200;
inline constexpr CodecQ codecHighQuality = 0x300;
inline constexpr CodecType kCinepakCodecType = FourCharCode('c', 'v', 'i', 'd');
inline constexpr CodecType kGraphicsCodecType = FourCharCode('s', 'm', 'c', ' ');
inline constexpr CodecType kAnimationCodecType = FourCharCode('r', 'l', 'e', ' ');
inline constexpr CodecType kVideoCodecType = FourCharCode('r', 'p', 'z', 'a');
inline constexpr CodecType kComponentVideoCodecType = FourCharCode('y', 'u', 'v', '2');
inline constexpr CompressorComponent anyCodec = nullptr;
inline constexpr OSErr noCodecErr = -8961;

// The description of a compressed image, as the library lays it out in memory (86 bytes).
#pragma pack(push, 2)
struct ImageDescription {
  std::int32_t idSize;
  CodecType cType;
  std::int32_t resvd1;
  std::int16_t resvd2;
  std::int16_t dataRefIndex;
  std::int16_t version;
  std::int16_t revisionLevel;
  std::int32_t vendor;
  std::uint32_t temporalQuality;
  std::uint32_t spatialQuality;
  std::int16_t width;
  std::int16_t height;
  Fixed hRes;
  Fixed vRes;
  std::int32_t dataSize;
  std::int16_t frameCount;
  unsigned char name[32];  // length-prefixed
  std::int16_t depth;
  std::int16_t clutID;
};
#pragma pack(pop)
static_assert(sizeof(ImageDescription) == 86);
using ImageDescriptionHandle = Handle;

// The most bytes CompressImage can write for `srcRect` of `src` with this codec.
OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, std::int16_t colorDepth, CodecQ quality,
                            CodecType cType, CompressorComponent codec, long* size);
// Compresses `srcRect` of `src` into `data` (GetMaxCompressionSize bytes long) and fills the
// description (a handle of at least 86 bytes). A quality other than the three counts as normal.
OSErr CompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType cType,
                    ImageDescriptionHandle desc, Ptr data);

// The FFmpeg codec of a compression type and the description's depth; false for others.
bool CodecOfType(CodecType type, int* codec_id, std::int16_t* depth);
// Decodes one compressed image with its description into top-down BGRA; false when it cannot be.
bool DecompressImage(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& description,
                     std::vector<std::uint8_t>& bgra, int* width, int* height);


}  // namespace qt
