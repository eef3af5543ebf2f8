/*
 * Lists the usable video and sound streams of a movie file, and decodes video frames of one stream
 * into a 32-bit BGRA buffer. Probing opens the file, describes its streams and closes it; a
 * SourceStream opens the file again for itself at its first video request. A request goes from
 * movie time to a frame number, and decoded timestamps are turned back into numbers to compare
 * with it. The decoder's position and the frame shown persist between calls, so moving forward
 * decodes on while moving back seeks.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include "platform/media/avi_stream.h"
#include "platform/media/movie_model.h"

namespace platform::media {
namespace {

constexpr int kMaxSide = 8192;

AVCodecContext* OpenStreamDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  context->thread_count = 1;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

// Multiplies before dividing, in wide arithmetic, and rounds to nearest: 1500 in a base of 1/1000
// gives one and a half times kMovieTimeScale.
qt::TimeValue64 ToMovieTime(std::int64_t value, AVRational base) {
  return av_rescale(value, static_cast<std::int64_t>(qt::kMovieTimeScale) * base.num, base.den);
}

}  // namespace

// On success the caller owns the context and must close it with avformat_close_input; on failure
// the result is null and *error says why.
AVFormatContext* OpenMovieLibraryFile(const std::string& host_path, qt::OSErr* error) {
  PrepareMediaLibraries();
  struct stat info {};
  if (::stat(host_path.c_str(), &info) != 0) {
    *error = errno == ENOENT || errno == ENOTDIR ? qt::fnfErr : qt::ioErr;
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = qt::noMovieFound;
    return nullptr;
  }
  AVFormatContext* context = avformat_alloc_context();
  if (!context) {
    *error = qt::memFullErr;
    return nullptr;
  }
  // Both lists must be in place before the file is opened, which is why the context is allocated
  // by hand. The strings are duplicated because the context frees them.
  context->format_whitelist = av_strdup("mov,mp4,avi,dv,mpeg");
  context->protocol_whitelist = av_strdup("file");
  AVDictionary* options = nullptr;
  av_dict_set(&options, "enable_drefs", "0", 0);
  const int opened = avformat_open_input(&context, ("file:" + host_path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {  // the context is freed on failure
    *error = opened == AVERROR(ENOMEM) ? qt::memFullErr : opened == AVERROR(EACCES) ? qt::permErr : qt::noMovieFound;
    return nullptr;
  }
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    *error = qt::noMovieFound;
    return nullptr;
  }
  *error = qt::noErr;
  return context;
}

std::vector<std::shared_ptr<SourceStream>> ProbeMovieFile(const std::string& host_path, qt::OSErr* error) {
  std::vector<std::shared_ptr<SourceStream>> streams;
  AVFormatContext* context = OpenMovieLibraryFile(host_path, error);
  if (!context) return streams;
  bool any_media = false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* st = context->streams[i];
    const AVCodecParameters* p = st->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // Cover art appears as a video stream. It is passed over before any_media is set, so a file
    // holding nothing else reports noMovieFound rather than codecErr.
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    any_media = true;
    if (!avcodec_find_decoder(p->codec_id)) continue;
    qt::TimeValue64 duration = 0;
    // The stream's own duration comes first, then the container's, which counts in microseconds
    // (2500000 is 2.5 seconds); with neither, the duration stays 0.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
      duration = ToMovieTime(st->duration, st->time_base);
    } else if (context->duration > 0) {
      duration = ToMovieTime(context->duration, AVRational{1, AV_TIME_BASE});
    }
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (p->width <= 0 || p->height <= 0 || p->width > kMaxSide || p->height > kMaxSide) continue;
      const AVRational rate = av_guess_frame_rate(context, const_cast<AVStream*>(st), nullptr);
      if (rate.num <= 0 || rate.den <= 0) continue;
      streams.push_back(std::make_shared<SourceStream>(host_path, static_cast<int>(i), qt::VideoMediaType, p->width,
                                                       p->height, duration, rate.num, rate.den));
    } else {
      streams.push_back(
          std::make_shared<SourceStream>(host_path, static_cast<int>(i), qt::SoundMediaType, 0, 0, duration, 0, 1));
    }
  }
  avformat_close_input(&context);
  if (streams.empty()) *error = any_media ? qt::codecErr : qt::noMovieFound;
  return streams;
}

SourceStream::SourceStream(std::string host_path, int index, qt::OSType type, int width, int height,
                           qt::TimeValue64 duration, std::int64_t rate, std::int64_t scale)
    : host_path_(std::move(host_path)),
      index_(index),
      type_(type),
      width_(width),
      height_(height),
      duration_(duration),
      rate_(rate),
      scale_(scale) {}

// The library's free calls accept null, so a stream whose opening stopped partway is released the
// same way.
SourceStream::~SourceStream() {
  sws_freeContext(scaler_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (context_) avformat_close_input(&context_);
}

// Tries once and remembers the outcome, so a file that failed is not reopened at each request.
bool SourceStream::OpenDecoder() {
  if (tried_) return codec_ != nullptr;
  tried_ = true;
  qt::OSErr error = qt::noErr;
  context_ = OpenMovieLibraryFile(host_path_, &error);
  if (!context_ || index_ >= static_cast<int>(context_->nb_streams)) return false;
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    if (static_cast<int>(i) != index_) context_->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* st = context_->streams[index_];
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return false;
  tb_num_ = st->time_base.num;
  tb_den_ = st->time_base.den > 0 ? st->time_base.den : 1;
  start_pts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  if (st->nb_frames > 0) {
    frame_count_ = st->nb_frames;
  } else {
    // With no count in the container it is estimated: two seconds at 30000/1001 come to 59.94,
    // rounded to 60. A duration of 0 gives 0, which DecodeAt takes as no upper limit.
    frame_count_ = av_rescale(duration_, rate_, static_cast<std::int64_t>(qt::kMovieTimeScale) * scale_);
  }
  pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0xFF;
  codec_ = OpenStreamDecoder(st);
  return codec_ != nullptr;
}

qt::TimeValue64 SourceStream::FrameDuration() const {
  if (rate_ <= 0) return 0;
  return std::max<qt::TimeValue64>(1, static_cast<std::int64_t>(qt::kMovieTimeScale) * scale_ / rate_);
}

// With a time base of 1/90000, 30 frames a second and a start of 0, timestamp 9000 is frame 3.
// Rounding to nearest absorbs small jitter, so 9010 is frame 3 too.
std::int64_t SourceStream::FrameOfTimestamp(std::int64_t pts) const {
  return av_rescale(pts - start_pts_, tb_num_ * rate_, tb_den_ * scale_);
}

bool SourceStream::DecodeAt(qt::TimeValue64 time) {
  if (type_ != qt::VideoMediaType || !OpenDecoder()) return false;
  // Rounded down, so a frame stays up for its whole length: at 25 frames a second, 0.099 seconds
  // is 2.475, frame 2.
  const std::int64_t n =
      av_rescale_rnd(std::max<qt::TimeValue64>(time, 0), rate_, static_cast<std::int64_t>(qt::kMovieTimeScale) * scale_,
                     AV_ROUND_DOWN);
  return DecodeFrame(frame_count_ > 0 ? std::min(n, frame_count_ - 1) : n);
}

bool SourceStream::DecodeFrame(std::int64_t n) {
  if (n == shown_) return true;
  const bool onward = decoded_ >= 0 && n > decoded_ && !at_end_;
  if (!onward) {
    // The seek aims for a keyframe at or before the target; the frames from there up to n are
    // decoded and dropped in the loop below.
    const std::int64_t ts = start_pts_ + av_rescale(n, tb_den_ * scale_, tb_num_ * rate_);
    if (av_seek_frame(context_, index_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Discards what was buffered at the old position and lets a drained decoder take packets
    // again.
    avcodec_flush_buffers(codec_);
    decoded_ = -1;
    at_end_ = false;
  }
  while (true) {
    const int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) {
      const std::int64_t pts = frame_->best_effort_timestamp;
      decoded_ = pts == AV_NOPTS_VALUE ? decoded_ + 1 : FrameOfTimestamp(pts);
      if (decoded_ < n) continue;
      // The scaler is reused until the decoded size or format changes, and the output keeps the
      // probed size either way.
      scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
                                     width_, height_, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!scaler_) return false;
      std::uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
      int strides[4] = {width_ * 4, 0, 0, 0};
      sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
      shown_ = decoded_;
      return true;
    }
    if (r == AVERROR_EOF) {
      at_end_ = true;
      return shown_ >= 0;  // past the last frame: the last one stays
    }
    if (r != AVERROR(EAGAIN)) return false;
    while (true) {
      av_packet_unref(packet_);
      if (av_read_frame(context_, packet_) < 0) {
        // A null packet starts draining, which brings out the frames the decoder still holds back.
        avcodec_send_packet(codec_, nullptr);
        break;
      }
      if (packet_->stream_index != index_) continue;
      avcodec_send_packet(codec_, packet_);
      break;
    }
  }
}

}  // namespace platform::media
