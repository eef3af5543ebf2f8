// The image reader and writer: opens a byte stream with the filter that claims it, announces the
// image's size, depth, palette, mask and frames, decodes frames into a caller's buffer in the
// caller's depth and palette, moves between the frames of an animation, and saves still images.
// One codec per image being read or saved; it belongs to the thread that uses it.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"
#include "platform/base/gdi_types.h"

class CFltList;
class CImageFlt;

class CImageCodec {
 public:
  explicit CImageCodec(CFltList* registry);
  ~CImageCodec();
  CImageCodec(const CImageCodec&) = delete;
  CImageCodec& operator=(const CImageCodec&) = delete;

  // Selects the format that Save writes, by its tag; 1, or 0 when no filter has the tag.
  int UseFormat(std::uint32_t tag);
  // Reads the header of the stream (not owned by the codec). 0 or a result code.
  int Open(CInputStream* stream);
  int ReadHeader();
  int SetOutputFormat(int width, int height, int depth, const win::LOGPALETTE* palette);
  int ReadFrame(std::uint8_t* pixels, int width, int height, int pitch, int depth, const win::LOGPALETTE* palette,
                std::uint8_t* mask);
  void Close();
  int Save(const char* file_name, const std::uint8_t* pixels, int width, int height, int depth, int pitch,
           const win::LOGPALETTE* palette, int option);

  int Width();
  int Height();
  int BitsPerPixel();
  win::LOGPALETTE* Palette();
  int HasMask();
  int FrameCount();
  int CurrentFrame();
  int DefaultPlayCount();
  int DefaultLoopFrame();
  int FrameDelay(int frame);
  std::uint32_t WritableDepths();
  int CanSave();
  void Rewind();
  int SeekFrame(std::uint8_t* pixels, int pitch, int frame);

  // The current filter instance (for callers that need a format's own answers).
  CImageFlt* Filter() const { return filter_; }

 private:
  void ReplaceFilter(CImageFlt* filter);
  void DropStream();

  CFltList* registry_;
  CInputStream* stream_ = nullptr;
  bool owns_stream_ = false;
  bool output_format_set_ = false;
  CImageFlt* filter_ = nullptr;
};
