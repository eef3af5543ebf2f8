/*
 * Turns compressed or raw video frames into DIB pixels behind opaque handles. ICLocate picks and
 * opens a libavcodec decoder and enters it in a locked table of live handles, where the other
 * calls look their handle up before using it. ICDecompress first brings the decoder to the right
 * frame, then either converts raw bytes straight from the caller's buffer or goes through Decode
 * and Convert. Convert copies palette indices, moves packed RGB bytes or falls back on swscale.
 * The decoder keeps reference pictures between calls, so last_stream and last_frame decide whether
 * the next frame may simply follow.
 */
#include "platform/media/video_decompressor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/media/avi_stream.h"
#include "platform/media/media_libraries.h"
#include "platform/media/packed_rows.h"

namespace platform::media {
namespace {

// The pixel layouts that can be written. kNone marks a format that cannot, and Acceptable refuses
// it before a conversion starts.
enum class OutputKind { kIndexed, kRgb555, kRgb565, kBgr24, kBgra32, kNone };

struct Decompressor {
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  // Keeps the latest picture until the next Decode lets it go, so Convert and LearnRawPlace must
  // run before that.
  AVFrame* frame = nullptr;
  // Stays null until a conversion needs swscale.
  SwsContext* scaler = nullptr;
  std::weak_ptr<AviStream> stream;
  std::vector<std::uint32_t> palette;  // from the input format, for palettized streams
  bool palettized = false;
  int width = 0;
  // A row count without sign; whether rows run up or down is read from each output format instead.
  int height = 0;
  // Compared with the current stream's address and not dereferenced, so it holds no claim on the
  // stream's life.
  const AviStream* last_stream = nullptr;
  // The frame expected next is last_frame + 1. With -2 not even frame 0 counts as following,
  // because 0 - 1 is -1, so the next frame of a stream starts with a flush.
  win::LONG last_frame = -2;
  // Receives the frames read again after a seek; kept so that its memory is reused.
  std::vector<std::uint8_t> scratch;
  // Packet memory handed out again once the decoder lets go of it: a fresh block for every frame
  // would fault in its pages each time (a raw frame is a megabyte).
  AVBufferPool* packets = nullptr;
  // The largest frame a pool block can take, without the decoder's padding. It does not shrink.
  std::size_t packet_bytes = 0;
  // Raw frames: where the decoder found the picture in a frame's bytes, learnt from the first one
  // it decoded without copying them. Later frames of the same size are converted straight from the
  // caller's bytes by it (the raw decoder keeps no state from frame to frame).
  struct RawPlace {
    std::weak_ptr<AviStream> stream;  // the frames' stream, empty for bytes of no stream
    std::size_t size = 0;
    std::ptrdiff_t offset = 0;  // of the first row of the picture
    int linesize = 0;           // negative for bottom-up rows
    AVPixelFormat format = AV_PIX_FMT_NONE;
  };
  std::optional<RawPlace> raw_place;

  // The library's free functions accept null, so a decompressor that ICLocate gives up on halfway
  // is released here as well.
  ~Decompressor() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    av_buffer_pool_uninit(&packets);
  }
};

// Allocated once and not deleted, so the lock stays usable while other static objects are
// destroyed at exit.
std::mutex& TableLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The live handles, to be read or changed under TableLock. An entry owns its Decompressor until
// ICClose takes it out.
std::vector<Decompressor*>& Table() {
  static auto* table = new std::vector<Decompressor*>;
  return *table;
}

// Compares the handle as a plain address before anything reads through it, so a closed or made-up
// handle gives null. The lock covers the search alone: a caller must not close a handle while
// another thread still works with it.
Decompressor* Find(win::HIC handle) {
  std::lock_guard<std::mutex> guard(TableLock());
  auto& t = Table();
  auto it = std::find(t.begin(), t.end(), reinterpret_cast<Decompressor*>(handle));
  return it == t.end() ? nullptr : *it;
}

// The format must have its three masks directly behind the biSize bytes of the header, as nothing
// here checks for them.
const win::DWORD* Masks(const win::BITMAPINFOHEADER* h) {
  return reinterpret_cast<const win::DWORD*>(reinterpret_cast<const std::uint8_t*>(h) + h->biSize);
}

OutputKind KindOf(const win::BITMAPINFOHEADER* out) {
  switch (out->biBitCount) {
    case 8:
      return out->biCompression == win::BI_RGB ? OutputKind::kIndexed : OutputKind::kNone;
    case 15:
      return out->biCompression == win::BI_RGB ? OutputKind::kRgb555 : OutputKind::kNone;
    case 16:
      // Without masks a 16-bit DIB means 5-5-5; 5-6-5 has to be spelled out by its masks.
      if (out->biCompression == win::BI_RGB) return OutputKind::kRgb555;
      if (out->biCompression == win::BI_BITFIELDS) {
        const win::DWORD* m = Masks(out);
        if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return OutputKind::kRgb565;
        if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return OutputKind::kRgb555;
      }
      return OutputKind::kNone;
    case 24:
      return out->biCompression == win::BI_RGB ? OutputKind::kBgr24 : OutputKind::kNone;
    case 32:
      return out->biCompression == win::BI_RGB ? OutputKind::kBgra32 : OutputKind::kNone;
    default:
      return OutputKind::kNone;
  }
}

// Gives the scaler's name for a layout. Indexed output has none here, since Convert copies the
// indices and returns before it reaches the scaler.
AVPixelFormat PixelFormatOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::kRgb555: return AV_PIX_FMT_RGB555LE;
    case OutputKind::kRgb565: return AV_PIX_FMT_RGB565LE;
    case OutputKind::kBgr24: return AV_PIX_FMT_BGR24;
    case OutputKind::kBgra32: return AV_PIX_FMT_BGRA;
    default: return AV_PIX_FMT_NONE;
  }
}

// Bits a pixel takes in memory, which is what the row pitch needs: a 5-5-5 pixel counts as 16 even
// when the format says 15.
int BitsOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::kIndexed: return 8;
    case OutputKind::kRgb555:
    case OutputKind::kRgb565: return 16;
    case OutputKind::kBgr24: return 24;
    default: return 32;
  }
}

// Tests the pixel layout and the size. Nothing is scaled, so a 320 by 240 stream accepts heights
// 240 and -240 but not 160 by 120. A null format passes, as ICLocate and the query use it to ask
// about the input alone; ICDecompress refuses null itself.
bool Acceptable(const Decompressor& d, const win::BITMAPINFOHEADER* out) {
  if (!out) return true;
  const OutputKind kind = KindOf(out);
  if (kind == OutputKind::kNone) return false;
  if (kind == OutputKind::kIndexed && !d.palettized) return false;
  const int h = out->biHeight < 0 ? -out->biHeight : out->biHeight;
  return out->biWidth == d.width && h == d.height;
}

// Sends one frame's bytes to the decoder; the frame it gives back, if any, stays in d.frame.
bool Decode(Decompressor& d, const std::uint8_t* data, std::size_t size, bool* got) {
  *got = false;
  // Gives the previous frame's block back to the pool, unless the decoder still holds a reference
  // to it.
  av_packet_unref(d.packet);
  // The packet's size is an int, and the padding has to fit on top of it.
  if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
  if (d.packets == nullptr || size > d.packet_bytes) {
    // A larger frame: a pool of the new size (blocks still held by the decoder go when it lets go).
    av_buffer_pool_uninit(&d.packets);
    // The pool grows to the largest frame seen. Frames of 600, 900 and 700 bytes make a pool at
    // 600, replace it at 900 and then reuse a 900-byte block for the last.
    d.packet_bytes = std::max(size, d.packet_bytes);
    d.packets = av_buffer_pool_init(d.packet_bytes + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
    if (d.packets == nullptr) return false;
  }
  d.packet->buf = av_buffer_pool_get(d.packets);
  if (d.packet->buf == nullptr) return false;
  d.packet->data = d.packet->buf->data;
  d.packet->size = static_cast<int>(size);
  if (size) std::memcpy(d.packet->data, data, size);
  // Decoders may read a little past the end of their input, and a reused block still has an older
  // frame's bytes there, so the padding is cleared each time.
  std::memset(d.packet->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // The decoder gets the colours as side data of the packet, from where they reach the picture's
  // palette; without them an RGB conversion of indexed pixels would have no colours to use.
  if (d.palettized && !d.palette.empty()) {
    std::uint8_t* side = av_packet_new_side_data(d.packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (side) {
      std::memset(side, 0, AVPALETTE_SIZE);
      std::memcpy(side, d.palette.data(), std::min<std::size_t>(d.palette.size() * 4, AVPALETTE_SIZE));
    }
  }
  // The last picture is let go first: a decoder that draws each frame over the one before copies
  // that picture when somebody still holds it.
  av_frame_unref(d.frame);
  if (avcodec_send_packet(d.codec, d.packet) < 0) return false;
  // EAGAIN means the decoder took the bytes but has no picture yet. That counts as success with
  // got left false, so the callers can tell it from an error.
  const int r = avcodec_receive_frame(d.codec, d.frame);
  if (r == 0) *got = true;
  return r == 0 || r == AVERROR(EAGAIN);
}

// A picture of one plane: its first row, the distance between rows and the layout of its pixels.
struct Plane {
  // The top row of the picture. With a negative linesize this is the row that lies last in memory.
  const std::uint8_t* first_row;
  int linesize;
  AVPixelFormat format;
};

// Pictures of 8-bit red, green and blue bytes into 24- or 32-bit rows (opaque): byte moves, far
// quicker than the scaler's general path for the same result. The layouts are constants of each
// instance, so the compiler can unroll and vectorise the row loop.
template <int Step, int Red, int Blue, bool Alpha, int OutStep>
void MovePackedRows(const Plane& picture, int width, int height, std::uint8_t* first_row, int stride) {
  for (int y = 0; y < height; ++y) {
    // The product is made in ptrdiff_t, since a tall, wide picture can pass the range of int and
    // either step may be negative.
    const std::uint8_t* __restrict from = picture.first_row + static_cast<std::ptrdiff_t>(picture.linesize) * y;
    std::uint8_t* __restrict to = first_row + static_cast<std::ptrdiff_t>(stride) * y;
    // Same pixel size and blue first means the row already has the output's layout, so it is
    // copied whole, the fourth byte of a 32-bit pixel included.
    if constexpr (Step == OutStep && Blue == 0) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * OutStep);
    } else if constexpr (Step == 3 && OutStep == 4) {
      // The last argument tells whether the source has red first.
      PackedRowTo32(from, to, width, Red == 0);
    } else {
      // RGB24 or BGRA into 24-bit rows ends up here. An RGB24 pixel 10 20 30 has Red 0 and Blue 2
      // and is written as 30 20 10; from BGRA the fourth byte is dropped.
      for (int x = 0; x < width; ++x) {
        to[OutStep * x] = from[Step * x + Blue];
        to[OutStep * x + 1] = from[Step * x + 1];
        to[OutStep * x + 2] = from[Step * x + Red];
        if constexpr (OutStep == 4) to[OutStep * x + 3] = Alpha ? from[Step * x + 3] : 0xFF;
      }
    }
  }
}

// Has to agree with the switch in MovePacked: a raw place is learnt for these formats alone,
// because the in-place path has no scaler behind it.
bool IsPackedRgb(AVPixelFormat format) {
  return format == AV_PIX_FMT_BGR24 || format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGRA;
}

// Turns the format known at run time into one of the compiled row loops. False means nothing was
// written and another way must be taken.
template <int OutStep>
bool MovePacked(const Plane& picture, int width, int height, std::uint8_t* first_row, int stride) {
  switch (picture.format) {
    case AV_PIX_FMT_BGR24: MovePackedRows<3, 2, 0, false, OutStep>(picture, width, height, first_row, stride); return true;
    case AV_PIX_FMT_RGB24: MovePackedRows<3, 0, 2, false, OutStep>(picture, width, height, first_row, stride); return true;
    case AV_PIX_FMT_BGRA: MovePackedRows<4, 2, 0, true, OutStep>(picture, width, height, first_row, stride); return true;
    default: return false;
  }
}

// Serves 24- and 32-bit output. For 16-bit output it returns false without touching the rows, and
// Convert goes on to the scaler.
bool ConvertPackedRgb(const Plane& picture, OutputKind kind, int width, int height, std::uint8_t* first_row,
                      int stride) {
  if (kind == OutputKind::kBgr24) return MovePacked<3>(picture, width, height, first_row, stride);
  if (kind == OutputKind::kBgra32) return MovePacked<4>(picture, width, height, first_row, stride);
  return false;
}

// The output's first row (the top of the picture) and the distance to the next one down.
std::uint8_t* OutputRows(const Decompressor& d, const win::BITMAPINFOHEADER* out, void* bits, int* stride) {
  // DIB rows are padded to four bytes. Five pixels of 24 bits are 120 bits, (120 + 31) / 32 gives
  // 4, so the pitch is 16 bytes for 15 bytes of pixels.
  const int pitch = ((d.width * BitsOf(KindOf(out)) + 31) / 32) * 4;
  const bool bottom_up = out->biHeight > 0;
  *stride = bottom_up ? -pitch : pitch;
  // In a bottom-up DIB the top row is stored last. With pitch 16 and height 4 the first row starts
  // at byte 48 and the stride is -16, which brings the fourth row to byte 0.
  return static_cast<std::uint8_t*>(bits) + (bottom_up ? static_cast<std::ptrdiff_t>(pitch) * (d.height - 1) : 0);
}

// After the decoder's first raw picture: where it lies in the bytes it came from, when the decoder
// used them in place.
void LearnRawPlace(Decompressor& d, const std::shared_ptr<AviStream>& stream) {
  const AVFrame& f = *d.frame;
  const auto format = static_cast<AVPixelFormat>(f.format);
  // Other codecs build their pictures from earlier ones, so their bytes could not be shown without
  // the decoder.
  if (d.codec->codec_id != AV_CODEC_ID_RAWVIDEO || !IsPackedRgb(format) || !d.packet->data) return;
  if (f.width != d.width || f.height != d.height) return;
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(d.width) * (format == AV_PIX_FMT_BGRA ? 4 : 3);
  const std::ptrdiff_t size = d.packet->size;
  // Tells where the picture starts only if the decoder pointed the frame into the packet. If it
  // made a copy, the range test below is what turns the place down.
  const std::ptrdiff_t offset = f.data[0] - d.packet->data;
  const std::ptrdiff_t last = offset + static_cast<std::ptrdiff_t>(f.linesize[0]) * (d.height - 1);
  // The top and bottom rows must both lie inside the packet, whichever comes first in memory. For
  // 4 by 2 pixels of BGR24 stored bottom-up, offset is 12, linesize -12 and last 0; the furthest
  // end is 12 + 12 = 24, exactly the packet's size, so it is accepted.
  if (f.linesize[0] == 0 || std::min(offset, last) < 0 || std::max(offset, last) + row > size) return;
  d.raw_place = Decompressor::RawPlace{stream, static_cast<std::size_t>(size), offset, f.linesize[0], format};
}

bool Convert(Decompressor& d, const win::BITMAPINFOHEADER* out, void* bits) {
  const OutputKind kind = KindOf(out);
  int stride = 0;
  std::uint8_t* first_row = OutputRows(d, out, bits, &stride);
  // The output was checked against the size given to ICLocate, so a picture of another size would
  // not match the caller's buffer.
  if (d.frame->width != d.width || d.frame->height != d.height) return false;
  if (kind == OutputKind::kIndexed) {
    if (d.frame->format != AV_PIX_FMT_PAL8) return false;
    for (int y = 0; y < d.height; ++y) {
      // Copies the indices of one row and leaves the padding bytes at its end as they were.
      std::memcpy(first_row + static_cast<std::ptrdiff_t>(stride) * y, d.frame->data[0] + static_cast<std::ptrdiff_t>(d.frame->linesize[0]) * y,
                  static_cast<std::size_t>(d.width));
    }
    return true;
  }
  const Plane picture{d.frame->data[0], d.frame->linesize[0], static_cast<AVPixelFormat>(d.frame->format)};
  if (ConvertPackedRgb(picture, kind, d.width, d.height, first_row, stride)) return true;
  // Returns the same context while formats and size stay the same and builds a new one when the
  // caller changes the output layout.
  d.scaler = sws_getCachedContext(d.scaler, d.width, d.height, static_cast<AVPixelFormat>(d.frame->format), d.width,
                                  d.height, PixelFormatOf(kind), SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!d.scaler) return false;
  std::uint8_t* planes[4] = {first_row, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  // swscale takes the negative stride of a bottom-up output as it is and returns the rows written;
  // anything short of the full height is a failure.
  return sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.height, planes, strides) == d.height;
}

// A raw frame of the size learnt, converted from the caller's bytes; false when the frame needs the
// decoder.
// Whether the raw frames' place was learnt from this stream (or both are of no stream).
bool LearntFrom(const Decompressor& d, const std::shared_ptr<AviStream>& stream) {
  if (!d.raw_place) return false;
  const std::weak_ptr<AviStream>& learnt = d.raw_place->stream;
  // Neither owner coming before the other means both share one control block. This works after the
  // stream is gone, does not mistake a new stream at an old address for it, and treats two empty
  // pointers as equal.
  return !learnt.owner_before(stream) && !stream.owner_before(learnt);
}

bool ConvertRawInPlace(Decompressor& d, const std::shared_ptr<AviStream>& stream, const std::uint8_t* data,
                       std::size_t size, const win::BITMAPINFOHEADER* out, void* bits) {
  // LearnRawPlace checked the offset and rows against this exact size, so a frame of the same size
  // keeps the reads inside the caller's bytes.
  if (!LearntFrom(d, stream) || d.raw_place->size != size) return false;
  const OutputKind kind = KindOf(out);
  if (kind != OutputKind::kBgr24 && kind != OutputKind::kBgra32) return false;
  int stride = 0;
  std::uint8_t* first_row = OutputRows(d, out, bits, &stride);
  const Plane picture{data + d.raw_place->offset, d.raw_place->linesize, d.raw_place->format};
  return ConvertPackedRgb(picture, kind, d.width, d.height, first_row, stride);
}

}  // namespace
}  // namespace platform::media

namespace win {

using platform::media::Decompressor;

// Builds the decompressor in a unique_ptr, so each early return frees what was made so far. The
// handle is the object's address, given out once the decoder is open.
HIC ICLocate(DWORD type, DWORD handler, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD mode) {
  if (type != ICTYPE_VIDEO || mode != ICMODE_DECOMPRESS || !in || in->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  if (!platform::media::LoadFfmpeg()) return nullptr;
  platform::media::PrepareMediaLibraries();
  std::shared_ptr<platform::media::AviStream> stream = platform::media::FindFormatOrigin(in);
  AVCodecID id = AV_CODEC_ID_NONE;
  if (stream) {
    // A format that came from a stream uses that stream's own codec parameters instead of the tag
    // in the header.
    id = stream->Parameters()->codec_id;
  } else if (in->biCompression == BI_RGB) {
    id = AV_CODEC_ID_RAWVIDEO;
  } else {
    // The list of tag tables must end with null. A tag that is in no table gives AV_CODEC_ID_NONE,
    // for which no decoder is found.
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    id = av_codec_get_id(tables, in->biCompression ? in->biCompression : handler);
  }
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return nullptr;

  auto d = std::make_unique<Decompressor>();
  d->width = in->biWidth;
  d->height = in->biHeight < 0 ? -in->biHeight : in->biHeight;
  d->stream = stream;
  // Bounds the pitch: 32768 pixels of 32 bits are 1048576 bits, well inside int. The whole picture
  // would still be 4 GiB, hence the ptrdiff_t offsets elsewhere.
  if (d->width <= 0 || d->height <= 0 || d->width > 32768 || d->height > 32768) return nullptr;
  d->palettized = in->biBitCount <= 8;
  if (d->palettized) {
    // A biClrUsed of zero stands for the full table, so a 4-bit format without it has 16 entries.
    // More than 256 are cut off to fit the palette.
    const DWORD colours = std::min<DWORD>(in->biClrUsed ? in->biClrUsed : (1u << in->biBitCount), 256);
    const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(in) + in->biSize;
    // Indices beyond the format's own table come out opaque black.
    d->palette.assign(256, 0xFF000000u);
    for (DWORD i = 0; i < colours; ++i) {
      const std::uint8_t* q = table + 4 * i;
      // Table entries are stored blue, green, red. Bytes 0x10 0x20 0x30 become 0xFF302010, the
      // ARGB order the decoder expects.
      d->palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
    }
  }
  if (!platform::media::Acceptable(*d, out)) return nullptr;
  d->codec = avcodec_alloc_context3(codec);
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (!d->codec || !d->packet || !d->frame) return nullptr;
  if (stream) {
    // Copies the codec's extra data too, which a bare header cannot supply.
    if (avcodec_parameters_to_context(d->codec, stream->Parameters()) < 0) return nullptr;
  } else {
    d->codec->width = d->width;
    d->codec->height = d->height;
    d->codec->codec_tag = in->biCompression;
    // The tag of an uncompressed format is zero and says nothing of depth, so the raw decoder
    // chooses its pixel layout by this count.
    d->codec->bits_per_coded_sample = in->biBitCount;
  }
  // Several frame threads would hold pictures back for some calls; with one, a frame can come out
  // in the call that sent it.
  d->codec->thread_count = 1;
  if (avcodec_open2(d->codec, codec, nullptr) < 0) return nullptr;
  std::lock_guard<std::mutex> guard(platform::media::TableLock());
  // Entered while d still owns the object, so an exception from push_back frees it and leaves no
  // handle behind.
  platform::media::Table().push_back(d.get());
  return reinterpret_cast<HIC>(d.release());
}

LRESULT ICSendMessage(HIC decompressor, UINT message, UINT_PTR first, UINT_PTR second) {
  Decompressor* d = platform::media::Find(decompressor);
  if (!d) return ICERR_BADHANDLE;
  const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(second);
  switch (message) {
    case ICM_DECOMPRESS_QUERY:
    case ICM_DECOMPRESS_BEGIN:
      // The input format is merely tested for being there, as its contents were settled in
      // ICLocate.
      if (!first || !platform::media::Acceptable(*d, out)) return ICERR_BADFORMAT;
      // Forgets the position, so the next frame is decoded from its key frame even if its number
      // would follow.
      if (message == ICM_DECOMPRESS_BEGIN) d->last_frame = -2;
      return ICERR_OK;
    case ICM_DECOMPRESS_END:
      avcodec_flush_buffers(d->codec);
      d->last_frame = -2;
      d->last_stream = nullptr;
      return ICERR_OK;
    case ICM_DECOMPRESS_GET_PALETTE: {
      auto* target = reinterpret_cast<BITMAPINFOHEADER*>(second);
      if (!target || target->biBitCount != 8 || !d->palettized) return ICERR_UNSUPPORTED;
      auto* table = reinterpret_cast<std::uint8_t*>(target) + target->biSize;
      // Writes 1024 bytes behind the header, in the stored order blue, green, red, zero:
      // 0xFF302010 goes out as 10 20 30 00. The palette has its full 256 entries whenever the
      // format is palettized.
      for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t c = d->palette[i];
        table[4 * i] = static_cast<std::uint8_t>(c);
        table[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        table[4 * i + 2] = static_cast<std::uint8_t>(c >> 16);
        table[4 * i + 3] = 0;
      }
      target->biClrUsed = 256;
      return ICERR_OK;
    }
    default:
      return ICERR_UNSUPPORTED;
  }
}

// Tests, in this order: the handle, the formats, the frame's size, its place in the stream, and
// then whether the decoder is needed at all.
DWORD ICDecompress(HIC decompressor, DWORD, const BITMAPINFOHEADER* in, const void* data,
                   const BITMAPINFOHEADER* out, void* bits) {
  Decompressor* d = platform::media::Find(decompressor);
  if (!d) return static_cast<DWORD>(ICERR_BADHANDLE);
  // The output format is passed anew with each call and may differ from the one queried, so it is
  // checked here again.
  if (!in || !data || !out || !bits || !platform::media::Acceptable(*d, out)) return static_cast<DWORD>(ICERR_BADPARAM);
  std::optional<platform::media::FrameOrigin> origin = platform::media::FindFrameOrigin(data);
  // A buffer with a known origin brings its own byte count; otherwise the header has to give one,
  // and zero is refused.
  std::size_t size = origin ? origin->size : in->biSizeImage;
  if (!origin && size == 0) return static_cast<DWORD>(ICERR_BADPARAM);
  std::shared_ptr<platform::media::AviStream> stream = origin ? origin->stream.lock() : nullptr;
  bool got = false;
  if (stream) {
    const bool follows = d->last_stream == stream.get() && d->last_frame == origin->frame - 1;
    if (!follows) {
      // Drops the pictures kept from the old position, which would otherwise be used as references
      // for the new frame.
      avcodec_flush_buffers(d->codec);
      if (!origin->key) {
        // Decode from the key frame up to the frame before, then leave the stream where it was.
        std::lock_guard<std::mutex> guard(stream->Lock());
        // For frame 57 with a key frame at 50, frames 50 to 56 are decoded for their effect on the
        // decoder and their pictures are thrown away. Frame 57 itself takes the ordinary path
        // below.
        for (LONG f = stream->KeyFrameAtOrBefore(origin->frame); f < origin->frame; ++f) {
          if (stream->ReadFrame(f, d->scratch, nullptr)) {
            platform::media::Decode(*d, d->scratch.data(), d->scratch.size(), &got);
          }
        }
        stream->ReadFrame(origin->frame, d->scratch, nullptr);
      }
    }
    // Noted before decoding, so after a frame that fails the next one still counts as following,
    // without another run from the key frame.
    d->last_stream = stream.get();
    d->last_frame = origin->frame;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (platform::media::ConvertRawInPlace(*d, stream, bytes, size, out, bits)) return static_cast<DWORD>(ICERR_OK);
  if (!platform::media::Decode(*d, bytes, size, &got)) return static_cast<DWORD>(ICERR_ERROR);
  // No picture yet is no error: the caller's bits stay as they were.
  if (!got) return static_cast<DWORD>(ICERR_OK);
  // Learns once per stream. A later frame of another size from the same stream does not replace
  // the place; it goes through the decoder.
  if (!platform::media::LearntFrom(*d, stream)) platform::media::LearnRawPlace(*d, stream);
  return platform::media::Convert(*d, out, bits) ? static_cast<DWORD>(ICERR_OK) : static_cast<DWORD>(ICERR_BADFORMAT);
}

LRESULT ICClose(HIC decompressor) {
  Decompressor* d = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::media::TableLock());
    auto& t = platform::media::Table();
    auto it = std::find(t.begin(), t.end(), reinterpret_cast<Decompressor*>(decompressor));
    if (it == t.end()) return ICERR_BADHANDLE;
    d = *it;
    // Out of the table first, so a second close of the same handle finds nothing and returns
    // ICERR_BADHANDLE instead of deleting twice.
    t.erase(it);
  }
  delete d;
  return ICERR_OK;
}

}  // namespace win
