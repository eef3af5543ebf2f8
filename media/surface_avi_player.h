// CSurfaceAviPlayer: plays the first video stream of an AVI file into a Surface without a window.
// It reads compressed frames through the AVI stream functions, decodes them with an installable
// decompressor straight into the target's pixels (or into an intermediate surface stretched onto
// the target when the stream's size or depth differs; 24 and 32 bits count as one depth there) and
// keeps a clock of its own.
//
// The clock counts whole frames from the moment it started (at the current frame, at the first
// update after Open, a seek or a pause), by the stream's exact rate / scale, so time that makes
// up no whole frame at one update counts at the next. Playing forward decodes every frame passed
// (delta codecs need them); reaching the end decodes up to the last frame, then stops with the
// current frame at the frame count. Playing backward decodes only the frame an update ends on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/media/avi_file.h"

class cSurfaceHandle;

class CSurfaceAviPlayer {
 public:
  enum State { kClosed = 0, kStopped = 1, kForward = 2, kBackward = 3, kPaused = 4 };

  // The target handle is not owned and must outlive the player. AVIFileInit runs here,
  // AVIFileExit at destruction.
  explicit CSurfaceAviPlayer(cSurfaceHandle* target);
  ~CSurfaceAviPlayer();
  CSurfaceAviPlayer(const CSurfaceAviPlayer&) = delete;
  CSurfaceAviPlayer& operator=(const CSurfaceAviPlayer&) = delete;

  // 0 on success, -1 on failure (the player is then closed). Names of 260 bytes or more fail.
  int Open(const char* file_name);
  void Close();
  // 0 when the player is stopped or closed after the update and nothing was drawn, 1 otherwise
  // (the target may have changed).
  int Update();

  int GetState() const { return state_; }
  // Play (2), Stop (1), Reverse (3); Pause (4) from 2 or 3; Resume gives back the state paused.
  void SetState(int state);
  void Pause();
  void Resume();
  // The next frame to decode forward; a seek keeps it within 0 .. frame count and restarts the clock.
  std::int32_t GetCurrentFrame() const { return current_frame_; }
  void SetCurrentFrame(std::int32_t frame);
  std::int32_t GetFrameCount() const { return frame_count_; }
  // The stream's rate by its exact rate / scale; 0 frames per second gives 0 ms and 0 frames.
  std::int64_t FramesToMilliseconds(std::int64_t frames) const;
  std::int64_t MillisecondsToFrames(std::int64_t milliseconds) const;
  // rate / scale in whole frames, as the stream's description gives it.
  std::int32_t GetFramesPerSecond() const { return frames_per_second_; }
  const std::string& GetFileName() const { return file_name_; }
  bool DecodesDirectly() const { return intermediate_ == nullptr; }

 private:
  void RestartClock();
  void DecodeFrame(std::int32_t frame);
  cSurfaceHandle* DecodeTarget() const;
  void FinishDrawing();

  cSurfaceHandle* target_;
  std::unique_ptr<cSurfaceHandle> intermediate_;
  std::unique_ptr<win::LOGPALETTE> movie_palette_;
  std::unique_ptr<win::LOGPALETTE> saved_palette_;
  win::PAVISTREAM stream_ = nullptr;
  win::HIC decompressor_ = nullptr;
  std::int32_t position_ = -1;
  std::vector<std::uint8_t> frame_buffer_;
  std::vector<std::uint8_t> input_format_;
  std::vector<std::uint8_t> output_format_;
  std::int32_t frames_per_second_ = 0;
  win::AVISTREAMINFOA stream_info_{};
  std::int32_t current_frame_ = 0;
  std::int32_t frame_count_ = 0;
  std::string file_name_;
  int state_ = kClosed;
  int paused_from_ = kForward;
  // The clock: the frame it started at and the time it started.
  std::int32_t clock_frame_ = 0;
  std::uint32_t clock_start_ = 0;
};
