/*
 * Decodes video frames into a surface at the pace of a clock that moves only when the owner calls
 * Update. Open settles everything the decoding needs: the stream's format, the surface to decode
 * into, that surface's DIB description and a decompressor that converts between the two. Update
 * then turns elapsed time into a frame number, calls DecodeFrame for what is due and FinishDrawing
 * once at the end. A position_ of -1 is the shared signal that the clock must start anew; seeks,
 * state changes and pauses set it.
 */
#include "media/surface_avi_player.h"

#include <algorithm>
#include <cstring>

#include "graphics/surface/dib_view_surface.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/base/clock.h"
#include "platform/media/video_decompressor.h"

namespace {

constexpr std::size_t kMaxFileName = 260;

// A view into the vector, not a copy: the block must hold at least a whole header, and the pointer
// dies when the vector is assigned or cleared.
const win::BITMAPINFOHEADER* Header(const std::vector<std::uint8_t>& block) {
  return reinterpret_cast<const win::BITMAPINFOHEADER*>(block.data());
}

std::unique_ptr<win::LOGPALETTE> EmptyPalette() {
  auto palette = std::make_unique<win::LOGPALETTE>();
  std::memset(palette.get(), 0, sizeof(win::LOGPALETTE));
  palette->palVersion = win::PALETTE_VERSION;
  palette->palNumEntries = 256;
  return palette;
}

}  // namespace

CSurfaceAviPlayer::CSurfaceAviPlayer(cSurfaceHandle* target) : target_(target) { win::AVIFileInit(); }

// The stream has to be released while the AVI library is still initialised, so Close comes before
// AVIFileExit.
CSurfaceAviPlayer::~CSurfaceAviPlayer() {
  Close();
  win::AVIFileExit();
}

// Can be called repeatedly, since each handle is tested and then nulled. Open relies on this, both
// at its start and when it fails halfway.
void CSurfaceAviPlayer::Close() {
  if (decompressor_) {
    win::ICSendMessage(decompressor_, win::ICM_DECOMPRESS_END, 0, 0);
    win::ICClose(decompressor_);
    decompressor_ = nullptr;
  }
  if (stream_) {
    win::AVIStreamRelease(stream_);
    stream_ = nullptr;
  }
  intermediate_.reset();
  movie_palette_.reset();
  saved_palette_.reset();
  input_format_.clear();
  output_format_.clear();
  frame_buffer_.clear();
  file_name_.clear();
  current_frame_ = 0;
  frame_count_ = 0;
  position_ = -1;
  state_ = kClosed;
}

int CSurfaceAviPlayer::Open(const char* file_name) {
  Close();
  if (!file_name || std::strlen(file_name) >= kMaxFileName || !target_) return -1;
  if (win::AVIStreamOpenFromFileA(&stream_, file_name, win::streamtypeVIDEO, 0, win::OF_READ, nullptr) != win::AVIERR_OK) {
    stream_ = nullptr;
    return -1;
  }
  file_name_ = file_name;
  position_ = -1;
  auto fail = [this] {
    Close();
    return -1;
  };

  win::LONG format_size = 0;
  // The call without a buffer asks for the size. Refusing less than a BITMAPINFOHEADER is what
  // makes the header fields read below valid.
  if (win::AVIStreamReadFormat(stream_, 0, nullptr, &format_size) != win::AVIERR_OK ||
      format_size < static_cast<win::LONG>(sizeof(win::BITMAPINFOHEADER))) {
    return fail();
  }
  input_format_.assign(static_cast<std::size_t>(format_size), 0);
  if (win::AVIStreamReadFormat(stream_, 0, input_format_.data(), &format_size) != win::AVIERR_OK) return fail();
  win::AVIStreamInfoA(stream_, &stream_info_, sizeof(stream_info_));
  const win::BITMAPINFOHEADER* in = Header(input_format_);
  const int width = in->biWidth;
  const int height = in->biHeight < 0 ? -in->biHeight : in->biHeight;
  const int bits = in->biBitCount;

  // Takes the larger of an uncompressed picture and the stream's suggested size, so a suggestion
  // of 0 still leaves room: 64 x 48 at 24 bits needs 192 x 48 = 9216 bytes.
  std::size_t frame_size = GetDIBPitch(width, bits) * static_cast<std::size_t>(height);
  frame_size = std::max<std::size_t>(frame_size, stream_info_.dwSuggestedBufferSize);
  frame_buffer_.assign(std::max<std::size_t>(frame_size, 1), 0);
  // AVIStreamLength reports failure as a negative number; the floor of 0 keeps the range 0 to
  // frame_count_ valid for the clamp in SetCurrentFrame.
  frame_count_ = std::max<win::LONG>(win::AVIStreamLength(stream_), 0);
  // The division drops the fraction: 30000 / 1001 gives 29. Timing uses the exact rate and scale
  // instead.
  frames_per_second_ = stream_info_.dwScale ? static_cast<std::int32_t>(stream_info_.dwRate / stream_info_.dwScale) : 0;

  cSurface* target_surface = target_->GetSurface();
  // A 24-bit picture goes into a 32-bit target of its size (and the other way round) just as well:
  // the decompressor writes either, with the same colours that a copy between the two would give.
  const auto whole_colour = [](int depth) { return depth == 24 || depth == 32; };
  // A 64 x 48 stream at 24 bits decodes directly into a 64 x 48 target at 32 bits; a 320 x 240
  // target gets an intermediate surface in the stream's size and depth.
  const bool same = target_->IsValid() && target_surface->Width() == width && target_surface->Height() == height &&
                    (target_surface->Bpp() == bits || (whole_colour(target_surface->Bpp()) && whole_colour(bits)));
  cSurfaceHandle* decode_into = target_;
  if (!same) {
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, bits, 1, 0);
    if (!prototype) return fail();
    intermediate_.reset(NewSurfaceHandle());
    if (!intermediate_ || !intermediate_->Create(width, height, prototype) || !intermediate_->IsValid()) return fail();
    decode_into = intermediate_.get();
  }
  const int out_bits = decode_into->GetSurface()->Bpp();
  output_format_.assign(GetDIBHeaderSize(out_bits), 0);
  if (!decode_into->ExportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(output_format_.data()), output_format_.size(),
                              nullptr, 0, DIB_HEADER_ONLY)) {
    return fail();
  }
  // Rows stored top-down take a top-down picture.
  auto* out = reinterpret_cast<win::BITMAPINFOHEADER*>(output_format_.data());
  if (decode_into->GetSurface()->SignedPitch() > 0 && out->biHeight > 0) out->biHeight = -out->biHeight;

  decompressor_ = win::ICLocate(win::ICTYPE_VIDEO, stream_info_.fccHandler, in, out, win::ICMODE_DECOMPRESS);
  if (!decompressor_) return fail();
  if (win::ICSendMessage(decompressor_, win::ICM_DECOMPRESS_BEGIN, reinterpret_cast<win::UINT_PTR>(in),
                         reinterpret_cast<win::UINT_PTR>(out)) != win::ICERR_OK) {
    return fail();
  }

  if (target_surface->Bpp() == 8 || out->biBitCount == 8) {
    win::ICSendMessage(decompressor_, win::ICM_DECOMPRESS_GET_PALETTE, reinterpret_cast<win::UINT_PTR>(in),
                       reinterpret_cast<win::UINT_PTR>(out));
    // Only the colours the format holds; the rest stay black.
    movie_palette_ = EmptyPalette();
    const std::size_t table_bytes = input_format_.size() - in->biSize;
    // A biClrUsed of 0 means the full table, 1 << 8 = 256 colours at 8 bits. The bytes after the
    // header limit that: 64 bytes hold 64 / 4 = 16 colours.
    std::size_t colours = in->biClrUsed ? in->biClrUsed : (bits <= 8 ? std::size_t{1} << bits : 0);
    colours = std::min<std::size_t>({colours, 256, table_bytes / 4});
    const std::uint8_t* table = input_format_.data() + in->biSize;
    for (std::size_t i = 0; i < colours; ++i) {
      // The format stores blue, green, red and palette entries want red, green, blue, so the bytes
      // 10, 20, 30 become {30, 20, 10, 0}.
      movie_palette_->palPalEntry[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    }
    // Decoding directly puts the movie's palette on the target itself, so the target's own colours
    // are kept for FinishDrawing to set back.
    if (!intermediate_) {
      saved_palette_ = EmptyPalette();
      target_->GetPaletteEntries(saved_palette_->palPalEntry, 0, 256);
    }
  }
  current_frame_ = 0;
  state_ = kStopped;
  return 0;
}

// Asking for the current state leaves the clock running; a change restarts it. Values other than
// the three named, kPaused among them, are ignored.
void CSurfaceAviPlayer::SetState(int state) {
  if (state_ == kClosed) return;
  if (state == kForward || state == kBackward || state == kStopped) {
    if (state != state_) position_ = -1;
    state_ = state;
  }
}

void CSurfaceAviPlayer::Pause() {
  // Pausing twice changes nothing, so paused_from_ keeps the direction that was playing.
  if (state_ == kForward || state_ == kBackward) {
    paused_from_ = state_;
    state_ = kPaused;
  }
}

void CSurfaceAviPlayer::Resume() {
  if (state_ == kPaused) {
    state_ = paused_from_;
    position_ = -1;
  }
}

void CSurfaceAviPlayer::SetCurrentFrame(std::int32_t frame) {
  // The frame count itself is allowed: it is one past the last frame, where forward play ends and
  // from where backward play can start.
  current_frame_ = std::clamp(frame, 0, frame_count_);
  position_ = -1;
}

std::int64_t CSurfaceAviPlayer::FramesToMilliseconds(std::int64_t frames) const {
  if (stream_info_.dwRate == 0) return 0;
  return frames * 1000 * static_cast<std::int64_t>(stream_info_.dwScale) / stream_info_.dwRate;
}

std::int64_t CSurfaceAviPlayer::MillisecondsToFrames(std::int64_t milliseconds) const {
  if (stream_info_.dwScale == 0) return 0;
  // Multiplying first keeps the precision. At 30000 / 1001, 33 ms gives 990000 / 1001000 = 0
  // frames and 34 ms gives 1.
  return milliseconds * static_cast<std::int64_t>(stream_info_.dwRate) / (1000 * static_cast<std::int64_t>(stream_info_.dwScale));
}

void CSurfaceAviPlayer::RestartClock() {
  clock_frame_ = current_frame_;
  clock_start_ = win::timeGetTime();
  position_ = current_frame_;
}

cSurfaceHandle* CSurfaceAviPlayer::DecodeTarget() const { return intermediate_ ? intermediate_.get() : target_; }

void CSurfaceAviPlayer::DecodeFrame(std::int32_t frame) {
  win::LONG bytes = 0;
  win::LONG samples = 0;
  if (win::AVIStreamRead(stream_, frame, 1, frame_buffer_.data(), static_cast<win::LONG>(frame_buffer_.size()), &bytes,
                         &samples) != win::AVIERR_OK) {
    return;
  }
  cSurfaceHandle* into = DecodeTarget();
  if (movie_palette_) into->SetPaletteEntries(movie_palette_.get(), 0);
  auto* bits = static_cast<std::uint8_t*>(into->Lock());
  if (!bits) return;
  const cSurface* s = into->GetSurface();
  // A target made again in another size or depth since the open no longer fits the output format:
  // the frame is skipped rather than written past its rows.
  const win::BITMAPINFOHEADER* out = Header(output_format_);
  // The sign of biHeight holds the row order, so the size is compared without it. The order is
  // checked separately: a positive pitch must go with a negative height, as Open arranged.
  const int out_height = out->biHeight < 0 ? -out->biHeight : out->biHeight;
  if (!s || s->Width() != out->biWidth || s->Height() != out_height || s->Bpp() != out->biBitCount ||
      (s->SignedPitch() > 0) != (out->biHeight < 0)) {
    into->Unlock();
    return;
  }
  // The decompressor writes the DIB from its lowest address: the last row of bottom-up rows.
  if (s->SignedPitch() < 0) bits += static_cast<std::ptrdiff_t>(s->SignedPitch()) * (s->Height() - 1);
  win::ICDecompress(decompressor_, 0, Header(input_format_), frame_buffer_.data(), out, bits);
  into->Unlock();
}

// Runs once per update, however many frames were decoded, so the stretch is paid for once. The
// branches exclude each other because Open saves a palette only when there is no intermediate
// surface.
void CSurfaceAviPlayer::FinishDrawing() {
  if (intermediate_) {
    if (movie_palette_ && target_->GetPaletteObject()) intermediate_->SetPalette(target_->GetPaletteObject(), 1);
    intermediate_->StretchToFit(target_, 0);
  } else if (saved_palette_) {
    target_->SetPaletteEntries(saved_palette_.get(), 1);
  }
}

int CSurfaceAviPlayer::Update() {
  if (state_ == kPaused) {
    position_ = -1;
    return 1;
  }
  if (state_ != kForward && state_ != kBackward) return 0;
  if (position_ == -1) {
    RestartClock();
    return 1;
  }
  // Unsigned subtraction survives the wrap of timeGetTime: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const std::uint32_t elapsed = win::timeGetTime() - clock_start_;
  const std::int64_t passed = MillisecondsToFrames(elapsed);
  const std::int32_t old = current_frame_;
  bool drew = false;
  if (state_ == kForward) {
    // Started at frame 5 with 10 frames per second, 250 ms pass 2 frames: reached is 7, frames 5
    // and 6 are decoded, and 7 is next.
    const std::int64_t reached = std::min<std::int64_t>(clock_frame_ + passed, frame_count_);
    position_ = static_cast<std::int32_t>(reached);
    // At the frame count there is no early return, so play started at the end still gets to
    // kStopped.
    if (position_ == old && position_ < frame_count_) return 1;
    for (std::int32_t f = old; f < position_; ++f) {
      DecodeFrame(f);
      drew = true;
    }
    current_frame_ = position_;
    if (position_ >= frame_count_) state_ = kStopped;
  } else {
    const std::int64_t reached = clock_frame_ - passed;
    // The floor of -1 marks having run past frame 0. From frame 3, 5 passed frames give reached =
    // -2, position_ = -1 and shown = 0: frame 0 is drawn and play stops. As old is at least 0, -1
    // cannot match it and the stop is not missed.
    position_ = static_cast<std::int32_t>(std::max<std::int64_t>(reached, -1));
    if (position_ == old) return 1;
    const std::int32_t shown = std::max<std::int32_t>(position_, 0);
    if (shown != old || reached < 0) {
      // Matters for a stream without frames, where shown is 0 and so is the count.
      if (shown < frame_count_) {
        DecodeFrame(shown);
        drew = true;
      }
    }
    current_frame_ = shown;
    if (reached < 0) state_ = kStopped;
  }
  if (drew) FinishDrawing();
  return drew || state_ == kForward || state_ == kBackward ? 1 : 0;
}
