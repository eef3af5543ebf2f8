// Internal to platform/media: a movie file opened for the movie window (AVI, WAV, MPEG and
// QuickTime files, file access only), its video frames decoded by number into 32-bit pixels and its
// first sound track decoded into 44,100 Hz stereo floats for the mixer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace platform::media {

// The sound track: decoded ahead on the owner's thread into a ring that the mixer pulls from.
class MovieSound : public win::audio::StreamSource {
 public:
  ~MovieSound() override;
  static std::unique_ptr<MovieSound> Open(const std::string& host_path);

  // Decodes until the ring holds at least `ahead_frames` or the track ends (owner's thread).
  void Fill(std::size_t ahead_frames);
  // Stops the sound and makes it start at `ms` of the track when it plays again, through a fresh
  // mixer channel (a channel keeps frames it has taken, and stays ended once it ended).
  void SeekTo(std::int64_t ms);
  // The mixer plays the sound from where it is / stops it (keeping its place).
  void Start();
  void Stop();
  // The gain of the sound (linear, 1 full), kept across seeks.
  void SetGain(float gain);
  // Frames the mixer has taken since the last seek.
  std::uint64_t FramesPlayed() const { return channel_ ? channel_->FramesPlayed() : 0; }
  std::size_t Pull(float* out, std::size_t frames) override;

 private:
  MovieSound();
  bool DecodeSome();
  void Push(const float* frames, std::size_t count);

  AVFormatContext* context_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_index_ = -1;
  bool decoder_done_ = false;
  std::vector<float> converted_;
  // Single producer (the owner), single consumer (the mixer, under its lock).
  std::vector<float> ring_;  // stereo frames
  std::atomic<std::size_t> write_{0};
  std::atomic<std::size_t> read_{0};
  std::atomic<bool> finished_{false};  // nothing more will be written
  std::int64_t skip_frames_ = 0;       // output frames to drop after a seek
  std::int64_t seek_ms_ = -1;          // the time a seek asked for, until its first frame
  float gain_ = 1.0f;
  std::unique_ptr<win::audio::StreamChannel> channel_;  // registered with the mixer while it exists
};

class MovieMedia {
 public:
  ~MovieMedia();
  MovieMedia(const MovieMedia&) = delete;
  MovieMedia& operator=(const MovieMedia&) = delete;

  // Null when the file cannot be opened or holds no video stream.
  static std::unique_ptr<MovieMedia> Open(const std::string& host_path);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::int64_t FrameCount() const { return frame_count_; }
  // Frame rate as a fraction (frames per second = rate / scale).
  std::int64_t Rate() const { return rate_; }
  std::int64_t Scale() const { return scale_; }
  std::int64_t FrameToMs(std::int64_t frame) const;
  std::int64_t MsToFrame(std::int64_t ms) const;

  // Decodes frame n (0 .. count - 1) into Pixels(): the next frames are read on, any other is
  // reached from the key frame before it. False when nothing could be decoded.
  bool DecodeFrame(std::int64_t n);
  std::int64_t ShownFrame() const { return shown_; }
  // Top-down 32-bit BGRA pixels of the frame last decoded (black before the first).
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  MovieSound* Sound() { return sound_.get(); }

 private:
  MovieMedia() = default;
  bool ReceiveUntil(std::int64_t n, bool* reached);
  std::int64_t FrameOfTimestamp(std::int64_t pts) const;

  AVFormatContext* context_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_index_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::int64_t frame_count_ = 0;
  std::int64_t rate_ = 0;
  std::int64_t scale_ = 1;
  std::int64_t tb_num_ = 1;
  std::int64_t tb_den_ = 1;
  std::int64_t start_pts_ = 0;
  std::int64_t decoded_ = -1;  // frame index of the last frame the decoder gave
  std::int64_t shown_ = -1;
  bool at_end_ = false;
  std::vector<std::uint8_t> pixels_;
  std::unique_ptr<MovieSound> sound_;
};

// Opens a file with the demuxers the movie window takes (avi, wav, mpeg, mov) and file access only.
AVFormatContext* OpenMovieFile(const std::string& host_path);

}  // namespace platform::media
