/*
 * Decodes a movie file's pictures by frame number and its sound as a continuous stream. The file
 * is opened twice, so that seeking in the sound does not move the reading position of the
 * pictures. For pictures, DecodeFrame chooses between reading on and seeking, and ReceiveUntil
 * decodes up to the wanted frame and converts it into the pixel buffer. For sound, Fill runs
 * DecodeSome on the owner's thread to push resampled frames into a ring, which the mixer empties
 * through Pull. SeekTo resets decoder, ring and mixer channel together, and Start calls it when
 * there is no channel yet.
 */
#include "platform/media/movie_media.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/avi_stream.h"
#include "platform/media/media_libraries.h"

namespace platform::media {
namespace {

// A power of two, because the read and write counters run on without wrapping and are reduced
// modulo this size only when indexing.
constexpr std::size_t kRingFrames = 1 << 17;  // about 3 s

// The caller owns the context and frees it with avcodec_free_context. Null when no decoder exists
// or it refuses the stream's parameters.
AVCodecContext* OpenDecoder(const AVStream* stream) {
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

int FindStream(AVFormatContext* context, AVMediaType type) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (context->streams[i]->codecpar->codec_type == type) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

AVFormatContext* OpenMovieFile(const std::string& host_path) {
  if (!LoadFfmpeg()) return nullptr;
  PrepareMediaLibraries();
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return nullptr;
  // The context frees both lists itself, so they must come from FFmpeg's allocator.
  context->format_whitelist = av_strdup("avi,wav,mpeg,mov");
  context->protocol_whitelist = av_strdup("file");
  AVDictionary* options = nullptr;
  av_dict_set(&options, "enable_drefs", "0", 0);
  const int opened = avformat_open_input(&context, host_path.c_str(), nullptr, &options);
  // Options the chosen demuxer did not take are still in the dictionary and are freed here.
  av_dict_free(&options);
  if (opened < 0) return nullptr;  // the context is freed on failure
  // Reads some packets ahead, since MPEG files do not state all stream parameters in a header.
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    return nullptr;
  }
  return context;
}

// The movie's pictures.

MovieMedia::~MovieMedia() {
  // Also runs on a half-opened object when Open gives up early, so each pointer may still be null.
  sws_freeContext(scaler_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (context_) avformat_close_input(&context_);
}

std::unique_ptr<MovieMedia> MovieMedia::Open(const std::string& host_path) {
  std::unique_ptr<MovieMedia> m(new MovieMedia);
  m->context_ = OpenMovieFile(host_path);
  if (!m->context_) return nullptr;
  m->stream_index_ = FindStream(m->context_, AVMEDIA_TYPE_VIDEO);
  if (m->stream_index_ < 0) return nullptr;
  AVStream* st = m->context_->streams[m->stream_index_];
  // The demuxer may drop packets of the other streams, as this context serves the pictures alone.
  for (unsigned i = 0; i < m->context_->nb_streams; ++i) {
    if (static_cast<int>(i) != m->stream_index_) m->context_->streams[i]->discard = AVDISCARD_ALL;
  }
  m->codec_ = OpenDecoder(st);
  m->packet_ = av_packet_alloc();
  m->frame_ = av_frame_alloc();
  if (!m->codec_ || !m->packet_ || !m->frame_) return nullptr;
  m->width_ = st->codecpar->width;
  m->height_ = st->codecpar->height;
  if (m->width_ <= 0 || m->height_ <= 0 || m->width_ > 8192 || m->height_ > 8192) return nullptr;
  const AVRational rate = av_guess_frame_rate(m->context_, st, nullptr);
  // An unknown frame rate becomes 0/1, which the time conversions below test for and answer with
  // 0.
  m->rate_ = rate.num > 0 && rate.den > 0 ? rate.num : 0;
  m->scale_ = rate.num > 0 && rate.den > 0 ? rate.den : 1;
  m->tb_num_ = st->time_base.num;
  m->tb_den_ = st->time_base.den > 0 ? st->time_base.den : 1;
  m->start_pts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // The container's own count comes first, then the stream's length, then the file's: 10 s at 25
  // frames per second gives 10,000,000 * 25 / 1,000,000 = 250. With none of them the count stays
  // 0, meaning unknown.
  if (st->nb_frames > 0) {
    m->frame_count_ = st->nb_frames;
  } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    m->frame_count_ = m->FrameOfTimestamp(m->start_pts_ + st->duration);
  } else if (m->context_->duration > 0 && m->rate_ > 0) {
    m->frame_count_ = av_rescale(m->context_->duration, m->rate_, static_cast<std::int64_t>(AV_TIME_BASE) * m->scale_);
  }
  m->pixels_.assign(static_cast<std::size_t>(m->width_) * m->height_ * 4, 0);
  // Sets the alpha bytes, so that the picture before the first decoded frame is opaque black.
  for (std::size_t i = 3; i < m->pixels_.size(); i += 4) m->pixels_[i] = 0xFF;
  // Null for a file without usable sound; the pictures still open.
  m->sound_ = MovieSound::Open(host_path);
  return m;
}

std::int64_t MovieMedia::FrameToMs(std::int64_t frame) const {
  return rate_ > 0 ? av_rescale(frame, 1000 * scale_, rate_) : 0;
}

// Rounds down, so a time within a frame's span belongs to that frame: at 30000/1001, 1000 ms is
// 29.97 frames and gives 29.
std::int64_t MovieMedia::MsToFrame(std::int64_t ms) const {
  return rate_ > 0 ? av_rescale_rnd(ms, rate_, 1000 * scale_, AV_ROUND_DOWN) : 0;
}

// Rounds to the nearest frame, which absorbs small timestamp jitter. With a time base of 1/90000
// and 25 frames per second, 7200 ticks after the start is 7200 * 25 / 90000 = frame 2.
std::int64_t MovieMedia::FrameOfTimestamp(std::int64_t pts) const {
  if (rate_ <= 0) return 0;
  return av_rescale(pts - start_pts_, tb_num_ * rate_, tb_den_ * scale_);
}

// Frames before n are decoded but not converted, because later ones may depend on them. The first
// frame at or past n is taken, so shown_ can exceed n where timestamps leave a gap.
bool MovieMedia::ReceiveUntil(std::int64_t n, bool* reached) {
  *reached = false;
  while (true) {
    const int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) {
      const std::int64_t pts = frame_->best_effort_timestamp;
      // A frame without a timestamp counts as the one after its predecessor.
      decoded_ = pts == AV_NOPTS_VALUE ? decoded_ + 1 : FrameOfTimestamp(pts);
      if (decoded_ >= n) {
        // The scaler is rebuilt only when the decoded size or format changes; the output keeps the
        // size found at opening.
        scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
                                       width_, height_, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        std::uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width_ * 4, 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
        shown_ = decoded_;
        *reached = true;
        return true;
      }
      continue;
    }
    if (r == AVERROR_EOF) {
      // A drained decoder takes no more packets until it is flushed, so this makes DecodeFrame
      // seek next time.
      at_end_ = true;
      return false;
    }
    if (r != AVERROR(EAGAIN)) return false;
    // The decoder wants more: the next packet of the stream, or the end.
    while (true) {
      av_packet_unref(packet_);
      if (av_read_frame(context_, packet_) < 0) {
        // A null packet starts draining: the frames still held for reordering come out, then
        // AVERROR_EOF.
        avcodec_send_packet(codec_, nullptr);
        break;
      }
      if (packet_->stream_index != stream_index_) continue;
      avcodec_send_packet(codec_, packet_);
      break;
    }
  }
}

bool MovieMedia::DecodeFrame(std::int64_t n) {
  if (n < 0) return false;
  // Requests past the end show the last frame; with an unknown count n is left as it is.
  if (frame_count_ > 0) n = std::min(n, frame_count_ - 1);
  if (n == shown_) return true;
  const bool onward = decoded_ >= 0 && n > decoded_ && !at_end_;
  if (!onward) {
    // The inverse of FrameOfTimestamp: frame 2 in its example gives 2 * 90000 / 25 = 7200 ticks.
    // The divisor falls back to 1 when the rate is unknown, to avoid dividing by zero.
    const std::int64_t ts = start_pts_ + av_rescale(n, tb_den_ * scale_, tb_num_ * rate_ > 0 ? tb_num_ * rate_ : 1);
    if (av_seek_frame(context_, stream_index_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Drops frames and references from the old position, and ends a drain.
    avcodec_flush_buffers(codec_);
    decoded_ = -1;
    at_end_ = false;
  }
  bool reached = false;
  ReceiveUntil(n, &reached);
  return reached;
}

// The sound track.

MovieSound::MovieSound() = default;

MovieSound::~MovieSound() {
  // The channel pulls from this object, so it must leave the mixer before anything here is freed.
  if (channel_) {
    win::audio::GetMixer().Stop(channel_.get());
    win::audio::GetMixer().Remove(channel_.get());
  }
  swr_free(&resampler_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (context_) avformat_close_input(&context_);
}

std::unique_ptr<MovieSound> MovieSound::Open(const std::string& host_path) {
  std::unique_ptr<MovieSound> s(new MovieSound);
  s->context_ = OpenMovieFile(host_path);
  if (!s->context_) return nullptr;
  s->stream_index_ = FindStream(s->context_, AVMEDIA_TYPE_AUDIO);
  if (s->stream_index_ < 0) return nullptr;
  for (unsigned i = 0; i < s->context_->nb_streams; ++i) {
    if (static_cast<int>(i) != s->stream_index_) s->context_->streams[i]->discard = AVDISCARD_ALL;
  }
  s->codec_ = OpenDecoder(s->context_->streams[s->stream_index_]);
  s->packet_ = av_packet_alloc();
  s->frame_ = av_frame_alloc();
  if (!s->codec_ || !s->packet_ || !s->frame_) return nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // Output is interleaved stereo float at the mixer's rate, the layout that Push and Pull copy two
  // floats at a time.
  if (swr_alloc_set_opts2(&s->resampler_, &stereo, AV_SAMPLE_FMT_FLT, static_cast<int>(win::audio::kOutputRate),
                          &s->codec_->ch_layout, s->codec_->sample_fmt, s->codec_->sample_rate, 0, nullptr) < 0 ||
      swr_init(s->resampler_) < 0) {
    return nullptr;
  }
  s->ring_.assign(kRingFrames * 2, 0.0f);
  return s;
}

// Does not check for room; Fill limits how far the writer runs ahead.
void MovieSound::Push(const float* frames, std::size_t count) {
  std::size_t w = write_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = (w % kRingFrames) * 2;
    ring_[at] = frames[2 * i];
    ring_[at + 1] = frames[2 * i + 1];
    ++w;
  }
  // Published after the samples are in place, so that Pull's acquiring load never sees a count
  // ahead of its data.
  write_.store(w, std::memory_order_release);
}

// Handles one decoded frame per call. Any result other than a frame or a request for more input is
// treated as the end of the track, after which it answers false.
bool MovieSound::DecodeSome() {
  if (decoder_done_) return false;
  int r = avcodec_receive_frame(codec_, frame_);
  while (r == AVERROR(EAGAIN)) {
    av_packet_unref(packet_);
    if (av_read_frame(context_, packet_) < 0) {
      avcodec_send_packet(codec_, nullptr);
    } else if (packet_->stream_index != stream_index_) {
      // r is still EAGAIN here, so the loop reads the next packet.
      continue;
    } else {
      avcodec_send_packet(codec_, packet_);
    }
    r = avcodec_receive_frame(codec_, frame_);
  }
  int out_frames = 0;
  if (r == 0 && seek_ms_ >= 0) {
    const AVStream* st = context_->streams[stream_index_];
    const std::int64_t pts = frame_->best_effort_timestamp;
    // Counted in output frames: a time in whole milliseconds would land up to a millisecond off.
    const std::int64_t want = seek_ms_ * win::audio::kOutputRate / 1000;
    const std::int64_t at = pts == AV_NOPTS_VALUE
                                ? want
                                : av_rescale(pts, static_cast<std::int64_t>(win::audio::kOutputRate) * st->time_base.num,
                                             st->time_base.den);
    // For a seek to 1000 ms, want is 44100; a first frame stamped 990 ms starts at 43659, so 441
    // frames are dropped. Without a timestamp nothing is dropped.
    skip_frames_ = std::max<std::int64_t>(0, want - at);
    seek_ms_ = -1;
  }
  if (r == 0) {
    // An upper bound that includes samples the resampler holds back; swr_convert answers the real
    // number.
    const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
    converted_.resize(static_cast<std::size_t>(std::max(room, 0)) * 2);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(converted_.data());
    out_frames = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                             frame_->nb_samples);
  } else {
    // The end: what the resampler still holds.
    const int room = swr_get_out_samples(resampler_, 0);
    converted_.resize(static_cast<std::size_t>(std::max(room, 0)) * 2);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(converted_.data());
    out_frames = room > 0 ? swr_convert(resampler_, &out, room, nullptr, 0) : 0;
    decoder_done_ = true;
  }
  std::size_t start = 0;
  std::size_t count = out_frames > 0 ? static_cast<std::size_t>(out_frames) : 0;
  // The drop can span several calls: with 1500 to skip and 1024 converted, all 1024 go and 476
  // remain for the next.
  const std::size_t skipped = static_cast<std::size_t>(std::min<std::int64_t>(skip_frames_, static_cast<std::int64_t>(count)));
  skip_frames_ -= static_cast<std::int64_t>(skipped);
  start += skipped;
  count -= skipped;
  if (count) Push(converted_.data() + 2 * start, count);
  // Set after the last Push, so a reader that sees the flag also sees the final write count.
  if (decoder_done_) finished_.store(true, std::memory_order_release);
  return !decoder_done_;
}

void MovieSound::Fill(std::size_t ahead_frames) {
  // The last DecodeSome can overshoot the target, so 8192 frames of the ring are kept back for it.
  ahead_frames = std::min(ahead_frames, kRingFrames - 8192);
  while (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire) < ahead_frames) {
    if (!DecodeSome()) break;
  }
}

void MovieSound::Start() {
  if (!channel_) SeekTo(0);
  win::audio::GetMixer().Start(channel_.get());
}

void MovieSound::Stop() {
  if (channel_) win::audio::GetMixer().Stop(channel_.get());
}

void MovieSound::SetGain(float gain) {
  gain_ = gain;
  if (channel_) win::audio::GetMixer().SetGain(channel_.get(), gain_);
}

// Leaves the sound stopped: the caller has to call Start, and Fill to have samples ready.
void MovieSound::SeekTo(std::int64_t ms) {
  win::audio::Mixer& mixer = win::audio::GetMixer();
  if (channel_) {
    mixer.Stop(channel_.get());
    mixer.Remove(channel_.get());
  }
  // Assigning destroys the old channel, which is why it was taken out of the mixer first.
  channel_ = std::make_unique<win::audio::StreamChannel>(this, win::audio::kOutputRate);
  mixer.Add(channel_.get());
  // A new channel knows nothing of the earlier gain, so the remembered one is applied again.
  mixer.SetGain(channel_.get(), gain_);
  const AVStream* st = context_->streams[stream_index_];
  const std::int64_t ts = av_rescale(ms, st->time_base.den, 1000LL * st->time_base.num);
  av_seek_frame(context_, stream_index_, ts, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(codec_);
  // Initialising again discards samples left over from before the seek.
  swr_init(resampler_);
  decoder_done_ = false;
  finished_.store(false, std::memory_order_release);
  read_.store(0, std::memory_order_release);
  write_.store(0, std::memory_order_release);
  // The seek lands on or before the time: the first frame decoded tells how much to drop.
  seek_ms_ = ms;
  skip_frames_ = 0;
}

// Runs on the mixer's side of the ring. A result below `frames` is given only at the end of the
// track; a mere shortage is filled with silence.
std::size_t MovieSound::Pull(float* out, std::size_t frames) {
  const std::size_t r = read_.load(std::memory_order_relaxed);
  const std::size_t w = write_.load(std::memory_order_acquire);
  const std::size_t have = std::min(frames, w - r);
  for (std::size_t i = 0; i < have; ++i) {
    const std::size_t at = ((r + i) % kRingFrames) * 2;
    out[2 * i] = ring_[at];
    out[2 * i + 1] = ring_[at + 1];
  }
  // Releases the copied slots to the producer, so it comes after the copying.
  read_.store(r + have, std::memory_order_release);
  if (have == frames) return frames;
  // write_ is read again after finished_, because the last frames may have been pushed since w was
  // loaded.
  if (finished_.load(std::memory_order_acquire) && write_.load(std::memory_order_acquire) == r + have) return have;
  // Not decoded yet: silence, and the track goes on.
  std::memset(out + 2 * have, 0, (frames - have) * 2 * sizeof(float));
  return frames;
}

}  // namespace platform::media
