// The process's one mixer: every DirectSound secondary buffer and every external stream is a
// channel of it, and the output back-ends pull 44,100 Hz stereo 16-bit frames from it.
//
// Each channel is resampled by linear interpolation on a 32.32 fixed-point phase that starts at 0
// when the channel starts playing or is repositioned, so a step of exactly 1 copies samples and an
// integer step is an exact decimation. 16-bit samples are s / 32768, 8-bit ones (u - 128) / 128; a
// mono channel goes unchanged into both sides. Channels are summed in float, clipped once and
// rounded to nearest.
//
// The rendering code takes one short mixer lock and nothing else: no allocation, no I/O, no lock of
// the layers above. Writers of a buffer only write behind its play cursor, so the mixer reads the
// buffer's bytes outside any lock of theirs.
//
// Pacing. When the output is paced by the platform clock (the null and capture back-ends), every
// read of a cursor or a status first renders up to the clock's now: frame n is run time n / 44.1 ms
// from the run's zero. Under a device that pulls on its own (SDL) the cursors follow its pulls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace win::audio {

inline constexpr std::uint32_t kOutputRate = 44100;

// A playable block of PCM bytes (a secondary buffer's memory).
struct ChannelFormat {
  std::uint32_t rate = 0;       // samples per second
  std::uint16_t channels = 0;   // 1 or 2
  std::uint16_t bits = 0;       // 8 or 16
  std::uint32_t BlockBytes() const { return channels * (bits / 8u); }
};

class Mixer;

// One buffer channel. The owner (a DirectSound buffer) keeps the bytes; the mixer reads them.
class BufferChannel {
 public:
  BufferChannel(const ChannelFormat& format, std::uint8_t* bytes, std::uint32_t size);
  const ChannelFormat& format() const { return format_; }
  std::uint32_t size() const { return size_; }
  std::uint8_t* bytes() const { return bytes_; }

 private:
  friend class Mixer;
  ChannelFormat format_;
  std::uint8_t* bytes_;
  std::uint32_t size_;
  std::uint32_t frames_;
  // Guarded by the mixer lock.
  bool registered_ = false;
  bool playing_ = false;
  bool looping_ = false;
  std::uint32_t frame_ = 0;      // next frame the mixer takes
  std::uint64_t phase_ = 0;      // fraction of the way to the next frame, 32.32
  std::uint64_t step_ = 0;       // 32.32 frames of input per output frame
  float gain_left_ = 1.0f;
  float gain_right_ = 1.0f;
};

// A pull-source of float stereo frames at its own rate (music, movies, speech).
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Up to frames stereo frames (2 floats each) into out; fewer means the stream ended. Called by the
  // mixer while it renders: no allocation, blocking or calls into script code.
  virtual std::size_t Pull(float* out, std::size_t frames) = 0;
};

class StreamChannel {
 public:
  static constexpr std::size_t kBatch = 256;
  StreamChannel(StreamSource* source, std::uint32_t rate) : source_(source), rate_(rate), batch_(kBatch * 2) {}
  // The frames of the source taken so far.
  std::uint64_t FramesPlayed() const { return played_.load(std::memory_order_acquire); }
  // Set once the source has delivered its last frame (polled; never a call).
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  friend class Mixer;
  StreamSource* source_;
  std::uint32_t rate_;
  bool registered_ = false;
  bool playing_ = false;
  float gain_ = 1.0f;
  std::uint64_t step_ = 0;
  std::uint64_t phase_ = 0;
  float current_[2] = {0, 0};
  float next_[2] = {0, 0};
  bool primed_ = false;
  bool last_ = false;  // current_ is the stream's last frame
  std::vector<float> batch_;  // frames pulled and not yet taken
  std::size_t batch_have_ = 0;
  std::size_t batch_used_ = 0;
  std::atomic<std::uint64_t> played_{0};
  std::atomic<bool> ended_{false};
};

class Mixer {
 public:
  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Renders frames stereo frames into out (interleaved int16). The back-ends call this.
  void Render(std::int16_t* out, std::size_t frames);

  // Clock pacing: when on, SyncToClock renders every frame due by the clock (from zero_ms) and
  // hands it to the sink (null: dropped). Off, the back-end's pulls drive the mixer.
  void SetClockPacing(bool on, std::uint64_t zero_ms,
                      std::function<void(const std::int16_t*, std::size_t)> sink = nullptr);
  bool clock_paced() const;
  // Under clock pacing, moves frame 0 to zero_ms (the start of a run): what was rendered before is
  // dropped, the sink stays. Nothing otherwise.
  void SetClockZero(std::uint64_t zero_ms);
  // What the output seam pulls: under clock pacing without a sink, the frames the cursor reads have
  // already rendered come first (so the output hears exactly what the cursors saw), then new ones.
  void Pull(std::int16_t* out, std::size_t frames);
  // Renders up to the clock's now when paced; nothing otherwise.
  void SyncToClock();
  std::uint64_t frames_rendered() const;

  // Buffer channels.
  void Add(BufferChannel* channel);
  void Remove(BufferChannel* channel);
  void Play(BufferChannel* channel, bool looping);
  void Stop(BufferChannel* channel);
  // Byte offset of the next frame the mixer takes; the phase restarts at 0.
  void SetPosition(BufferChannel* channel, std::uint32_t byte_offset);
  std::uint32_t Position(BufferChannel* channel);
  bool IsPlaying(BufferChannel* channel);
  bool IsLooping(BufferChannel* channel);
  // Per-side gains (linear) and the playback rate in Hz.
  void SetGains(BufferChannel* channel, float left, float right);
  void SetRate(BufferChannel* channel, std::uint32_t rate);

  // Stream channels.
  void Add(StreamChannel* channel);
  void Remove(StreamChannel* channel);
  void Start(StreamChannel* channel);
  void Stop(StreamChannel* channel);
  // Runs move, which repositions the channel's source, under the mixer lock, and drops the frames
  // the channel took from the source before it: the next frame mixed is the first the source
  // gives after the move. Under clock pacing what was due before the move is rendered first.
  void Reposition(StreamChannel* channel, const std::function<void()>& move);
  void SetGain(StreamChannel* channel, float gain);

  // Drops every channel and the pacing (tests).
  void ResetForTest();

 private:
  static constexpr std::size_t kChunk = 512;
  void RenderLocked(std::int16_t* out, std::size_t frames);
  void MixBuffer(BufferChannel& c, float* acc, std::size_t frames);
  void MixStream(StreamChannel& c, float* acc, std::size_t frames);
  void SyncLocked();

  mutable std::mutex lock_;
  std::vector<BufferChannel*> buffers_;
  std::vector<StreamChannel*> streams_;
  float acc_[kChunk * 2];
  std::int16_t paced_out_[kChunk * 2];
  bool paced_ = false;
  std::uint64_t zero_ms_ = 0;
  std::uint64_t rendered_ = 0;
  std::function<void(const std::int16_t*, std::size_t)> sink_;
  std::vector<std::int16_t> pending_;  // rendered under pacing, not pulled yet
  std::size_t pending_head_ = 0;
};

Mixer& GetMixer();

// 32.32 step of a channel of rate Hz into the output.
std::uint64_t StepForRate(std::uint32_t rate);

}  // namespace win::audio
