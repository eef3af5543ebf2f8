/*
 * Compresses one rectangle of a 24- or 32-bit pixel map into a single key frame, and decodes such
 * a frame back into BGRA. A table row found by compression type fixes the FFmpeg codec, the pixel
 * layout the encoder is fed and the depth recorded, and both directions use the same row.
 * CompressImage converts the pixels, encodes or packs them, and writes the description last, so a
 * failed call leaves the caller's description as it was. The size bound promised to callers is the
 * one the encoded packet is checked against before it is copied out.
 */
#include "platform/media/movie_compress.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/media/movie_model.h"

namespace qt {
namespace {

struct Codec {
  CodecType type;
  AVCodecID id;
  AVPixelFormat input;  // what the encoder takes (NONE: written here)
  // The depth goes into the description and need not match the bits fed to the encoder: Component
  // Video packs 16 bits a pixel and records 24.
  std::int16_t depth;
  // At most 31 characters, because CompressImage copies it unchecked behind a length byte into a
  // 32-byte field.
  const char* name;
};

constexpr Codec kCodecs[] = {
    {kCinepakCodecType, AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24, 24, "Cinepak"},
    {kGraphicsCodecType, AV_CODEC_ID_SMC, AV_PIX_FMT_PAL8, 8, "Graphics"},
    {kAnimationCodecType, AV_CODEC_ID_QTRLE, AV_PIX_FMT_RGB24, 24, "Animation"},
    {kVideoCodecType, AV_CODEC_ID_RPZA, AV_PIX_FMT_RGB555LE, 16, "Video"},
    {kComponentVideoCodecType, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUYV422, 24, "Component Video"},
};

// The result points into the static table, so it stays valid and nobody frees it; null means the
// type is not listed.
const Codec* Find(CodecType type) {
  for (const Codec& c : kCodecs) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

// The quantiser each quality asks of the encoders that take one.
int Quantiser(CodecQ quality) {
  // A lower number is finer. Any unlisted quality falls to 6, in step with CompressImage, which
  // records it as normal.
  switch (quality) {
    case codecLowQuality:
      return 16;
    case codecHighQuality:
      return 2;
    default:
      return 6;
  }
}

// Accepts only a non-empty rectangle lying wholly inside the map's bounds, so later pointer
// arithmetic stays within the pixels and both sizes are at least 1. The outputs are written only
// on success.
bool Area(PixMapHandle src, const Rect* rect, int* width, int* height) {
  if (!src || !*src || !rect || !(*src)->baseAddr) return false;
  const PixMap& p = **src;
  if (p.pixelSize != 32 && p.pixelSize != 24) return false;
  if (rect->left < p.bounds.left || rect->top < p.bounds.top || rect->right > p.bounds.right ||
      rect->bottom > p.bounds.bottom || rect->right <= rect->left || rect->bottom <= rect->top) {
    return false;
  }
  *width = rect->right - rect->left;
  *height = rect->bottom - rect->top;
  return true;
}

// The 3 added to each side covers Cinepak's growth to multiples of 4. A 5 x 5 picture is coded as
// 8 x 8, and the bound is 64 * 4 + 5 * 16 + 4096 = 4432 bytes. Raw 4:2:2 is exact: two pixels take
// four bytes.
long MaxBytes(const Codec& c, int width, int height) {
  const long pixels = static_cast<long>(width + 3) * (height + 3);
  if (c.id == AV_CODEC_ID_RAWVIDEO) return static_cast<long>((width + 1) / 2 * 4) * height;
  // Every encoder here writes well under four bytes a pixel with its headers.
  return pixels * 4 + height * 16L + 4096;
}

// The standard 256-colour table: white first, the 6 x 6 x 6 cube of 0xFF, 0xCC .. 0x00 without its
// black, ramps of ten shades of red, green, blue and grey (0xEE .. 0x11 without the cube's), black
// last; as 0xAARRGGBB.
const std::uint32_t* StandardColours() {
  // Built on first use, once even with several threads, and kept for the life of the program, so
  // the returned pointer does not go stale.
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> t;
    // Blue changes fastest: entry 0 is FFFFFF, entry 1 FFFFCC and entry 214 000033. Stopping at
    // 215 leaves out the cube's black, which would be a duplicate of the last entry.
    for (int i = 0; i < 215; ++i) {
      const std::uint32_t r = 0xFF - 0x33 * (i / 36), g = 0xFF - 0x33 * (i / 6 % 6), b = 0xFF - 0x33 * (i % 6);
      t.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
    const std::uint32_t shades[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int shift : {16, 8, 0}) {
      for (std::uint32_t v : shades) t.push_back(0xFF000000u | v << shift);
    }
    for (std::uint32_t v : shades) t.push_back(0xFF000000u | v << 16 | v << 8 | v);
    // 215 + 30 + 10 + 1 gives the 256 entries that the palette copies read without checking.
    t.push_back(0xFF000000u);
    return t;
  }();
  return table.data();
}

// Indices of the nearest standard colours of BGRA or BGR pixels.
void Quantise(const std::uint8_t* in, int in_bytes, int row_bytes, int width, int height, AVFrame* out) {
  const std::uint32_t* table = StandardColours();
  // A PAL8 frame carries its palette in the second plane as 256 four-byte entries; the first plane
  // holds the indices.
  std::memcpy(out->data[1], table, 256 * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(y) * row_bytes;
    std::uint8_t* indices = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
    for (int x = 0; x < width; ++x) {
      const int b = row[x * in_bytes], g = row[x * in_bytes + 1], r = row[x * in_bytes + 2];
      int best = 0;
      int best_distance = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        const int dr = r - static_cast<int>(table[i] >> 16 & 0xFF);
        const int dg = g - static_cast<int>(table[i] >> 8 & 0xFF);
        const int db = b - static_cast<int>(table[i] & 0xFF);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. Distances cannot exceed 3 * 255 *
        // 255 = 195075, so the starting value always loses to entry 0.
        if (distance < best_distance) {
          best_distance = distance;
          best = i;
        }
      }
      indices[x] = static_cast<std::uint8_t>(best);
    }
  }
}

// Owns the FFmpeg objects of one call, so every early return releases what was made so far; the
// free functions accept null. Either allocation may have failed, so callers test frame and packet
// first. A copy would free everything twice.
struct Frames {
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  ~Frames() {
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    av_packet_free(&packet);
    av_frame_free(&frame);
  }
};

}  // namespace

// Either output may be null, and neither is touched when the type is unknown.
bool CodecOfType(CodecType type, int* codec_id, std::int16_t* depth) {
  const Codec* c = Find(type);
  if (!c) return false;
  if (codec_id) *codec_id = c->id;
  if (depth) *depth = c->depth;
  return true;
}

OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, std::int16_t, CodecQ, CodecType cType,
                            CompressorComponent, long* size) {
  int width = 0;
  int height = 0;
  const Codec* c = Find(cType);
  // Bad arguments are reported ahead of an unknown codec, the same order as in CompressImage.
  if (!size || !Area(src, srcRect, &width, &height)) return paramErr;
  if (!c) return noCodecErr;
  *size = MaxBytes(*c, width, height);
  return noErr;
}

OSErr CompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType cType,
                    ImageDescriptionHandle desc, Ptr data) {
  int width = 0;
  int height = 0;
  const Codec* c = Find(cType);
  // The handle must already be large enough, since it is not grown here.
  if (!data || !desc || GetHandleSize(desc) < static_cast<Size>(sizeof(ImageDescription)) ||
      !Area(src, srcRect, &width, &height)) {
    return paramErr;
  }
  if (!c) return noCodecErr;
  if (c->id == AV_CODEC_ID_RAWVIDEO && width % 2 != 0) return paramErr;  // 4:2:2 pairs pixels
  const PixMap& p = **src;
  const int in_bytes = p.pixelSize / 8;
  // The rectangle is in the map's own coordinates, so the bounds' origin is subtracted: with
  // bounds starting at 10, a left edge of 12 in a 32-bit map skips 8 bytes.
  const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(p.baseAddr) +
                           static_cast<std::ptrdiff_t>(srcRect->top - p.bounds.top) * p.rowBytes +
                           (srcRect->left - p.bounds.left) * in_bytes;
  Frames f;
  if (!f.frame || !f.packet) return memFullErr;
  // Cinepak codes blocks of 4 x 4: a picture of another size grows to the next, its last column and
  // row repeated.
  const int coded_width = c->id == AV_CODEC_ID_CINEPAK ? (width + 3) / 4 * 4 : width;
  // Rounding up to a multiple of 4 turns 5 x 9 into 8 x 12 and leaves 8 x 8 alone.
  const int coded_height = c->id == AV_CODEC_ID_CINEPAK ? (height + 3) / 4 * 4 : height;
  f.frame->format = c->input;
  f.frame->width = coded_width;
  f.frame->height = coded_height;
  if (av_frame_get_buffer(f.frame, 0) < 0) return memFullErr;
  if (c->input == AV_PIX_FMT_PAL8) {
    Quantise(in, in_bytes, p.rowBytes, width, height, f.frame);
  } else {
    // Source and target sizes are equal, so only the pixel format changes. For Cinepak this fills
    // the top left of the larger frame and leaves the padding to the loops below.
    f.scaler = sws_getContext(width, height, in_bytes == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, width, height,
                              c->input, SWS_POINT, nullptr, nullptr, nullptr);
    if (!f.scaler) return memFullErr;
    const std::uint8_t* in_planes[1] = {in};
    const int in_strides[1] = {p.rowBytes};
    sws_scale(f.scaler, in_planes, in_strides, 0, height, f.frame->data, f.frame->linesize);
    if (coded_width != width || coded_height != height) {
      std::uint8_t* base = f.frame->data[0];
      const int stride = f.frame->linesize[0];
      // Columns are padded before rows, so the copied last row already has its right edge and the
      // corner is filled too. Only Cinepak gets here, hence three bytes a pixel.
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = width; x < coded_width; ++x) std::memcpy(row + x * 3, row + (width - 1) * 3, 3);
      }
      for (int y = height; y < coded_height; ++y)
        std::memcpy(base + static_cast<std::ptrdiff_t>(y) * stride, base + static_cast<std::ptrdiff_t>(height - 1) * stride,
                    static_cast<std::size_t>(coded_width) * 3);
    }
  }

  long written = 0;
  const long room = MaxBytes(*c, width, height);
  auto* out = reinterpret_cast<std::uint8_t*>(data);
  if (c->id == AV_CODEC_ID_RAWVIDEO) {
    // Component video keeps its chroma signed.
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = f.frame->data[0] + static_cast<std::ptrdiff_t>(y) * f.frame->linesize[0];
      // Odd bytes are the chroma of YUYV. Flipping the top bit turns a value centred on 128 into a
      // signed one, so neutral 0x80 becomes 0x00. Rows are written without the frame's padding.
      for (int x = 0; x < width * 2; ++x) out[written++] = static_cast<std::uint8_t>(x % 2 ? row[x] ^ 0x80 : row[x]);
    }
  } else {
    const AVCodec* encoder = avcodec_find_encoder(c->id);
    if (!encoder) return noCodecErr;
    f.codec = avcodec_alloc_context3(encoder);
    if (!f.codec) return memFullErr;
    f.codec->width = coded_width;
    f.codec->height = coded_height;
    f.codec->pix_fmt = c->input;
    f.codec->time_base = AVRational{1, kMovieTimeScale};
    f.codec->gop_size = 1;
    f.codec->thread_count = 1;
    // Without this flag the encoder would not treat global_quality as a fixed quantiser.
    f.codec->flags |= AV_CODEC_FLAG_QSCALE;
    f.codec->global_quality = FF_QP2LAMBDA * Quantiser(quality);
    if (avcodec_open2(f.codec, encoder, nullptr) < 0) return noCodecErr;
    f.frame->pts = 0;
    f.frame->quality = f.codec->global_quality;
    f.frame->pict_type = AV_PICTURE_TYPE_I;
    // The null frame starts draining, so the one packet comes out even if the encoder holds frames
    // back.
    if (avcodec_send_frame(f.codec, f.frame) < 0 || avcodec_send_frame(f.codec, nullptr) < 0) return codecErr;
    if (avcodec_receive_packet(f.codec, f.packet) < 0) return codecErr;
    // The caller's buffer is only promised to be this long, so the check must precede the copy.
    if (f.packet->size > room) return codecErr;
    std::memcpy(out, f.packet->data, static_cast<std::size_t>(f.packet->size));
    written = f.packet->size;
  }

  ImageDescription d{};
  d.idSize = sizeof(ImageDescription);
  d.cType = cType;
  d.temporalQuality = 0;
  d.spatialQuality = quality == codecLowQuality || quality == codecHighQuality ? quality : codecNormalQuality;
  // The coded size, not the requested one: a 5 x 5 Cinepak image is described as 8 x 8.
  d.width = static_cast<std::int16_t>(coded_width);
  d.height = static_cast<std::int16_t>(coded_height);
  d.hRes = 72 << 16;
  d.vRes = 72 << 16;
  d.dataSize = static_cast<std::int32_t>(written);
  d.frameCount = 1;
  const std::size_t name_length = std::strlen(c->name);
  d.name[0] = static_cast<unsigned char>(name_length);
  std::memcpy(d.name + 1, c->name, name_length);
  d.depth = c->depth;
  d.clutID = c->input == AV_PIX_FMT_PAL8 ? 8 : -1;  // 8: the standard table
  std::memcpy(*desc, &d, sizeof d);
  return noErr;
}

bool DecompressImage(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& description,
                     std::vector<std::uint8_t>& bgra, int* width, int* height) {
  ImageDescription d{};
  if (description.size() < sizeof d) return false;
  std::memcpy(&d, description.data(), sizeof d);
  const Codec* c = Find(d.cType);
  // Surplus bytes after dataSize are allowed. Checking the size here keeps the packet copy below
  // within the input.
  if (!c || d.width <= 0 || d.height <= 0 || d.dataSize < 0 || static_cast<std::size_t>(d.dataSize) > data.size())
    return false;
  Frames f;
  if (!f.frame || !f.packet) return false;
  AVFrame* picture = f.frame;
  if (c->id == AV_CODEC_ID_RAWVIDEO) {
    // Raw frames are checked by their geometry instead: 4 x 2 needs 16 bytes.
    if (d.width % 2 != 0 || static_cast<std::size_t>(d.width) * 2 * static_cast<std::size_t>(d.height) > data.size())
      return false;
    picture->format = AV_PIX_FMT_YUYV422;
    picture->width = d.width;
    picture->height = d.height;
    if (av_frame_get_buffer(picture, 0) < 0) return false;
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* in = data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) * 2;
      std::uint8_t* row = picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
      // The same flip as in CompressImage, which is its own inverse.
      for (int x = 0; x < d.width * 2; ++x) row[x] = static_cast<std::uint8_t>(x % 2 ? in[x] ^ 0x80 : in[x]);
    }
  } else {
    const AVCodec* decoder = avcodec_find_decoder(c->id);
    if (!decoder || !(f.codec = avcodec_alloc_context3(decoder))) return false;
    // The bare frame comes without a container, so size and depth are handed over from the
    // description; the Animation decoder picks its pixel format by the depth.
    f.codec->width = d.width;
    f.codec->height = d.height;
    f.codec->bits_per_coded_sample = d.depth;
    f.codec->thread_count = 1;
    // av_new_packet adds the zeroed padding that decoders may read past the end, which the
    // caller's vector does not promise.
    if (avcodec_open2(f.codec, decoder, nullptr) < 0 || av_new_packet(f.packet, d.dataSize) < 0) return false;
    std::memcpy(f.packet->data, data.data(), static_cast<std::size_t>(d.dataSize));
    f.packet->flags |= AV_PKT_FLAG_KEY;
    if (c->input == AV_PIX_FMT_PAL8) {
      // Graphics data holds only indices, so the colours travel as side data and must be attached
      // before the packet is sent. The standard table is used whatever clutID says.
      std::uint8_t* palette = av_packet_new_side_data(f.packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (!palette) return false;
      std::memcpy(palette, StandardColours(), AVPALETTE_SIZE);
    }
    if (avcodec_send_packet(f.codec, f.packet) < 0 || avcodec_send_packet(f.codec, nullptr) < 0 ||
        avcodec_receive_frame(f.codec, picture) < 0) {
      return false;
    }
  }
  // From here the decoder's own size counts, not the description's.
  const int w = picture->width;
  const int h = picture->height;
  f.scaler = sws_getContext(w, h, static_cast<AVPixelFormat>(picture->format), w, h, AV_PIX_FMT_BGRA, SWS_POINT,
                            nullptr, nullptr, nullptr);
  if (!f.scaler) return false;
  // Rows are packed at four bytes a pixel with no padding. The caller's vector and sizes stay
  // untouched on every failure above.
  bgra.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  std::uint8_t* out[1] = {bgra.data()};
  const int strides[1] = {w * 4};
  sws_scale(f.scaler, picture->data, picture->linesize, 0, h, out, strides);
  *width = w;
  *height = h;
  return true;
}

}  // namespace qt
