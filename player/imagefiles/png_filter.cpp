// PNG reader and writer over libpng.
//
// libpng reports errors through longjmp back to the setjmp of the operation that called it; no
// C++ exception ever crosses its frames, and the functions that set the jump point keep no
// objects with destructors alive across library calls.
#include "player/imagefiles/png_filter.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

// Decodes PNG data to 8-bit palette, 24-bit or 32-bit rows in blue, green, red order, and encodes
// 8-bit and 24-bit images. Open checks the signature, creates the libpng structures and sets up
// the conversions; ReadFrame reads the rows with those structures and frees them, so another frame
// needs a new Open. What libpng reads passes through the Read callback, where the chunk rules
// watch it go by. Writing keeps its state in a local job and does not touch the reading state.
constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kMngSignature[8] = {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool IsChunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

}  // namespace

struct PngCallbacks {
  // libpng requires that an error handler does not return; the jump goes to the setjmp of the
  // guarded function now running.
  static void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void Warning(png_structp, png_const_charp) {}

  // Fails on a short read, so libpng never works on a partly filled buffer. The chunk rules see
  // the bytes before libpng does.
  static void Read(png_structp png, png_bytep data, size_t length) {
    auto* filter = static_cast<CPngFlt*>(png_get_io_ptr(png));
    if (!ReadAll(*filter->input_, data, length)) png_error(png, "read");
    if (!filter->rules_.Pass(data, length)) png_error(png, "chunk");
  }

  // libpng hands over chunks it does not know itself. A negative result makes it raise an error, 0
  // means not handled, and a positive one means handled.
  static int UserChunk(png_structp png, png_unknown_chunkp chunk) {
    auto* filter = static_cast<CPngFlt*>(png_get_user_chunk_ptr(png));
    if (IsChunk(chunk->name, "MHDR")) {
      if (chunk->size != 28) return -1;
      std::uint32_t width = GetU32BE(chunk->data), height = GetU32BE(chunk->data + 4);
      // Both values are stored as int, so anything above 0x7FFFFFFF is refused before the casts.
      if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return -1;
      filter->width_ = static_cast<int>(width);
      filter->height_ = static_cast<int>(height);
      return 1;
    }
    if (IsChunk(chunk->name, "nEED")) return chunk->size == 8 ? 1 : -1;
    return 0;
  }

  static void Write(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<COutputStream*>(png_get_io_ptr(png));
    if (!WriteAll(*stream, data, length)) png_error(png, "write");
  }
  static void Flush(png_structp png) {
    auto* stream = static_cast<COutputStream*>(png_get_io_ptr(png));
    if (stream->Flush() != 0) png_error(png, "flush");
  }
};

// Follows the chunk structure through reads of any size: header and skip persist between calls, so
// a chunk header may be split over several. It refuses an IHDR that comes after a nEED or MHDR,
// and either of those with a wrong length.
bool CPngFlt::ChunkRules::Pass(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    // Inside a chunk's data only the count matters, so the bytes are passed over in one piece.
    if (skip > 0) {
      std::size_t piece = skip < n ? static_cast<std::size_t>(skip) : n;
      skip -= piece;
      bytes += piece;
      n -= piece;
      continue;
    }
    header[header_fill++] = *bytes++;
    --n;
    if (header_fill < 8) continue;
    header_fill = 0;
    const std::uint32_t length = GetU32BE(header);
    const std::uint8_t* type = header + 4;
    if (IsChunk(type, "IHDR") && other_chunk_seen) return false;
    if (IsChunk(type, "nEED")) {
      if (length != 8) return false;
      other_chunk_seen = true;
    } else if (IsChunk(type, "MHDR")) {
      if (length != 28) return false;
      other_chunk_seen = true;
    }
    // The data is followed by a 4-byte checksum: an IHDR of 13 bytes skips 17. The sum is 64-bit
    // because a length near 0xFFFFFFFF would wrap in 32 bits.
    skip = static_cast<std::uint64_t>(length) + 4;
  }
  return true;
}

CPngFlt::CPngFlt() : CImageFlt(3806, 3906, 3706) {}

CPngFlt::~CPngFlt() { FreeRead(); }

CImageFlt* CPngFlt::CreateInstance() { return new (std::nothrow) CPngFlt(); }

std::uint32_t CPngFlt::Tag() { return FormatTag('P', 'N', 'G', ' '); }

bool CPngFlt::AcceptsSignature(CInputStream&, std::uint32_t first_four) {
  std::uint8_t bytes[4];
  // first_four holds the first stream byte lowest, so writing it out little-endian restores the
  // file's byte order for the comparison.
  PutU32LE(bytes, first_four);
  return std::memcmp(bytes, kPngSignature, 4) == 0 || std::memcmp(bytes, kMngSignature, 4) == 0;
}

// Works at any stage of a partly finished Open, since the info structures are passed on only if
// they exist. Clearing png_ is what makes ReadFrame answer that nothing is open.
void CPngFlt::FreeRead() {
  if (png_ != nullptr) {
    png_structp png = png_;
    png_infop info = info_;
    png_infop end_info = end_info_;
    png_destroy_read_struct(&png, info ? &info : nullptr, end_info ? &end_info : nullptr);
  }
  png_ = nullptr;
  info_ = nullptr;
  end_info_ = nullptr;
  input_ = nullptr;
}

int CPngFlt::Open(CInputStream& stream) {
  FreeRead();
  std::uint8_t signature[8];
  if (!ReadAll(stream, signature, sizeof signature)) return IMAGE_NOT_RECOGNISED;
  if (std::memcmp(signature, kPngSignature, 8) != 0 && std::memcmp(signature, kMngSignature, 8) != 0) {
    return IMAGE_NOT_RECOGNISED;
  }
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PngCallbacks::Error, PngCallbacks::Warning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (info_ != nullptr) end_info_ = png_create_info_struct(png_);
  // A failure at any of the three creations leaves end_info_ null, so one test covers them all.
  if (end_info_ == nullptr) {
    FreeRead();
    return IMAGE_NO_MEMORY;
  }
  input_ = &stream;
  // The rules start afresh at the first chunk header; the signature bytes were read directly and
  // never pass through them.
  rules_ = ChunkRules();
  int result = ReadHeaderGuarded();
  if (result != IMAGE_OK) FreeRead();
  return result;
}

// Returns from several places without cleaning up, because Open frees the structures on any result
// but IMAGE_OK.
int CPngFlt::ReadHeaderGuarded() {
  png_structp png = png_;
  png_infop info = info_;
  if (setjmp(png_jmpbuf(png))) return IMAGE_DATA_ERROR;
  png_set_read_fn(png, this, PngCallbacks::Read);
  png_set_read_user_chunk_fn(png, this, PngCallbacks::UserChunk);
  // The signature was read here already; the library takes either signature as checked.
  png_set_sig_bytes(png, 8);
  // Makes libpng itself reject an oversized side while it parses the header; the area is checked
  // below, once both sides are known.
  png_set_user_limits(png, static_cast<png_uint_32>(kImageMaxSide), static_cast<png_uint_32>(kImageMaxSide));
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth_, &colour_type_, &interlace_, &compression_, &filter_);
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  int channels = png_get_channels(png, info);
  // Reduces 16-bit samples to 8, so the depth computed below counts 8 bits per channel whatever
  // the file holds.
  if (bit_depth_ > 8) png_set_strip_16(png);
  if (bit_depth_ < 8) return IMAGE_FORM_NOT_SUPPORTED;
  if (colour_type_ == PNG_COLOR_TYPE_GRAY) {
    // The channel count was taken before this conversion, so it is set by hand: grey becomes 3
    // channels (24 bits), grey with alpha 4 (32 bits).
    png_set_gray_to_rgb(png);
    channels = 3;
  } else if (colour_type_ == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
    channels = 4;
  }
  depth_ = 8 * channels;
  ComputeRowBytes();
  stride_ = row_bytes_;

  png_colorp plte = nullptr;
  int count = 0;
  // Not limited to palette images: a colour image may carry a PLTE chunk as well, and its entries
  // are then kept too.
  if (png_get_PLTE(png, info, &plte, &count) != 0 && plte != nullptr) {
    if (count > 256) count = 256;
    if (!ResetPalette(count)) return IMAGE_NO_MEMORY;
    for (int i = 0; i < count; ++i) {
      palette_.entries()[i].peRed = plte[i].red;
      palette_.entries()[i].peGreen = plte[i].green;
      palette_.entries()[i].peBlue = plte[i].blue;
    }
  }
  has_gamma_ = png_get_gAMA(png, info, &gamma_) != 0;
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // The transformations must all be requested before this call, which makes the row size queried
  // next the size after conversion.
  png_read_update_info(png, info);
  // Rows are later stored in buffers sized from row_bytes_, so a differing size from libpng is
  // refused here and not written past their ends.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(row_bytes_)) return IMAGE_FORM_NOT_SUPPORTED;
  return IMAGE_OK;
}

// The arrays are owned here, outside the guarded function, so a jump out of libpng cannot bypass
// their destructors. The libpng structures are freed whether or not the rows could be read.
int CPngFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (png_ == nullptr) return IMAGE_NOTHING_OPEN;
  input_ = &stream;
  auto rows = TryAllocate<std::uint8_t*>(static_cast<std::size_t>(height_));
  std::unique_ptr<std::uint8_t[]> temporary;
  const std::size_t temporary_row = static_cast<std::size_t>(row_bytes_);
  if (Converting()) {
    // An interlaced image needs all its rows at once; a plain one is converted row by row.
    temporary = TryAllocate<std::uint8_t>(temporary_row * (interlace_ != PNG_INTERLACE_NONE ? height_ : 1));
  }
  if (!rows || (Converting() && !temporary)) {
    FreeRead();
    return IMAGE_NO_MEMORY;
  }
  int result = ReadRowsGuarded(pixels, pitch, rows.get(), temporary.get(), temporary_row);
  FreeRead();
  return result;
}

// Takes one of three paths: straight into the caller's rows, through a full temporary image when
// interlaced, or through a single temporary row. The caller's rows lie pitch bytes apart, the
// temporary ones temporary_row.
int CPngFlt::ReadRowsGuarded(std::uint8_t* pixels, int pitch, std::uint8_t** rows, std::uint8_t* temporary,
                             std::size_t temporary_row) {
  png_structp png = png_;
  if (setjmp(png_jmpbuf(png))) return IMAGE_DATA_ERROR;
  const int height = height_;
  if (temporary == nullptr) {
    for (int y = 0; y < height; ++y) rows[y] = pixels + static_cast<std::int64_t>(y) * pitch;
    png_read_image(png, rows);
  } else if (interlace_ != PNG_INTERLACE_NONE) {
    for (int y = 0; y < height; ++y) rows[y] = temporary + y * temporary_row;
    png_read_image(png, rows);
    for (int y = 0; y < height; ++y) ConvertRow(pixels + static_cast<std::int64_t>(y) * pitch, rows[y], width_);
  } else {
    for (int y = 0; y < height; ++y) {
      png_read_row(png, temporary, nullptr);
      ConvertRow(pixels + static_cast<std::int64_t>(y) * pitch, temporary, width_);
    }
  }
  // Reads the chunks after the pixels. An error here still gives IMAGE_DATA_ERROR, although the
  // rows are already in the caller's buffer.
  png_read_end(png, end_info_);
  return IMAGE_OK;
}

namespace {

// Plain values and borrowed pointers only, so WriteGuarded can be jumped out of without skipping a
// destructor. The structures are destroyed by WriteImage.
struct PngWriteJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* pixels;
  int width, height, depth, pitch;
  png_color* plte;
  int plte_count;
};

int WriteGuarded(PngWriteJob& job, COutputStream& stream) {
  png_structp png = job.png;
  png_infop info = job.info;
  if (setjmp(png_jmpbuf(png))) return IMAGE_DATA_ERROR;
  // Here the callbacks receive the stream itself, while Read receives the filter.
  png_set_write_fn(png, &stream, PngCallbacks::Write, PngCallbacks::Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), 8,
               job.depth == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.plte_count > 0) png_set_PLTE(png, info, job.plte, job.plte_count);
  png_write_info(png, info);
  // The source rows are blue first. This affects only colour rows; the indices of an 8-bit image
  // are written as they are.
  png_set_bgr(png);
  for (int y = 0; y < job.height; ++y) {
    // libpng does not change the rows it is given.
    png_write_row(png, const_cast<std::uint8_t*>(job.pixels + static_cast<std::int64_t>(y) * job.pitch));
  }
  png_write_end(png, info);
  return IMAGE_OK;
}

}  // namespace

int CPngFlt::WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth,
                        int pitch, const win::LOGPALETTE* palette, int) {
  if (depth != 8 && depth != 24) return IMAGE_DEPTH_NOT_WRITABLE;
  if (pixels == nullptr || width < 1 || height < 1) return IMAGE_BAD_ARGUMENT;
  png_color plte[256];
  PngWriteJob job{nullptr, nullptr, pixels, width, height, depth, pitch, plte, 0};
  if (depth == 8 && palette != nullptr) {
    // At most 256 entries are taken, the size of plte. That array must live until WriteGuarded
    // returns, since the job only points to it.
    job.plte_count = palette->palNumEntries < 256 ? palette->palNumEntries : 256;
    for (int i = 0; i < job.plte_count; ++i) {
      plte[i].red = PaletteEntries(palette)[i].peRed;
      plte[i].green = PaletteEntries(palette)[i].peGreen;
      plte[i].blue = PaletteEntries(palette)[i].peBlue;
    }
  }
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, PngCallbacks::Error, PngCallbacks::Warning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  // True if either creation failed, so the write structure may or may not exist when it is
  // destroyed here.
  if (job.info == nullptr) {
    png_destroy_write_struct(job.png ? &job.png : nullptr, nullptr);
    return IMAGE_NO_MEMORY;
  }
  int result = WriteGuarded(job, stream);
  png_destroy_write_struct(&job.png, &job.info);
  return result;
}
