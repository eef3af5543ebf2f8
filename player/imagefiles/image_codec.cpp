// Image reader and writer.
#include "player/imagefiles/image_codec.h"

#include <memory>
#include <new>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/file_output_stream.h"
#include "player/imagefiles/filter_list.h"
#include "player/imagefiles/image_filter.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

// Drives one format filter over one stream. Opening a stream picks the filter, which then answers
// the size, palette and frame queries and decodes the frames; the codec owns the filter and only
// borrows the registry. The working order is Open, an output format set directly or by the first
// ReadFrame, more frames, then Close. Close lets go of the stream but keeps the filter, so the
// queries still answer and Save can use its format. UseFormat picks a filter for saving without a
// stream.
CImageCodec::CImageCodec(CFltList* registry) : registry_(registry) {}

CImageCodec::~CImageCodec() {
  ReplaceFilter(nullptr);
  DropStream();
}

// Takes ownership of the new filter and releases the old one first, so the current filter must not
// be passed in again.
void CImageCodec::ReplaceFilter(CImageFlt* filter) {
  if (filter_ != nullptr) filter_->Release();
  filter_ = filter;
}

void CImageCodec::DropStream() {
  if (owns_stream_) delete stream_;
  stream_ = nullptr;
  owns_stream_ = false;
  output_format_set_ = false;
}

// The first prototype with the tag wins. The current filter is replaced only once a new instance
// exists, so a failed call leaves it in place.
int CImageCodec::UseFormat(std::uint32_t tag) {
  if (registry_ == nullptr) return 0;
  for (int i = 0; i < registry_->Count(); ++i) {
    CImageFlt* prototype = registry_->Prototype(i);
    if (prototype->Tag() != tag) continue;
    CImageFlt* instance = prototype->CreateInstance();
    if (instance == nullptr) return 0;
    ReplaceFilter(instance);
    return 1;
  }
  return 0;
}

// A second stream is refused until Close. A failed header read drops the stream itself, so Open
// can then be called again directly.
int CImageCodec::Open(CInputStream* stream) {
  if (stream_ != nullptr) return IMAGE_ALREADY_OPEN;
  if (stream == nullptr) return IMAGE_NO_STREAM;
  stream_ = stream;
  owns_stream_ = false;
  return ReadHeader();
}

int CImageCodec::ReadHeader() {
  if (stream_ == nullptr) return IMAGE_NO_STREAM;
  output_format_set_ = false;
  CInputStream& stream = *stream_;
  if (filter_ != nullptr) {
    // A filter left by an earlier image or by UseFormat is kept only when it claims this one too.
    const std::int64_t start = Position(stream);
    std::uint8_t bytes[4];
    // A stream with fewer than four bytes left counts as not claimed, and the old filter goes.
    bool keep = ReadAll(stream, bytes, 4);
    if (keep) {
      stream.Seek(static_cast<std::int32_t>(start), SEEK_FROM_START);
      keep = filter_->AcceptsSignature(stream, GetU32LE(bytes));
    }
    // The short read or the signature test may have moved the stream; the registry and the
    // filter's Open must both begin at the image's first byte.
    if (Position(stream) != start) stream.Seek(static_cast<std::int32_t>(start), SEEK_FROM_START);
    if (!keep) ReplaceFilter(nullptr);
  }
  if (filter_ == nullptr && registry_ != nullptr) filter_ = registry_->CreateFilterFor(stream);
  if (filter_ == nullptr) {
    DropStream();
    return IMAGE_NOT_RECOGNISED;
  }
  int result = filter_->Open(stream);
  if (result == IMAGE_OK) {
    const int depth = filter_->BitsPerPixel();
    // Only the pixel formats go on from here: a 4-bit image ends as an unsupported form, a depth
    // of 12 as a bad header value.
    if (depth < 8) {
      result = IMAGE_FORM_NOT_SUPPORTED;
    } else if (!IsPixelDepth(depth)) {
      result = IMAGE_BAD_HEADER_VALUE;
    } else {
      return IMAGE_OK;
    }
  }
  // Failure releases the filter as well as the stream, so a format chosen earlier with UseFormat
  // has to be chosen again.
  ReplaceFilter(nullptr);
  DropStream();
  return result;
}

int CImageCodec::SetOutputFormat(int width, int height, int depth, const win::LOGPALETTE* palette) {
  if (filter_ == nullptr || stream_ == nullptr) return IMAGE_NOTHING_OPEN;
  // Nothing is scaled: the caller's buffer must have exactly the image's size.
  if (width != filter_->Width() || height != filter_->Height()) return IMAGE_SIZE_MISMATCH;
  if (depth == 0) depth = filter_->BitsPerPixel();
  // An 8-bit image that gets its own palette back passes its indexes through unconverted, since
  // the base filter compares the pointer.
  if (depth == 8 && palette == nullptr) palette = filter_->Palette();
  int result = filter_->SetOutputFormat(depth, palette);
  if (result == IMAGE_OK) output_format_set_ = true;
  return result;
}

int CImageCodec::ReadFrame(std::uint8_t* pixels, int width, int height, int pitch, int depth,
                           const win::LOGPALETTE* palette, std::uint8_t* mask) {
  if (filter_ == nullptr || stream_ == nullptr) return IMAGE_NOTHING_OPEN;
  // Width, height, depth and palette count only until a format is set; later calls ignore them,
  // and a change needs SetOutputFormat.
  if (!output_format_set_) {
    int result = SetOutputFormat(width, height, depth, palette);
    if (result != IMAGE_OK) return result;
  }
  if (pixels == nullptr) return IMAGE_BAD_ARGUMENT;
  return filter_->ReadFrame(*stream_, pixels, pitch, mask);
}

void CImageCodec::Close() {
  output_format_set_ = false;
  // The filter's own Close is handed the stream, so it has to run before the stream is dropped.
  if (filter_ != nullptr && stream_ != nullptr) filter_->Close(*stream_);
  DropStream();
}

int CImageCodec::Save(const char* file_name, const std::uint8_t* pixels, int width, int height, int depth, int pitch,
                      const win::LOGPALETTE* palette, int option) {
  if (filter_ == nullptr) return IMAGE_NO_FORMAT;
  if (file_name == nullptr || pixels == nullptr || width < 1 || height < 1) return IMAGE_BAD_ARGUMENT;
  const std::uint32_t bit = WritableDepthBit(depth);
  if (bit == 0 || (filter_->WritableDepths() & bit) == 0) return IMAGE_DEPTH_NOT_WRITABLE;
  // Allocated before the file is created, so running out of memory here leaves the disk untouched.
  auto stream = std::unique_ptr<CFileOutputStream>(new (std::nothrow) CFileOutputStream());
  if (!stream) return IMAGE_NO_MEMORY;
  FileHandle file = CreateFileHandle(file_name);
  if (file == win::INVALID_HANDLE_VALUE) return IMAGE_CANNOT_CREATE;
  int result = static_cast<int>(stream->SetHandle(file, 4096));
  if (result == 0) {
    result = filter_->WriteImage(*stream, pixels, width, height, depth, pitch, palette, option);
    // Bytes still buffered reach the file only now, so a write error can first show here. An
    // earlier error keeps its own code.
    if (result == IMAGE_OK && stream->Flush() != 0) result = IMAGE_WRITE_FAILED;
  }
  // What was written stays on disk, also after a failure.
  stream.reset();
  // The stream is destroyed before its handle is closed, so its destructor never runs on a dead
  // handle.
  CloseFileHandle(file);
  return result;
}

int CImageCodec::Width() { return filter_ ? filter_->Width() : 0; }
int CImageCodec::Height() { return filter_ ? filter_->Height() : 0; }
int CImageCodec::BitsPerPixel() { return filter_ ? filter_->BitsPerPixel() : 0; }
win::LOGPALETTE* CImageCodec::Palette() { return filter_ ? filter_->Palette() : nullptr; }
int CImageCodec::HasMask() { return filter_ ? filter_->HasMask() : 0; }
int CImageCodec::FrameCount() { return filter_ ? filter_->FrameCount() : 0; }
int CImageCodec::CurrentFrame() { return filter_ ? filter_->CurrentFrame() : 0; }
int CImageCodec::DefaultPlayCount() { return filter_ ? filter_->DefaultPlayCount() : 0; }
int CImageCodec::DefaultLoopFrame() { return filter_ ? filter_->DefaultLoopFrame() : 0; }
int CImageCodec::FrameDelay(int frame) { return filter_ ? filter_->FrameDelay(frame) : 0; }
std::uint32_t CImageCodec::WritableDepths() { return filter_ ? filter_->WritableDepths() : 0; }
int CImageCodec::CanSave() { return filter_ ? filter_->CanWriteStill() : 0; }

void CImageCodec::Rewind() {
  if (filter_ != nullptr && filter_->IsAnimation()) filter_->Rewind();
}

// Frames are reached by decoding each one on the way into the same buffer, because a format may
// store only the changes from the previous frame. From frame 2 to 5 it reads 3, 4 and 5; from 5 to
// 2 it rewinds and reads 0, 1 and 2. The output format must already be set.
int CImageCodec::SeekFrame(std::uint8_t* pixels, int pitch, int frame) {
  if (filter_ == nullptr || !output_format_set_) return IMAGE_NO_FORMAT;
  if (!filter_->IsAnimation()) return IMAGE_CANNOT_DO;
  if (stream_ == nullptr) return IMAGE_NOTHING_OPEN;
  const int count = filter_->FrameCount();
  // With 10 frames, a request for 12 becomes 9. A negative frame reads nothing and at most
  // rewinds.
  if (frame >= count) frame = count - 1;
  int current = filter_->CurrentFrame();
  if (current == frame) return IMAGE_OK;
  if (current > frame) {
    filter_->Rewind();
    current = -1;
  }
  while (current < frame) {
    int result = filter_->ReadFrame(*stream_, pixels, pitch, nullptr);
    if (result != IMAGE_OK) return result;
    // A frame that reports no progress (a ring frame) would otherwise be read forever.
    const int now = filter_->CurrentFrame();
    if (now <= current) return IMAGE_NO_MORE_FRAMES;
    current = now;
  }
  return IMAGE_OK;
}
