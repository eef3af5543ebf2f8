#include "platform/media/qt_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/dialogs/file_dialog.h"
#include "platform/media/movie_compress.h"
#include "platform/media/movie_model.h"
#include "platform/system/path_map.h"

namespace qt {
namespace {

constexpr int kSoundRate = 44100;  // saved movies and AVI files; DV takes 48 kHz

// The host path an FSSpec names, for writing: its folder must exist.
bool HostForWriting(const FSSpec* file, std::string* host) {
  if (!file || file->name[0] == 0) return false;
  win::paths::HostPath resolved;
  const std::string name(reinterpret_cast<const char*>(file->name + 1), file->name[0]);
  if (win::paths::ResolveToHost(name, resolved) != 0 || !resolved.parent_exists) return false;
  *host = resolved.path;
  return true;
}

// Decodes `duration` (movie time) of a sound stream from `start` into 16-bit stereo frames at `rate`,
// appended to `out`; what the file lacks is silence.
bool DecodeSoundSegment(const platform::media::SourceStream& source, TimeValue64 start, TimeValue64 duration, int rate,
                        std::vector<std::int16_t>& out) {
  const std::int64_t first = av_rescale(start, rate, kMovieTimeScale);
  const std::int64_t wanted = av_rescale(start + duration, rate, kMovieTimeScale) - first;
  const std::size_t base = out.size();
  out.resize(base + static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0)) * 2, 0);
  OSErr error = noErr;
  AVFormatContext* context = platform::media::OpenMovieLibraryFile(source.HostPath(), &error);
  if (!context) return false;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = false;
  do {
    if (source.Index() >= static_cast<int>(context->nb_streams)) break;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      if (static_cast<int>(i) != source.Index()) context->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* st = context->streams[source.Index()];
    // From the packet at or before the start: the first frame's time tells where decoding stands.
    if (start > 0) av_seek_frame(context, source.Index(), av_rescale_q(start, AVRational{1, kMovieTimeScale}, st->time_base),
                                 AVSEEK_FLAG_BACKWARD);
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder || !packet || !frame || !(codec = avcodec_alloc_context3(decoder))) break;
    if (avcodec_parameters_to_context(codec, st->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) break;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
      break;
    }
    // Output frames counted from the stream's start; the segment's are kept.
    std::int64_t position = -1;
    std::vector<std::int16_t> converted;
    auto keep = [&](int count) {
      for (int i = 0; i < count; ++i, ++position) {
        const std::int64_t at = position - first;
        if (at < 0 || at >= wanted) continue;
        out[base + static_cast<std::size_t>(at) * 2] = converted[static_cast<std::size_t>(i) * 2];
        out[base + static_cast<std::size_t>(at) * 2 + 1] = converted[static_cast<std::size_t>(i) * 2 + 1];
      }
    };
    bool more = true;
    while (more && position < first + wanted) {
      int r = avcodec_receive_frame(codec, frame);
      if (r == AVERROR(EAGAIN)) {
        if (av_read_frame(context, packet) < 0) {
          avcodec_send_packet(codec, nullptr);
        } else {
          if (packet->stream_index == source.Index()) avcodec_send_packet(codec, packet);
          av_packet_unref(packet);
        }
        continue;
      }
      if (r < 0) {
        more = false;
        const int room = swr_get_out_samples(resampler, 0);
        if (room <= 0) break;
        converted.resize(static_cast<std::size_t>(room) * 2);
        std::uint8_t* data = reinterpret_cast<std::uint8_t*>(converted.data());
        const int made = swr_convert(resampler, &data, room, nullptr, 0);
        if (made > 0) keep(made);
        break;
      }
      if (position < 0) {
        const std::int64_t pts = frame->best_effort_timestamp;
        position = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, st->time_base, AVRational{1, rate});
      }
      const int room = swr_get_out_samples(resampler, frame->nb_samples);
      converted.resize(static_cast<std::size_t>(std::max(room, 0)) * 2);
      std::uint8_t* data = reinterpret_cast<std::uint8_t*>(converted.data());
      const int made = swr_convert(resampler, &data, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                   frame->nb_samples);
      if (made > 0) keep(made);
    }
    ok = true;
  } while (false);
  swr_free(&resampler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&context);
  return ok;
}

// The movie's first enabled sound track as 16-bit stereo frames at `rate`; false without one.
bool MovieSoundFrames(Movie movie, int rate, std::vector<std::int16_t>& out) {
  for (const auto& t : movie->tracks) {
    if (!t->enabled || t->media_type != SoundMediaType || t->Duration() <= 0) continue;
    for (const Segment& s : t->edits) {
      if (s.source) {
        if (!DecodeSoundSegment(*s.source, s.source_start, s.duration, rate, out)) return false;
      } else {
        out.resize(out.size() + static_cast<std::size_t>(av_rescale(s.duration, rate, kMovieTimeScale)) * 2, 0);
      }
    }
    return true;
  }
  return false;
}

// A 16-bit stereo PCM stream of the muxer.
AVStream* AddSound(AVFormatContext* context, int rate) {
  AVStream* st = avformat_new_stream(context, nullptr);
  if (!st) return nullptr;
  st->time_base = AVRational{1, rate};
  st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
  st->codecpar->sample_rate = rate;
  st->codecpar->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  st->codecpar->bits_per_coded_sample = 16;
  st->codecpar->block_align = 4;
  st->codecpar->bit_rate = static_cast<std::int64_t>(rate) * 32;
  return st;
}

// The frames as packets of `chunk` frames.
bool WriteSound(AVFormatContext* context, AVStream* st, const std::vector<std::int16_t>& frames, std::size_t chunk) {
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  bool ok = true;
  const std::size_t count = frames.size() / 2;
  for (std::size_t at = 0; ok && at < count; at += chunk) {
    const std::size_t n = std::min(chunk, count - at);
    ok = av_new_packet(packet, static_cast<int>(n * 4)) >= 0;
    if (!ok) break;
    std::memcpy(packet->data, frames.data() + at * 2, n * 4);
    packet->stream_index = st->index;
    packet->pts = packet->dts = av_rescale_q(static_cast<std::int64_t>(at), AVRational{1, st->codecpar->sample_rate},
                                             st->time_base);
    packet->duration = av_rescale_q(static_cast<std::int64_t>(n), AVRational{1, st->codecpar->sample_rate}, st->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    ok = av_interleaved_write_frame(context, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

// A file being written by the mov muxer.
class MovWriter {
 public:
  ~MovWriter() {
    sws_freeContext(scaler_);
    avcodec_free_context(&encoder_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (context_) {
      if (context_->pb) avio_closep(&context_->pb);
      avformat_free_context(context_);
    }
  }
  bool Open(const std::string& host) {
    if (avformat_alloc_output_context2(&context_, nullptr, "mov", nullptr) < 0 || !context_) return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    return packet_ && frame_ && avio_open(&context_->pb, host.c_str(), AVIO_FLAG_WRITE) >= 0;
  }
  AVStream* AddVideo(AVCodecID id, int width, int height, int bits) {
    AVStream* st = avformat_new_stream(context_, nullptr);
    if (!st) return nullptr;
    st->time_base = AVRational{1, kMovieTimeScale};
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = id;
    st->codecpar->width = width;
    st->codecpar->height = height;
    st->codecpar->bits_per_coded_sample = bits;
    if (id == AV_CODEC_ID_RAWVIDEO) {
      // Component video: 4:2:2 with signed chroma, under its own type.
      st->codecpar->format = AV_PIX_FMT_YUYV422;
      st->codecpar->codec_tag = MKTAG('y', 'u', 'v', '2');
    }
    return st;
  }
  // An Animation encoder for pictures of this size; its parameters go to the stream.
  bool OpenAnimationEncoder(AVStream* st, int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_QTRLE);
    if (!codec || !(encoder_ = avcodec_alloc_context3(codec))) return false;
    encoder_->width = width;
    encoder_->height = height;
    encoder_->pix_fmt = AV_PIX_FMT_RGB24;
    encoder_->time_base = st->time_base;
    encoder_->gop_size = 1;
    encoder_->thread_count = 1;
    if (avcodec_open2(encoder_, codec, nullptr) < 0 || avcodec_parameters_from_context(st->codecpar, encoder_) < 0)
      return false;
    frame_->format = AV_PIX_FMT_RGB24;
    frame_->width = width;
    frame_->height = height;
    scaler_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                             nullptr, nullptr);
    return scaler_ && av_frame_get_buffer(frame_, 0) >= 0;
  }
  bool Start() {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "video_track_timescale", "600", 0);
    const int r = avformat_write_header(context_, &options);
    av_dict_free(&options);
    return r >= 0;
  }
  bool Write(AVStream* st, const std::uint8_t* data, std::size_t size, TimeValue64 pts, TimeValue64 duration) {
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    packet_->stream_index = st->index;
    packet_->pts = packet_->dts = av_rescale_q(pts, AVRational{1, kMovieTimeScale}, st->time_base);
    packet_->duration = av_rescale_q(duration, AVRational{1, kMovieTimeScale}, st->time_base);
    packet_->flags |= AV_PKT_FLAG_KEY;
    return av_interleaved_write_frame(context_, packet_) >= 0;
  }
  // Encodes a top-down BGRA picture as one Animation frame.
  bool Encode(AVStream* st, const std::vector<std::uint8_t>& bgra, int width, TimeValue64 pts, TimeValue64 duration) {
    if (av_frame_make_writable(frame_) < 0) return false;
    const std::uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {width * 4};
    sws_scale(scaler_, planes, strides, 0, frame_->height, frame_->data, frame_->linesize);
    frame_->pts = pts;
    if (avcodec_send_frame(encoder_, frame_) < 0 || avcodec_receive_packet(encoder_, packet_) < 0) return false;
    packet_->stream_index = st->index;
    packet_->pts = packet_->dts = pts;
    packet_->duration = duration;
    return av_interleaved_write_frame(context_, packet_) >= 0;
  }
  bool Finish() { return av_write_trailer(context_) >= 0; }
  AVFormatContext* context() { return context_; }

 private:
  AVFormatContext* context_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
};

// A movie with no tracks: the movie atom alone, with its header (time scale 600, duration 0).
bool WriteEmptyMovie(const std::string& host) {
  std::uint8_t atom[8 + 108] = {};
  auto put32 = [&atom](std::size_t at, std::uint32_t v) {
    atom[at] = static_cast<std::uint8_t>(v >> 24);
    atom[at + 1] = static_cast<std::uint8_t>(v >> 16);
    atom[at + 2] = static_cast<std::uint8_t>(v >> 8);
    atom[at + 3] = static_cast<std::uint8_t>(v);
  };
  put32(0, sizeof atom);
  put32(4, FourCharCode('m', 'o', 'o', 'v'));
  put32(8, 108);
  put32(12, FourCharCode('m', 'v', 'h', 'd'));
  put32(28, kMovieTimeScale);  // after version, flags, creation and modification times
  put32(36, 0x00010000);        // preferred rate 1.0 (duration 0 before it)
  atom[40] = 0x01;              // preferred volume 1.0
  put32(52, 0x00010000);        // the identity matrix
  put32(68, 0x00010000);
  put32(84, 0x40000000);
  put32(112, 1);                // next track id
  AVIOContext* out = nullptr;
  if (avio_open(&out, host.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  avio_write(out, atom, sizeof atom);
  avio_flush(out);
  const bool ok = out->error == 0;
  return avio_closep(&out) >= 0 && ok;
}

// The recorded samples of a track in edit order; false when a sample's type has no codec here.
bool WriteRecordedTrack(MovWriter& w, const TrackRecord& t) {
  const MediaRecord& media = *t.media;
  if (media.samples.empty()) return true;
  ImageDescription d{};
  if (media.samples.front().description.size() < sizeof d) return false;
  std::memcpy(&d, media.samples.front().description.data(), sizeof d);
  int id = 0;
  std::int16_t depth = 0;
  if (!CodecOfType(d.cType, &id, &depth)) return false;
  AVStream* st = w.AddVideo(static_cast<AVCodecID>(id), d.width, d.height, depth);
  return st != nullptr;
}

bool WriteRecordedSamples(MovWriter& w, AVStream* st, const TrackRecord& t) {
  const MediaRecord& media = *t.media;
  TimeValue64 at = 0;
  for (const Segment& s : t.edits) {
    if (s.media.get() != t.media.get()) {
      at += s.duration;
      continue;
    }
    // The samples whose media time falls in the segment.
    TimeValue64 media_time = 0;
    for (const MediaSample& sample : media.samples) {
      const TimeValue64 start = media_time * kMovieTimeScale / media.scale;
      const TimeValue64 length = sample.duration * kMovieTimeScale / media.scale;
      media_time += sample.duration;
      if (start + length <= s.source_start || start >= s.source_start + s.duration) continue;
      const TimeValue64 from = std::max(start, s.source_start);
      const TimeValue64 to = std::min(start + length, s.source_start + s.duration);
      if (!w.Write(st, sample.data.data(), sample.data.size(), at + from - s.source_start, to - from)) return false;
    }
    at += s.duration;
  }
  return true;
}

// A video track of file sources, each frame its edit list shows encoded as Animation.
bool WriteSourceTrack(MovWriter& w, AVStream* st, Movie movie, const TrackRecord& t) {
  TimeValue64 at = 0;
  std::vector<std::uint8_t> bgra;
  for (const Segment& s : t.edits) {
    if (s.source) {
      const TimeValue64 frame = std::max<TimeValue64>(s.source->FrameDuration(), 1);
      TimeValue64 time = 0;
      while (time < s.duration) {
        // The frame shown at this time lasts to the source's next frame or the segment's end.
        const TimeValue64 source_time = s.source_start + time;
        const TimeValue64 next = std::min(s.duration, (source_time / frame + 1) * frame - s.source_start);
        int width = 0;
        int height = 0;
        if (!MovieFrameAt(movie, at + time, bgra, &width, &height) || width != st->codecpar->width ||
            height != st->codecpar->height || !w.Encode(st, bgra, width, at + time, next - time)) {
          return false;
        }
        time = next;
      }
    }
    at += s.duration;
  }
  return true;
}

}  // namespace

Movie FlattenMovieData(Movie movie, long, const FSSpec* file, OSType, std::int16_t, long) {
  std::string host;
  if (!IsLiveMovie(movie) || !HostForWriting(file, &host)) {
    SetMoviesError(IsLiveMovie(movie) && file ? fnfErr : paramErr);
    return nullptr;
  }
  // The tracks written: recorded video keeps its samples; the first video track of files is
  // encoded again.
  const TrackRecord* recorded = nullptr;
  const TrackRecord* source_video = nullptr;
  for (const auto& t : movie->tracks) {
    if (!t->enabled || t->media_type != VideoMediaType || t->Duration() <= 0) continue;
    const bool made = std::any_of(t->edits.begin(), t->edits.end(), [](const Segment& s) { return s.media != nullptr; });
    if (made && t->media && !t->media->samples.empty() && !recorded) recorded = t.get();
    if (!made && !source_video) source_video = t.get();
  }
  OSErr error = noErr;
  std::vector<std::int16_t> sound;
  const bool with_sound = MovieSoundFrames(movie, kSoundRate, sound);
  if (!recorded && !source_video && !with_sound) {
    if (!WriteEmptyMovie(host)) error = ioErr;
  } else {
    MovWriter w;
    AVStream* recorded_stream = nullptr;
    AVStream* source_stream = nullptr;
    bool ok = w.Open(host);
    if (ok && recorded) {
      ok = WriteRecordedTrack(w, *recorded);
      if (ok) recorded_stream = w.context()->streams[w.context()->nb_streams - 1];
    }
    if (ok && source_video) {
      const Fixed width = source_video->width;
      const Fixed height = source_video->height;
      source_stream = w.AddVideo(AV_CODEC_ID_QTRLE, width >> 16, height >> 16, 24);
      ok = source_stream && w.OpenAnimationEncoder(source_stream, width >> 16, height >> 16);
    }
    AVStream* sound_stream = ok && with_sound ? AddSound(w.context(), kSoundRate) : nullptr;
    ok = ok && (!with_sound || sound_stream) && w.Start();
    if (ok && recorded_stream) ok = WriteRecordedSamples(w, recorded_stream, *recorded);
    if (ok && source_stream) ok = WriteSourceTrack(w, source_stream, movie, *source_video);
    if (ok && sound_stream) ok = WriteSound(w.context(), sound_stream, sound, 1024);
    ok = ok && w.Finish();
    if (!ok) error = ioErr;
  }
  SetMoviesError(error);
  if (error != noErr) return nullptr;
  // The answer is the written movie itself, opened again.
  std::int16_t ref = 0;
  Movie flat = nullptr;
  FSSpec spec = *file;
  if (OpenMovieFile(&spec, &ref, fsRdPerm) == noErr) {
    NewMovieFromFile(&flat, ref, nullptr, nullptr, 0, nullptr);
    CloseMovieFile(ref);
  }
  SetMoviesError(noErr);
  return flat;
}

namespace {

// Exports: every frame of the movie's first video track at a fixed rate, through one encoder into
// one muxer.
struct Export {
  const char* format;
  AVCodecID codec;
  AVPixelFormat pixels;
  int width;   // 0: the movie's size
  int height;
  AVRational frame;  // one frame's length in seconds; {0, 0}: the movie's own frame length
  int sound_rate;    // the sound track's, as 16-bit stereo PCM
};

// The length of the movie's first picture in movie time (its source frame, or its first recorded
// frame); 60 (a tenth of a second) when there is none.
TimeValue64 FirstFrameLength(const TrackRecord& t) {
  for (const Segment& s : t.edits) {
    if (s.source) return std::max<TimeValue64>(s.source->FrameDuration(), 1);
    if (s.media && !s.media->samples.empty())
      return std::max<TimeValue64>(s.media->samples.front().duration * kMovieTimeScale / s.media->scale, 1);
  }
  return kMovieTimeScale / 10;
}

OSErr WriteExport(Movie movie, const std::string& host, const Export& e) {
  const TrackRecord* video = nullptr;
  for (const auto& t : movie->tracks) {
    if (t->enabled && t->media_type == VideoMediaType && t->Duration() > 0) {
      video = t.get();
      break;
    }
  }
  if (!video) return paramErr;
  const int width = e.width ? e.width : video->width >> 16;
  const int height = e.height ? e.height : video->height >> 16;
  if (width <= 0 || height <= 0) return paramErr;
  AVRational frame = e.frame;
  if (frame.den == 0) frame = av_make_q(static_cast<int>(FirstFrameLength(*video)), kMovieTimeScale);
  av_reduce(&frame.num, &frame.den, frame.num, frame.den, INT32_MAX);
  const TimeValue64 duration = video->Duration();
  const std::int64_t count =
      std::max<std::int64_t>(1, av_rescale_rnd(duration, frame.den, static_cast<std::int64_t>(frame.num) * kMovieTimeScale,
                                               AV_ROUND_UP));

  AVFormatContext* context = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* picture = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* scaler = nullptr;
  OSErr error = ioErr;
  do {
    const AVCodec* codec = avcodec_find_encoder(e.codec);
    if (!picture || !packet || !codec) break;
    if (avformat_alloc_output_context2(&context, nullptr, e.format, nullptr) < 0 || !context) break;
    AVStream* st = avformat_new_stream(context, nullptr);
    if (!st || !(encoder = avcodec_alloc_context3(codec))) break;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = e.pixels;
    encoder->time_base = frame;
    encoder->framerate = av_inv_q(frame);
    encoder->thread_count = 1;
    if (e.codec == AV_CODEC_ID_DVVIDEO) encoder->sample_aspect_ratio = AVRational{10, 11};
    if (context->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0 || avcodec_parameters_from_context(st->codecpar, encoder) < 0) {
      error = codecErr;
      break;
    }
    st->time_base = frame;
    picture->format = e.pixels;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) break;
    std::vector<std::int16_t> sound;
    AVStream* sound_stream = nullptr;
    if (MovieSoundFrames(movie, e.sound_rate, sound) && !(sound_stream = AddSound(context, e.sound_rate))) break;
    if (avio_open(&context->pb, host.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(context, nullptr) < 0) break;
    bool ok = true;
    std::vector<std::uint8_t> bgra;
    int source_width = 0;
    int source_height = 0;
    auto drain = [&]() {
      while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        av_packet_rescale_ts(packet, encoder->time_base, st->time_base);
        packet->stream_index = st->index;
        ok = av_interleaved_write_frame(context, packet) >= 0;
      }
    };
    for (std::int64_t k = 0; ok && k < count; ++k) {
      const TimeValue64 at = av_rescale(k * frame.num, kMovieTimeScale, frame.den);
      std::vector<std::uint8_t> next;
      int w = 0;
      int h = 0;
      // A gap shows the frame before it (black before the first).
      if (MovieFrameAt(movie, at, next, &w, &h)) {
        bgra.swap(next);
        source_width = w;
        source_height = h;
      }
      if (bgra.empty()) {
        source_width = width;
        source_height = height;
        bgra.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
      }
      scaler = sws_getCachedContext(scaler, source_width, source_height, AV_PIX_FMT_BGRA, width, height, e.pixels,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!scaler || av_frame_make_writable(picture) < 0) {
        ok = false;
        break;
      }
      const std::uint8_t* planes[1] = {bgra.data()};
      const int strides[1] = {source_width * 4};
      sws_scale(scaler, planes, strides, 0, source_height, picture->data, picture->linesize);
      picture->pts = k;
      ok = avcodec_send_frame(encoder, picture) >= 0;
      drain();
    }
    if (ok) ok = avcodec_send_frame(encoder, nullptr) >= 0;
    drain();
    // The sound in packets of about a frame.
    if (ok && sound_stream)
      ok = WriteSound(context, sound_stream, sound,
                      static_cast<std::size_t>(std::max<std::int64_t>(1, av_rescale(e.sound_rate, frame.num, frame.den))));
    if (ok && av_write_trailer(context) >= 0) error = noErr;
  } while (false);
  sws_freeContext(scaler);
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&encoder);
  if (context) {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
  return error;
}

}  // namespace

OSErr ConvertMovieToFile(Movie movie, Track, const FSSpec* outputFile, OSType fileType, OSType, std::int16_t,
                         std::int16_t*, long, void*) {
  std::string host;
  OSErr error = noErr;
  if (!IsLiveMovie(movie) || !outputFile) {
    error = paramErr;
  } else if (!HostForWriting(outputFile, &host)) {
    error = fnfErr;
  } else if (fileType == FourCharCode('V', 'f', 'W', ' ')) {
    error = WriteExport(movie, host, Export{"avi", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24, 0, 0, AVRational{0, 0}, kSoundRate});
  } else if (fileType == FourCharCode('d', 'v', 'c', '!')) {
    error = WriteExport(movie, host, Export{"dv", AV_CODEC_ID_DVVIDEO, AV_PIX_FMT_YUV411P, 720, 480, AVRational{1001, 30000}, 48000});
  } else {
    error = paramErr;
  }
  SetMoviesError(error);
  return error;
}

// The open-file dialog over every file; the chosen Windows path, cut to 255 bytes, is the reply's
// name.
void StandardGetFilePreview(void*, std::int16_t, const OSType*, StandardFileReply* reply) {
  if (reply == nullptr) return;
  *reply = StandardFileReply{};
  char path[512] = {};
  win::OPENFILENAMEA open{};
  open.lStructSize = win::kOpenFileNameSize32;
  open.lpstrFilter = "All files (*.*)\0*.*\0";
  open.nFilterIndex = 1;
  open.lpstrFile = path;
  open.nMaxFile = sizeof path;
  open.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY | win::OFN_NOCHANGEDIR;
  if (!win::GetOpenFileNameA(&open)) return;
  const std::size_t length = std::min<std::size_t>(std::strlen(path), 255);
  reply->sfGood = 1;
  reply->sfFile.name[0] = static_cast<unsigned char>(length);
  std::memcpy(reply->sfFile.name + 1, path, length);
}

OSErr QTGetEffectsList(QTAtomContainer* list, long, long, long) {
  if (list != nullptr) *list = nullptr;
  return featureUnsupported;
}

}  // namespace qt
