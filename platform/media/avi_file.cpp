/*
 * Demuxes one video stream of an AVI file with libavformat and serves it through C-style calls
 * that copy frames and format into the caller's memory. Opening resolves the path, loads the
 * libraries and builds an AviStream, whose length, key frames, format and description are worked
 * out once and then only read. Frame reads move a shared demuxer position, so they run under the
 * stream's own lock. Successful copies also record the destination address in process-wide maps
 * under a separate lock, so the stream can later be found from a bare pointer. Those maps hold
 * weak references and do not keep a file open.
 */
#include "platform/media/avi_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include "platform/media/avi_stream.h"
#include "platform/media/media_libraries.h"
#include "platform/system/path_map.h"

namespace win {

// The handle is one owner of the stream among possibly several: code that found the stream through
// the origin maps may hold it too.
struct AviStreamHandle {
  std::shared_ptr<platform::media::AviStream> stream;
};

}  // namespace win

namespace platform::media {
namespace {

// Allocated once and never deleted, like the two maps it guards, so a stream destroyed during
// static destruction can still call ForgetStream.
std::mutex& OriginLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::unordered_map<const void*, FrameOrigin>& FrameOrigins() {
  static auto* map = new std::unordered_map<const void*, FrameOrigin>;
  return *map;
}

std::unordered_map<const void*, std::weak_ptr<AviStream>>& FormatOrigins() {
  static auto* map = new std::unordered_map<const void*, std::weak_ptr<AviStream>>;
  return *map;
}

// Bytes per row, rounded up to a multiple of four. A width of 5 at 24 bits is 120 bits: (120 + 31)
// / 32 = 4 words, so 16 bytes rather than 15.
win::DWORD DibPitch(int width, int bits) {
  return static_cast<win::DWORD>(((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4);
}

// Timestamps serve as frame numbers here, decode time first. A packet with neither time gives -1,
// which is below any valid frame, so ReadFramePacket skips it.
win::LONG FrameOf(const AVPacket* packet) {
  const std::int64_t t = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
  return t == AV_NOPTS_VALUE ? -1 : static_cast<win::LONG>(t);
}

}  // namespace

// Also cleans up after an Open that failed halfway, when the context or packet may still be null.
AviStream::~AviStream() {
  ForgetStream(this);
  av_packet_free(&packet_);
  if (context_) avformat_close_input(&context_);
}

// The parameters belong to the format context, so the pointer is good only while this stream
// lives.
const AVCodecParameters* AviStream::Parameters() const { return context_->streams[stream_index_]->codecpar; }

void PrepareMediaLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Each early return sets an error and drops the only reference, so the destructor closes whatever
// was already opened.
std::shared_ptr<AviStream> AviStream::Open(const std::string& host_path, int index, win::AVIHRESULT* error) {
  PrepareMediaLibraries();
  std::shared_ptr<AviStream> s(new AviStream);
  const AVInputFormat* avi = av_find_input_format("avi");
  AVDictionary* options = nullptr;
  // Limits the demuxer to local files. The dictionary must be freed whether or not the open
  // succeeds, since the call leaves unused options in it.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&s->context_, host_path.c_str(), avi, &options);
  av_dict_free(&options);
  if (opened < 0) {
    s->context_ = nullptr;
    *error = win::AVIERR_FILEOPEN;
    return nullptr;
  }
  // The index counts video streams only: with audio at 0 and video at 1 and 2, index 1 selects
  // container stream 2.
  int seen = 0;
  for (unsigned i = 0; i < s->context_->nb_streams; ++i) {
    if (s->context_->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (seen++ == index) {
      s->stream_index_ = static_cast<int>(i);
      break;
    }
  }
  if (s->stream_index_ < 0) {
    *error = win::AVIERR_NODATA;
    return nullptr;
  }
  // Lets the demuxer drop the other streams' packets. ReadNextPacket still checks the stream
  // number of each packet.
  for (unsigned i = 0; i < s->context_->nb_streams; ++i) {
    if (static_cast<int>(i) != s->stream_index_) s->context_->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* st = s->context_->streams[s->stream_index_];
  const AVCodecParameters* p = st->codecpar;
  if (p->width <= 0 || p->height <= 0 || p->width > 32768 || p->height > 32768) {
    *error = win::AVIERR_BADFORMAT;
    return nullptr;
  }

  // Frames by the index: their count, the largest and which are key frames.
  std::int64_t largest = 0;
  const int entries = avformat_index_get_entries_count(st);
  std::int64_t frames = st->nb_frames;
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (!e || e->timestamp < 0 || e->timestamp > 0x7FFFFFFF) continue;
    // The larger of the header's count and the index's reach wins: 100 declared frames and an
    // entry at timestamp 119 give a length of 120.
    frames = std::max<std::int64_t>(frames, e->timestamp + 1);
    largest = std::max<std::int64_t>(largest, e->size);
  }
  frames = std::clamp<std::int64_t>(frames, 0, 0x7FFFFFFF);
  s->length_ = static_cast<win::LONG>(frames);
  // The map is capped at 16,777,216 frames whatever length is declared. Key frames past the cap
  // are not recorded, and the loop below ignores them.
  s->key_frames_.assign(static_cast<std::size_t>(std::min<std::int64_t>(frames, 1 << 24)), false);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (e && (e->flags & AVINDEX_KEYFRAME) && e->timestamp >= 0 &&
        e->timestamp < static_cast<std::int64_t>(s->key_frames_.size())) {
      s->key_frames_[static_cast<std::size_t>(e->timestamp)] = true;
    }
  }

  // The format: the header, then the colour table of a palettized stream.
  const int bits = p->bits_per_coded_sample > 0 ? p->bits_per_coded_sample : 24;
  std::size_t colours = 0;
  const std::uint8_t* table = nullptr;
  if (bits <= 8 && p->extradata_size > 0) {
    // Room for a full palette at four bytes a colour: 1024 bytes at 8 bits, 64 at 4 bits. Dividing
    // and multiplying by 4 drops a partial last entry.
    const std::size_t room = static_cast<std::size_t>(4) << bits;
    const std::size_t bytes = std::min<std::size_t>(room, static_cast<std::size_t>(p->extradata_size)) / 4 * 4;
    colours = bytes / 4;
    // The table is taken from the end of the extra data: with 70 bytes at 4 bits, the last 64 are
    // used, from offset 6.
    table = p->extradata + p->extradata_size - bytes;
  }
  win::BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = p->width;
  header.biHeight = p->height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<win::WORD>(bits);
  header.biCompression = p->codec_tag;
  // Only uncompressed frames have a size that follows from the dimensions; other codecs get 0.
  header.biSizeImage = p->codec_tag == win::BI_RGB ? DibPitch(p->width, bits) * static_cast<win::DWORD>(p->height) : 0;
  header.biClrUsed = static_cast<win::DWORD>(colours);
  s->format_.resize(sizeof(header) + colours * 4);
  std::memcpy(s->format_.data(), &header, sizeof(header));
  if (colours) std::memcpy(s->format_.data() + sizeof(header), table, colours * 4);

  win::AVISTREAMINFOA& info = s->info_;
  info.fccType = win::streamtypeVIDEO;
  info.fccHandler = p->codec_tag;
  // Rate over scale is frames per second: a time base of 1001/30000 gives scale 1001 and rate
  // 30000, about 29.97. The fallback of 1 keeps a caller's division from meeting zero.
  info.dwScale = static_cast<win::DWORD>(st->time_base.num > 0 ? st->time_base.num : 1);
  info.dwRate = static_cast<win::DWORD>(st->time_base.den > 0 ? st->time_base.den : 1);
  info.dwLength = static_cast<win::DWORD>(s->length_);
  info.dwSuggestedBufferSize = static_cast<win::DWORD>(std::min<std::int64_t>(largest, 0x7FFFFFFF));
  info.dwQuality = 0xFFFFFFFFu;
  info.rcFrame = {0, 0, p->width, p->height};
  *error = win::AVIERR_OK;
  return s;
}

bool AviStream::ReadNextPacket(AVPacket* packet) {
  while (true) {
    av_packet_unref(packet);
    if (av_read_frame(context_, packet) < 0) return false;
    if (packet->stream_index == stream_index_) return true;
  }
}

// An out-of-range n returns before the demuxer is touched, so the reading position and the held
// packet survive it.
const AVPacket* AviStream::ReadFramePacket(win::LONG n, bool* key) {
  if (n < 0 || n >= length_) return nullptr;
  if (!packet_ && !(packet_ = av_packet_alloc())) return nullptr;
  // Sequential reads skip the seek. With key frames at 0 and 30, asking for 42 after 10 seeks to
  // 30, and the loop below discards 30 to 41.
  if (n != next_frame_) {
    if (av_seek_frame(context_, stream_index_, n, AVSEEK_FLAG_BACKWARD) < 0) {
      av_packet_unref(packet_);
      next_frame_ = -1;
      return nullptr;
    }
  }
  bool found = false;
  while (ReadNextPacket(packet_)) {
    const win::LONG at = FrameOf(packet_);
    // Reaching a later frame without meeting n means the file has no packet for n, so the search
    // stops as a failure.
    if (at < n) continue;
    if (at == n) found = true;
    break;
  }
  if (!found) {
    av_packet_unref(packet_);
    // No valid n equals -1, so the next read has to seek instead of trusting an unknown position.
    next_frame_ = -1;
    return nullptr;
  }
  if (key) *key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
  next_frame_ = n + 1;
  return packet_;
}

// Copies the packet, so the bytes outlive the next read. It takes no lock itself, so the caller
// must hold Lock().
bool AviStream::ReadFrame(win::LONG n, std::vector<std::uint8_t>& bytes, bool* key) {
  const AVPacket* packet = ReadFramePacket(n, key);
  if (!packet) return false;
  bytes.assign(packet->data, packet->data + packet->size);
  return true;
}

// Starts no higher than the last mapped frame. A negative n or an empty map skips the loop and
// gives 0.
win::LONG AviStream::KeyFrameAtOrBefore(win::LONG n) const {
  for (win::LONG k = std::min<win::LONG>(n, static_cast<win::LONG>(key_frames_.size()) - 1); k >= 0; --k) {
    if (key_frames_[static_cast<std::size_t>(k)]) return k;
  }
  return 0;
}

// Keyed by address alone: reading another frame into the same buffer replaces the earlier record.
void RecordFrameOrigin(const void* buffer, const FrameOrigin& origin) {
  std::lock_guard<std::mutex> guard(OriginLock());
  FrameOrigins()[buffer] = origin;
}

std::optional<FrameOrigin> FindFrameOrigin(const void* buffer) {
  std::lock_guard<std::mutex> guard(OriginLock());
  auto it = FrameOrigins().find(buffer);
  if (it == FrameOrigins().end()) return std::nullopt;
  return it->second;
}

void RecordFormatOrigin(const void* format, const std::shared_ptr<AviStream>& stream) {
  std::lock_guard<std::mutex> guard(OriginLock());
  FormatOrigins()[format] = stream;
}

// Null means either that the address was not recorded or that its stream has gone. A non-null
// result keeps the stream open while the caller holds it.
std::shared_ptr<AviStream> FindFormatOrigin(const void* format) {
  std::lock_guard<std::mutex> guard(OriginLock());
  auto it = FormatOrigins().find(format);
  return it == FormatOrigins().end() ? nullptr : it->second.lock();
}

void ForgetStream(const AviStream* stream) {
  std::lock_guard<std::mutex> guard(OriginLock());
  auto same = [stream](const std::weak_ptr<AviStream>& w) {
    auto s = w.lock();
    // When the destructor calls this, the weak references have already expired, so the first test
    // is the one that matches. It also sweeps out records of other streams that are gone.
    return !s || s.get() == stream;
  };
  std::erase_if(FrameOrigins(), [&](const auto& entry) { return same(entry.second.stream); });
  std::erase_if(FormatOrigins(), [&](const auto& entry) { return same(entry.second); });
}

}  // namespace platform::media

namespace win {
namespace {

std::atomic<int> g_file_init{0};

}  // namespace

void AVIFileInit() { ++g_file_init; }

void AVIFileExit() {
  if (g_file_init > 0) --g_file_init;
}

AVIHRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, const char* file, DWORD type, LONG index, UINT mode,
                                  void* handler) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || type != streamtypeVIDEO || index < 0 || mode != OF_READ || handler) return AVIERR_BADPARAM;
  // The longest accepted path is 259 characters, leaving room for the terminator in 260.
  if (std::strlen(file) >= 260) return AVIERR_FILEOPEN;
  paths::HostPath host;
  if (paths::ResolveToHost(file, host) != 0 || !host.exists) return AVIERR_FILEOPEN;
  // Must succeed before Open, which calls into the libraries straight away.
  if (!platform::media::LoadFfmpeg()) return AVIERR_FILEOPEN;
  AVIHRESULT error = AVIERR_OK;
  std::shared_ptr<platform::media::AviStream> s = platform::media::AviStream::Open(host.path, index, &error);
  if (!s) return error;
  *stream = new AviStreamHandle{std::move(s)};
  return AVIERR_OK;
}

// The position is ignored, as one format covers the whole stream. A full 8-bit palette makes it 40
// + 1024 = 1064 bytes.
AVIHRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, void* format, LONG* size) {
  if (!stream || !size) return AVIERR_BADPARAM;
  const std::vector<std::uint8_t>& f = stream->stream->Format();
  const LONG needed = static_cast<LONG>(f.size());
  if (!format) {
    *size = needed;
    return AVIERR_OK;
  }
  if (*size < needed) {
    *size = needed;
    return AVIERR_BUFFERTOOSMALL;
  }
  std::memcpy(format, f.data(), f.size());
  *size = needed;
  // Recorded only after a real copy, so size queries leave no entry for the address.
  platform::media::RecordFormatOrigin(format, stream->stream);
  return AVIERR_OK;
}

AVIHRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  if (!stream || !info || size < 0) return AVIERR_BADPARAM;
  // A smaller size copies just the leading part of the structure; a larger one leaves the rest of
  // the caller's memory untouched.
  std::memcpy(info, &stream->stream->Info(), std::min<std::size_t>(sizeof(AVISTREAMINFOA), static_cast<std::size_t>(size)));
  return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM stream) { return stream ? stream->stream->Length() : -1; }

AVIHRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG buffer_size, LONG* bytes,
                         LONG* samples_read) {
  // Cleared before any check, so a failed call reports zero bytes and zero samples. A request for
  // several samples still yields one.
  if (bytes) *bytes = 0;
  if (samples_read) *samples_read = 0;
  if (!stream || samples < 1 || buffer_size < 0) return AVIERR_BADPARAM;
  platform::media::AviStream& s = *stream->stream;
  bool key = false;
  std::size_t size = 0;
  {
    // Held through the copy, because the packet belongs to the stream and another read would
    // overwrite it.
    std::lock_guard<std::mutex> guard(s.Lock());
    // Straight from the demuxer's packet into the caller's buffer.
    const AVPacket* packet = s.ReadFramePacket(start, &key);
    if (!packet) return AVIERR_FILEREAD;
    size = static_cast<std::size_t>(packet->size);
    // A size query still reads the packet and advances the position: after querying frame 5 the
    // stream expects 6, so reading 5 next seeks again.
    if (!buffer) {
      if (bytes) *bytes = static_cast<LONG>(size);
      return AVIERR_OK;
    }
    if (size > static_cast<std::size_t>(buffer_size)) return AVIERR_BUFFERTOOSMALL;
    if (size != 0) std::memcpy(buffer, packet->data, size);
  }
  if (bytes) *bytes = static_cast<LONG>(size);
  if (samples_read) *samples_read = 1;
  // Done after the stream's lock is released, so the two locks are not nested here.
  platform::media::RecordFrameOrigin(buffer, {stream->stream, start, size, key});
  return AVIERR_OK;
}

// The file closes here only if no one else still owns the stream. A null handle is harmless, as
// deleting null does nothing.
DWORD AVIStreamRelease(PAVISTREAM stream) {
  delete stream;
  return 0;
}

}  // namespace win
