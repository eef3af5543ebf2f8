// The player's own animation format: a fixed header, then tagged chunks with optional user data,
// play settings, a palette for 8-bit animations and the frames. The first frame is a key frame
// (the whole image); later frames are usually delta frames that change only the pixels that
// differ from the previous frame. Frame data is stored as is or zlib-compressed.
#pragma once

#include <memory>

#include "player/imagefiles/image_filter.h"

// Chunk ids.
inline constexpr int kAnmUserData = 0x4570;
inline constexpr int kAnmPalette = 0x4571;
inline constexpr int kAnmKeyFrame = 0x4572;
inline constexpr int kAnmDeltaFrame = 0x4573;
inline constexpr int kAnmPlaySettings = 0x4574;
inline constexpr int kAnmHeaderSize = 40;
inline constexpr int kAnmChunkHeaderSize = 8;
inline constexpr int kAnmFrameHeaderSize = 28;
// Frame flag: the frame carries no pixels and the image stays as it is.
inline constexpr int kAnmFrameUnchanged = 1;

class CAnmFlt : public CImageFlt {
 public:
  CAnmFlt();
  ~CAnmFlt() override;

  CImageFlt* CreateInstance() override;
  std::uint32_t Tag() override;
  bool AcceptsSignature(CInputStream& stream, std::uint32_t first_four) override;
  int IsAnimationFormat() override { return 1; }
  int CanWriteAnimation() override { return 1; }
  int IsAnimation() override { return 1; }
  void SetQuality(int quality) override;
  int Open(CInputStream& stream) override;
  int ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) override;
  void Rewind() override;
  void GetFrameRect(CRectangle& rect) override;
  const void* UserData() override { return user_data_.get(); }
  int UserDataSize() override { return user_data_size_; }
  int FrameDelay(int frame) override;
  int DefaultPlayCount() override { return play_count_; }
  int DefaultLoopFrame() override { return loop_frame_; }

  int BeginAnimation(COutputStream& stream, int width, int height, int depth, int frame_count, int default_delay,
                     int play_count, int loop_frame, const void* user_data, int user_data_size) override;
  int WriteAnimationFrame(COutputStream& stream, const std::uint8_t* previous, const std::uint8_t* image,
                          int width, int height, int pitch, int ignored, const win::LOGPALETTE* palette, int delay,
                          int flags) override;
  void AdjustLastFrame(COutputStream& stream, int value) override;
  void FinishWriting(COutputStream& stream) override;

  int CompressionLevel() const { return level_; }

 private:
  int ReadChunksBeforeFirstFrame(CInputStream& stream);
  void DrawKeyFrame(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch);
  void DrawDeltaFrame(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch);
  int WriteChunk(COutputStream& stream, int id, const void* body, std::uint32_t size);
  int WriteFrameChunk(COutputStream& stream, int id, const std::uint8_t header[kAnmFrameHeaderSize],
                      const std::uint8_t* data, std::size_t size);

  std::int64_t first_frame_ = -1;
  std::int64_t next_chunk_ = -1;
  int last_delay_ = 0;
  CRectangle last_rect_{0, 0, 0, 0};
  std::unique_ptr<std::uint8_t[]> user_data_;
  int user_data_size_ = 0;
  int level_ = -1;
  int play_count_ = 1;
  int loop_frame_ = 0;
  // Writing.
  std::int64_t last_frame_header_ = -1;
  int last_delay_field_ = 0;
  int frames_written_ = 0;
};
