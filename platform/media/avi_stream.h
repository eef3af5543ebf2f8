// Internal to platform/media: the demuxed AVI video stream behind a PAVISTREAM, and the record of
// which stream and frame the bytes in a caller's buffer came from, through which a decompressor
// finds the stream to decode from a key frame when frames are skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/video_types.h"

struct AVFormatContext;
struct AVCodecParameters;
struct AVPacket;

namespace platform::media {

class AviStream {
 public:
  ~AviStream();
  AviStream(const AviStream&) = delete;
  AviStream& operator=(const AviStream&) = delete;

  // Opens the `index`-th video stream of the file at `host_path`; null with an AVIERR_ code.
  static std::shared_ptr<AviStream> Open(const std::string& host_path, int index, win::AVIHRESULT* error);

  const std::vector<std::uint8_t>& Format() const { return format_; }
  const win::AVISTREAMINFOA& Info() const { return info_; }
  win::LONG Length() const { return length_; }
  const AVCodecParameters* Parameters() const;

  // The compressed bytes of frame n. False when the frame cannot be read.
  bool ReadFrame(win::LONG n, std::vector<std::uint8_t>& bytes, bool* key);
  // The same as the demuxer's packet, kept by the stream until its next read: null when the frame
  // cannot be read. Lock held.
  const AVPacket* ReadFramePacket(win::LONG n, bool* key);
  // The key frame at or before n by the file's index (0 when the index says nothing).
  win::LONG KeyFrameAtOrBefore(win::LONG n) const;

  std::mutex& Lock() { return lock_; }

 private:
  AviStream() = default;
  bool ReadNextPacket(AVPacket* packet);

  std::mutex lock_;

  AVPacket* packet_ = nullptr;  // the last frame read
  AVFormatContext* context_ = nullptr;
  int stream_index_ = -1;
  win::LONG length_ = 0;
  win::LONG next_frame_ = 0;  // the frame the next packet of the stream holds
  std::vector<std::uint8_t> format_;
  win::AVISTREAMINFOA info_{};
  std::vector<bool> key_frames_;  // by frame, from the index
};

struct FrameOrigin {
  std::weak_ptr<AviStream> stream;
  win::LONG frame = 0;
  std::size_t size = 0;
  bool key = false;
};

void RecordFrameOrigin(const void* buffer, const FrameOrigin& origin);
std::optional<FrameOrigin> FindFrameOrigin(const void* buffer);
void RecordFormatOrigin(const void* format, const std::shared_ptr<AviStream>& stream);
std::shared_ptr<AviStream> FindFormatOrigin(const void* format);
// Forgets every record of a stream that goes.
void ForgetStream(const AviStream* stream);

// Once per process before the media libraries are used: only their errors reach standard error.
void PrepareMediaLibraries();

}  // namespace platform::media
