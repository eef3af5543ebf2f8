/*
 * Turns a set of playing channels into interleaved 16-bit stereo, a chunk at a time: each playing
 * channel adds its scaled samples to a float accumulator, which is then rounded and clipped into
 * the output. Buffer channels read PCM from their owner's memory, stream channels pull float
 * frames from a source in batches. One mutex guards the channel lists, cursors and pacing state;
 * helpers ending in Locked expect it to be held. Under clock pacing, calls that read or change a
 * channel's playback first render what is due, so a change takes effect at the clock's now and not
 * earlier.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/clock.h"

namespace win::audio {

namespace {

// One whole input frame in 32.32 fixed point; kOne - 1 masks the fraction.
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
constexpr float kFractionScale = 1.0f / 16777216.0f;  // 2^-24

// A sample in units of one 16-bit step: 16-bit samples as they are, 8-bit ones (u - 128) x 256.
template <int Bits>
inline float SampleAt(const std::uint8_t* p) {
  if constexpr (Bits == 16) {
    std::int16_t s;
    // Copied rather than cast, since the byte pointer need not be aligned for a 16-bit read.
    std::memcpy(&s, p, 2);
    return static_cast<float>(s);
  } else {
    // Byte 0 gives -32768, 128 gives 0 and 255 gives 32512, so both sample widths share one scale
    // in the accumulator.
    return static_cast<float>((static_cast<int>(*p) - 128) * 256);
  }
}

template <int Bits, int Channels>
inline void FrameAt(const std::uint8_t* bytes, std::uint32_t frame, float* left, float* right) {
  const std::uint8_t* p = bytes + static_cast<std::size_t>(frame) * (Bits / 8) * Channels;
  *left = SampleAt<Bits>(p);
  *right = Channels == 2 ? SampleAt<Bits>(p + Bits / 8) : *left;
}

// Working copy of a buffer channel's cursor and settings; MixBuffer fills it and writes back what
// MixFrames moves.
struct ChannelState {
  const std::uint8_t* bytes;
  std::uint32_t frames;
  bool looping;
  bool playing;
  std::uint32_t frame;
  std::uint64_t phase;
  std::uint64_t step;
  float gain_left;
  float gain_right;
};

// Adds up to count output frames to acc and advances the cursor. Needs frames > 0 and frame <
// frames on entry. A one-shot buffer that runs out clears playing, rewinds to frame 0 and leaves
// the rest of acc untouched.
template <int Bits, int Channels>
void MixFrames(ChannelState& s, float* acc, std::size_t count) {
  if (s.step == kOne && s.phase == 0) {
    // Exact copy: one input frame per output frame.
    std::size_t i = 0;
    while (i < count && s.playing) {
      // A run stops at the end of the buffer or of the output, whichever is nearer. With 100
      // frames, the cursor at 90 and 30 wanted, it is 10, then 20 more from frame 0 if looping.
      const std::size_t run = std::min<std::size_t>(count - i, s.frames - s.frame);
      std::size_t k = 0;
#if defined(__SSE2__)
      if constexpr (Bits == 16 && Channels == 2) {
        // Four frames at a time: the same products and sums as the loop below.
        const __m128 gains = _mm_setr_ps(s.gain_left, s.gain_right, s.gain_left, s.gain_right);
        const std::uint8_t* src = s.bytes + static_cast<std::size_t>(s.frame) * 4;
        float* dst = acc + 2 * i;
        for (; k + 4 <= run; k += 4) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * k));
          // Unpacking v with itself puts each sample in the top half of a 32-bit lane, and the
          // arithmetic shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
          const __m128 lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
          const __m128 hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
          _mm_storeu_ps(dst + 2 * k, _mm_add_ps(_mm_loadu_ps(dst + 2 * k), _mm_mul_ps(lo, gains)));
          _mm_storeu_ps(dst + 2 * k + 4, _mm_add_ps(_mm_loadu_ps(dst + 2 * k + 4), _mm_mul_ps(hi, gains)));
        }
      }
#endif
      for (; k < run; ++k) {
        float l, r;
        FrameAt<Bits, Channels>(s.bytes, s.frame + static_cast<std::uint32_t>(k), &l, &r);
        acc[2 * (i + k)] += l * s.gain_left;
        acc[2 * (i + k) + 1] += r * s.gain_right;
      }
      i += run;
      s.frame += static_cast<std::uint32_t>(run);
      if (s.frame >= s.frames) {
        if (s.looping) {
          s.frame = 0;
        } else {
          s.playing = false;
          s.frame = 0;
        }
      }
    }
    return;
  }
  for (std::size_t i = 0; i < count && s.playing;) {
    // A run in which both neighbours of every output frame lie inside the buffer. With phase 0 the
    // interpolation gives the frame itself, exactly.
    const std::uint32_t last = s.frames - 1;
    while (i < count && s.frame < last) {
      float l0, r0, l1, r1;
      FrameAt<Bits, Channels>(s.bytes, s.frame, &l0, &r0);
      FrameAt<Bits, Channels>(s.bytes, s.frame + 1, &l1, &r1);
      // Dropping 8 bits leaves 24, which a float holds exactly, so f stays below 1. A phase of
      // 0x80000000 gives 8388608 x 2^-24 = 0.5.
      const float f = static_cast<float>(s.phase >> 8) * kFractionScale;
      acc[2 * i] += (l0 + (l1 - l0) * f) * s.gain_left;
      acc[2 * i + 1] += (r0 + (r1 - r0) * f) * s.gain_right;
      ++i;
      s.phase += s.step;
      s.frame += static_cast<std::uint32_t>(s.phase >> 32);
      s.phase &= kOne - 1;
    }
    if (s.frame >= s.frames) {
      // Stepped past the end.
      if (s.looping) {
        // The overshoot is kept so the loop holds its pitch: with 10 frames and a step of 3, frame
        // 8 goes to 11 and wraps to 1. The modulo also covers steps longer than the whole buffer.
        s.frame %= s.frames;
      } else {
        s.playing = false;
        s.frame = 0;
        s.phase = 0;
      }
      continue;
    }
    // The run above may have filled the output while leaving the cursor on the last frame, which
    // then waits for the next call.
    if (i >= count) break;
    // The last frame: its next neighbour is the first again when looping, else itself.
    float l0, r0;
    FrameAt<Bits, Channels>(s.bytes, s.frame, &l0, &r0);
    float l = l0, r = r0;
    if (s.phase != 0) {
      const std::uint32_t next = s.looping ? 0 : s.frame;
      float l1, r1;
      FrameAt<Bits, Channels>(s.bytes, next, &l1, &r1);
      const float f = static_cast<float>(s.phase >> 8) * kFractionScale;
      l = l0 + (l1 - l0) * f;
      r = r0 + (r1 - r0) * f;
    }
    acc[2 * i] += l * s.gain_left;
    acc[2 * i + 1] += r * s.gain_right;
    ++i;
    s.phase += s.step;
    const std::uint64_t advance = s.phase >> 32;
    s.phase &= kOne - 1;
    // Summed in 64 bits so that a large step cannot wrap the frame index before it is compared
    // with the end.
    const std::uint64_t target = s.frame + advance;
    if (target >= s.frames) {
      if (s.looping) {
        s.frame = static_cast<std::uint32_t>(target % s.frames);
      } else {
        s.playing = false;
        s.frame = 0;
        s.phase = 0;
      }
    } else {
      s.frame = static_cast<std::uint32_t>(target);
    }
  }
}

// dst[k] += src[k] * scale for k in [0, count).
void AddScaled(float* dst, const float* src, std::size_t count, float scale) {
  // Counts floats, not frames: eight at a time where SSE2 is there, the remainder one by one.
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128 gain = _mm_set1_ps(scale);
  for (; k + 8 <= count; k += 8) {
    _mm_storeu_ps(dst + k, _mm_add_ps(_mm_loadu_ps(dst + k), _mm_mul_ps(_mm_loadu_ps(src + k), gain)));
    _mm_storeu_ps(dst + k + 4, _mm_add_ps(_mm_loadu_ps(dst + k + 4), _mm_mul_ps(_mm_loadu_ps(src + k + 4), gain)));
  }
#endif
  for (; k < count; ++k) dst[k] += src[k] * scale;
}

}  // namespace

// Widened before the shift so no 32-bit rate overflows. 44100 gives exactly 2^32, which selects
// the copying paths; 22050 gives 2^31, half an input frame per output frame. Other rates are
// truncated to the fixed-point grid.
std::uint64_t StepForRate(std::uint32_t rate) { return (static_cast<std::uint64_t>(rate) << 32) / kOutputRate; }

BufferChannel::BufferChannel(const ChannelFormat& format, std::uint8_t* bytes, std::uint32_t size)
    : format_(format), bytes_(bytes), size_(size) {
  const std::uint32_t block = format.BlockBytes();
  // A trailing partial frame is not played: 10 bytes of 16-bit stereo hold 2 frames. A format with
  // a zero block size gets no frames, so Play leaves it stopped.
  frames_ = block != 0 ? size / block : 0;
  step_ = StepForRate(format.rate);
}

Mixer::Mixer() = default;

Mixer& GetMixer() {
  // Built on first use, and the language makes that initialisation thread-safe.
  static Mixer mixer;
  return mixer;
}

void Mixer::MixBuffer(BufferChannel& c, float* acc, std::size_t frames) {
  if (c.frames_ == 0) {
    c.playing_ = false;
    return;
  }
  ChannelState s{c.bytes_, c.frames_, c.looping_, c.playing_, c.frame_, c.phase_, c.step_, c.gain_left_, c.gain_right_};
  // 16 bits adds 2 and stereo adds 1, so 8-bit stereo is 1 and 16-bit mono is 2. Choosing once per
  // call keeps format tests out of the sample loops.
  const int kind = (c.format_.bits == 16 ? 2 : 0) + (c.format_.channels == 2 ? 1 : 0);
  switch (kind) {
    case 0: MixFrames<8, 1>(s, acc, frames); break;
    case 1: MixFrames<8, 2>(s, acc, frames); break;
    case 2: MixFrames<16, 1>(s, acc, frames); break;
    default: MixFrames<16, 2>(s, acc, frames); break;
  }
  // Only these three move during mixing; the other fields were just read. The mixer lock is held
  // throughout, so no setter can slip in between the copy and this write.
  c.playing_ = s.playing;
  c.frame_ = s.frame;
  c.phase_ = s.phase;
}

void Mixer::MixStream(StreamChannel& c, float* acc, std::size_t frames) {
  // Frames taken are counted here and published once a call.
  std::uint64_t taken = 0;
  // Hands out the next source frame, pulling a new batch only when the old one is used up. A short
  // batch is still played out; only a Pull that returns 0 marks the stream ended, and after that
  // the source is not asked again.
  auto next_frame = [&c, &taken](float* out) -> bool {
    if (c.batch_used_ == c.batch_have_) {
      if (c.ended_.load(std::memory_order_relaxed)) return false;
      c.batch_have_ = c.source_->Pull(c.batch_.data(), StreamChannel::kBatch);
      c.batch_used_ = 0;
      if (c.batch_have_ == 0) {
        c.ended_.store(true, std::memory_order_release);
        return false;
      }
    }
    out[0] = c.batch_[2 * c.batch_used_];
    out[1] = c.batch_[2 * c.batch_used_ + 1];
    ++c.batch_used_;
    ++taken;
    return true;
  };
  auto publish = [&c, &taken] {
    // The count includes frames already waiting in current_ and next_, so it runs ahead of what is
    // heard: at the output rate, one frame mixed after priming gives 3.
    if (taken != 0) c.played_.fetch_add(taken, std::memory_order_acq_rel);
  };
  // Each frame plays from the moment it becomes the current one until the phase passes it, blending
  // towards the next; the last frame of a stream has no next and plays on its own.
  if (!c.primed_) {
    // An empty source stops the channel before it has anything to play, and primed_ stays false.
    if (!next_frame(c.current_)) {
      c.playing_ = false;
      publish();
      return;
    }
    if (!next_frame(c.next_)) {
      // Duplicating the final frame makes the blend constant, so it holds its value instead of
      // fading towards stale data.
      std::memcpy(c.next_, c.current_, sizeof c.next_);
      c.last_ = true;
    }
    c.primed_ = true;
  }
  // Source floats at full scale 1.0 are raised to 16-bit steps, the unit buffer channels add in.
  const float scale = c.gain_ * 32768.0f;
  if (c.step_ == kOne && c.phase_ == 0) {
    // At the output rate every frame is heard as it is: no blending. The frames heard next are
    // current_, next_, then the batch in order; where the batch holds at least two of them, a run
    // goes straight from it into the accumulator and its last two frames become current_ and next_.
    std::size_t i = 0;
    while (i < frames) {
      const std::size_t held = c.batch_have_ - c.batch_used_;
      // With 10 frames wanted and 254 held, run is 10: current_, next_ and 8 batch frames are
      // heard, and batch frames 9 and 10 become the new pair. Ten go out and ten are taken, so the
      // pair stays filled.
      const std::size_t run = std::min(frames - i, held);
      if (run >= 2 && !c.last_) {
        float* dst = acc + 2 * i;
        dst[0] += c.current_[0] * scale;
        dst[1] += c.current_[1] * scale;
        dst[2] += c.next_[0] * scale;
        dst[3] += c.next_[1] * scale;
        AddScaled(dst + 4, c.batch_.data() + 2 * c.batch_used_, 2 * (run - 2), scale);
        // Must be worked out before batch_used_ advances, as it is relative to the old position.
        const float* tail = c.batch_.data() + 2 * (c.batch_used_ + run - 2);
        std::memcpy(c.current_, tail, sizeof c.current_);
        std::memcpy(c.next_, tail + 2, sizeof c.next_);
        c.batch_used_ += run;
        taken += run;
        i += run;
        continue;
      }
      // Single step for when fewer than two frames are held or the stream is on its last one. Its
      // next_frame call refills the batch, after which long runs resume.
      acc[2 * i] += c.current_[0] * scale;
      acc[2 * i + 1] += c.current_[1] * scale;
      ++i;
      if (c.last_) {
        c.playing_ = false;
        break;
      }
      std::memcpy(c.current_, c.next_, sizeof c.next_);
      if (!next_frame(c.next_)) {
        std::memcpy(c.next_, c.current_, sizeof c.next_);
        c.last_ = true;
      }
    }
    publish();
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const float f = static_cast<float>(c.phase_ >> 8) * kFractionScale;
    acc[2 * i] += (c.current_[0] + (c.next_[0] - c.current_[0]) * f) * scale;
    acc[2 * i + 1] += (c.current_[1] + (c.next_[1] - c.current_[1]) * f) * scale;
    c.phase_ += c.step_;
    // A step above 1 can pass several frames, and each must be taken from the source in turn. At
    // 22050 Hz the phase crosses a whole frame on every second output, so the last frame is heard
    // twice before the channel stops.
    while (c.phase_ >= kOne) {
      c.phase_ -= kOne;
      if (c.last_) {
        c.playing_ = false;
        publish();
        return;
      }
      std::memcpy(c.current_, c.next_, sizeof c.next_);
      if (!next_frame(c.next_)) {
        std::memcpy(c.next_, c.current_, sizeof c.next_);
        c.last_ = true;
      }
    }
  }
  publish();
}

// Needs lock_ held. Work is split to fit acc_: 1000 frames go as 512 and then 488. Channels that
// finish are skipped but stay registered, so they can be played again.
void Mixer::RenderLocked(std::int16_t* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunk);
    std::fill(acc_, acc_ + 2 * n, 0.0f);
    for (BufferChannel* c : buffers_)
      if (c->playing_) MixBuffer(*c, acc_, n);
    for (StreamChannel* c : streams_)
      if (c->playing_) MixStream(*c, acc_, n);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Clipped, then rounded to nearest (even) by the conversion, as the loop below does it.
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= 2 * n; i += 8) {
      const __m128i a = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(acc_ + i), low), high));
      const __m128i b = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(acc_ + i + 4), low), high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < 2 * n; ++i) {
      // Rounding before clipping gives the same result as the reverse order above, because both
      // limits are whole numbers.
      float v = std::nearbyint(acc_[i]);
      v = std::clamp(v, -32768.0f, 32767.0f);
      out[i] = static_cast<std::int16_t>(v);
    }
    out += 2 * n;
    frames -= n;
    rendered_ += n;
  }
}

void Mixer::Render(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  RenderLocked(out, frames);
}

// Starts a fresh count and discards queued output, whether pacing goes on or off. The sink is
// later called with lock_ held, so it must not call back into the mixer, whose mutex is not
// recursive.
void Mixer::SetClockPacing(bool on, std::uint64_t zero_ms, std::function<void(const std::int16_t*, std::size_t)> sink) {
  std::lock_guard<std::mutex> guard(lock_);
  paced_ = on;
  zero_ms_ = zero_ms;
  rendered_ = 0;
  pending_.clear();
  pending_head_ = 0;
  // Room for one second of stereo, so queuing normally needs no allocation while rendering.
  pending_.reserve(kOutputRate * 2);
  sink_ = std::move(sink);
}

void Mixer::Pull(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  const std::size_t queued = (pending_.size() - pending_head_) / 2;
  const std::size_t take = std::min(queued, frames);
  std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(pending_head_),
            pending_.begin() + static_cast<std::ptrdiff_t>(pending_head_ + 2 * take), out);
  pending_head_ += 2 * take;
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
  // Rendering ahead of the clock is absorbed later. At 10 ms 441 frames are due; a pull of 512
  // takes those and renders 71 more, and the next sync adds nothing until more than 512 are due.
  if (take < frames) RenderLocked(out + 2 * take, frames - take);
}

void Mixer::SetClockZero(std::uint64_t zero_ms) {
  std::lock_guard<std::mutex> guard(lock_);
  // Channel cursors are not touched; only the frame count and the queued output start over.
  if (!paced_) return;
  zero_ms_ = zero_ms;
  rendered_ = 0;
  pending_.clear();
  pending_head_ = 0;
}

bool Mixer::clock_paced() const {
  std::lock_guard<std::mutex> guard(lock_);
  return paced_;
}

std::uint64_t Mixer::frames_rendered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rendered_;
}

void Mixer::SyncLocked() {
  if (!paced_) return;
  const std::uint64_t now = platform::NowMs();
  // Guards the unsigned subtraction below, which would wrap to an enormous frame count for a zero
  // still in the future.
  if (now <= zero_ms_) return;
  // Computed from the zero each time, so truncation does not build up: 1 ms gives 44, 2 ms gives
  // 88 and 10 ms gives exactly 441.
  const std::uint64_t due = (now - zero_ms_) * kOutputRate / 1000;
  while (rendered_ < due) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - rendered_, kChunk));
    RenderLocked(paced_out_, n);
    if (sink_) {
      sink_(paced_out_, n);
    } else {
      if (pending_head_ > 0 && pending_head_ == pending_.size()) {
        pending_.clear();
        pending_head_ = 0;
      }
      pending_.insert(pending_.end(), paced_out_, paced_out_ + 2 * n);
    }
  }
}

void Mixer::SyncToClock() {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
}

void Mixer::Add(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  // A second entry in the list would mix the channel twice. The list holds bare pointers, so the
  // owner must call Remove before destroying the channel.
  if (channel->registered_) return;
  buffers_.push_back(channel);
  channel->registered_ = true;
}

void Mixer::Remove(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!channel->registered_) return;
  // Frames already due are rendered while the channel is still listed. Once Remove returns, no
  // render touches it.
  SyncLocked();
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), channel), buffers_.end());
  channel->registered_ = false;
}

void Mixer::Play(BufferChannel* channel, bool looping) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  // A stopped channel resumes at its kept frame with a zero fraction. One already playing keeps
  // its phase, so a repeated Play only changes the looping flag.
  if (!channel->playing_) channel->phase_ = 0;
  channel->playing_ = channel->frames_ != 0;
  channel->looping_ = looping;
}

void Mixer::Stop(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  channel->playing_ = false;
}

void Mixer::SetPosition(BufferChannel* channel, std::uint32_t byte_offset) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  const std::uint32_t block = channel->format_.BlockBytes();
  // Rounded down to a whole frame: with 4-byte frames, offset 10 selects frame 2 and Position then
  // reports 8. An offset at or past the last whole frame's end goes to 0.
  std::uint32_t frame = block != 0 ? byte_offset / block : 0;
  if (frame >= channel->frames_) frame = 0;
  channel->frame_ = frame;
  channel->phase_ = 0;
}

std::uint32_t Mixer::Position(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  return channel->frame_ * channel->format_.BlockBytes();
}

bool Mixer::IsPlaying(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  return channel->playing_;
}

bool Mixer::IsLooping(BufferChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  return channel->playing_ && channel->looping_;
}

void Mixer::SetGains(BufferChannel* channel, float left, float right) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  channel->gain_left_ = left;
  channel->gain_right_ = right;
}

void Mixer::SetRate(BufferChannel* channel, std::uint32_t rate) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  // The phase is kept, so a change during play does not jump. Back at 44100 with a fraction left
  // over, the channel still interpolates rather than copies.
  channel->step_ = StepForRate(rate);
}

void Mixer::Add(StreamChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  if (channel->registered_) return;
  // The step is set here, so a stream must be added before it is mixed.
  channel->step_ = StepForRate(channel->rate_);
  streams_.push_back(channel);
  channel->registered_ = true;
}

void Mixer::Remove(StreamChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!channel->registered_) return;
  SyncLocked();
  streams_.erase(std::remove(streams_.begin(), streams_.end(), channel), streams_.end());
  channel->registered_ = false;
}

void Mixer::Start(StreamChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  // An ended stream stays silent until Reposition clears the flag.
  channel->playing_ = !channel->ended_.load(std::memory_order_acquire);
}

void Mixer::Stop(StreamChannel* channel) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  channel->playing_ = false;
}

void Mixer::Reposition(StreamChannel* channel, const std::function<void()>& move) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  // Runs under the lock, so the source cannot be pulled while it moves; for the same reason move
  // must not call the mixer.
  if (move) move();
  channel->batch_have_ = 0;
  channel->batch_used_ = 0;
  // Makes the next mix fetch current_ and next_ afresh. playing_ is left alone, so a stream that
  // had finished needs Start again, and the played count carries on.
  channel->primed_ = false;
  channel->last_ = false;
  channel->phase_ = 0;
  channel->ended_.store(false, std::memory_order_release);
}

void Mixer::SetGain(StreamChannel* channel, float gain) {
  std::lock_guard<std::mutex> guard(lock_);
  SyncLocked();
  channel->gain_ = gain;
}

void Mixer::ResetForTest() {
  std::lock_guard<std::mutex> guard(lock_);
  // The flags are cleared before the lists, or a surviving channel would be refused by a later
  // Add.
  for (BufferChannel* c : buffers_) c->registered_ = false;
  for (StreamChannel* c : streams_) c->registered_ = false;
  buffers_.clear();
  streams_.clear();
  paced_ = false;
  rendered_ = 0;
  sink_ = nullptr;
  pending_.clear();
  pending_head_ = 0;
}

}  // namespace win::audio
