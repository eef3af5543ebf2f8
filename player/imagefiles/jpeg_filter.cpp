// JPEG reader and writer over libjpeg.
//
// The error manager's exit jumps back to the setjmp of the operation that called the library; no
// C++ exception crosses its frames, and the guarded functions keep no objects with destructors
// alive across library calls. Message texts are never produced.
#include "player/imagefiles/jpeg_filter.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

// Turns a JPEG stream into rows of blue, green, red pixels and writes such rows back as JPEG. Open
// builds a decoder on the heap, reads the header and checks the size; ReadFrame decodes with that
// same decoder and then destroys it, so another frame needs a new Open. Between the two calls the
// decoder keeps the stream bytes it has already buffered. WriteImage uses none of this state and
// works with an encoder of its own. The guarded functions each set the jump point anew, because a
// jump target is valid only while the function that set it is still running.
constexpr std::size_t kStreamBufferSize = 4096;

// The library passes back only a pointer to its jpeg_error_mgr, so that part must stay the first
// member for the cast in ErrorExit to reach the jump buffer.
struct JumpingErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

// Must not return, since the library does not expect to continue after a fatal error. It replaces
// the standard handler, which would end the process, and makes the most recent setjmp return 1.
void ErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<JumpingErrorManager*>(info->err)->jump, 1);
}
void OutputNothing(j_common_ptr) {}
void FormatNothing(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

// jpeg_std_error fills the whole table, so the replacements have to follow it or they would be
// overwritten.
void SetUpErrors(JumpingErrorManager& errors) {
  jpeg_std_error(&errors.standard);
  errors.standard.error_exit = ErrorExit;
  errors.standard.output_message = OutputNothing;
  errors.standard.format_message = FormatNothing;
}

// The library sees only the leading jpeg_source_mgr; the callbacks cast that pointer back to reach
// the stream, so fields must stay first.
struct StreamSource {
  jpeg_source_mgr fields;
  CInputStream* stream;
  JOCTET* buffer;
  bool start_of_file;
};

void InitSource(j_decompress_ptr info) { reinterpret_cast<StreamSource*>(info->src)->start_of_file = true; }

// Refills the buffer from its start and always reports success or jumps out, so the library never
// has to suspend. An empty stream is an error, while an end after some data yields the two marker
// bytes, again on every further call.
boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<StreamSource*>(info->src);
  std::size_t count = ReadSome(*source->stream, source->buffer, kStreamBufferSize);
  if (count == 0) {
    if (source->start_of_file) ERREXIT(info, JERR_INPUT_EMPTY);
    // The data ended early: an end-of-image marker lets the library finish the image.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->fields.next_input_byte = source->buffer;
  source->fields.bytes_in_buffer = count;
  source->start_of_file = false;
  return TRUE;
}

// Skips across as many refills as needed. With 1000 bytes buffered and n = 5000, the first pass
// leaves n = 4000; if the refill brings 4096 bytes, the pointer moves on by 4000 and 96 bytes
// remain. At the end of the data each refill still supplies two bytes, so the loop ends.
void SkipInput(j_decompress_ptr info, long n) {
  if (n <= 0) return;
  auto* source = reinterpret_cast<StreamSource*>(info->src);
  while (n > static_cast<long>(source->fields.bytes_in_buffer)) {
    n -= static_cast<long>(source->fields.bytes_in_buffer);
    FillInput(info);
  }
  source->fields.next_input_byte += n;
  source->fields.bytes_in_buffer -= static_cast<std::size_t>(n);
}

void TermSource(j_decompress_ptr) {}

// Both blocks come from the permanent pool, so they outlive the header read and are released by
// jpeg_destroy_decompress, not by this code.
void AttachSource(j_decompress_ptr info, CInputStream& stream) {
  if (info->src == nullptr) {
    info->src = static_cast<jpeg_source_mgr*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(StreamSource)));
    auto* source = reinterpret_cast<StreamSource*>(info->src);
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kStreamBufferSize));
  }
  auto* source = reinterpret_cast<StreamSource*>(info->src);
  source->fields.init_source = InitSource;
  source->fields.fill_input_buffer = FillInput;
  source->fields.skip_input_data = SkipInput;
  source->fields.resync_to_restart = jpeg_resync_to_restart;
  source->fields.term_source = TermSource;
  // An empty buffer makes the library call FillInput before it looks at any byte.
  source->fields.bytes_in_buffer = 0;
  source->fields.next_input_byte = nullptr;
  source->stream = &stream;
}

struct StreamDestination {
  jpeg_destination_mgr fields;
  COutputStream* stream;
  JOCTET* buffer;
};

// The buffer belongs to the image pool: the library frees it when the compression finishes or is
// destroyed.
void InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StreamDestination*>(info->dest);
  destination->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kStreamBufferSize));
  destination->fields.next_output_byte = destination->buffer;
  destination->fields.free_in_buffer = kStreamBufferSize;
}

// The library calls this when the buffer is full, and the whole buffer must be written whatever
// free_in_buffer says at that moment.
boolean EmptyOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StreamDestination*>(info->dest);
  if (!WriteAll(*destination->stream, destination->buffer, kStreamBufferSize)) ERREXIT(info, JERR_FILE_WRITE);
  destination->fields.next_output_byte = destination->buffer;
  destination->fields.free_in_buffer = kStreamBufferSize;
  return TRUE;
}

// Writes the partly filled last buffer: with 4000 bytes still free, 96 are written. The library
// calls this from jpeg_finish_compress but not after an error, so a failed image keeps its tail
// unwritten.
void TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StreamDestination*>(info->dest);
  std::size_t used = kStreamBufferSize - destination->fields.free_in_buffer;
  if (used > 0 && !WriteAll(*destination->stream, destination->buffer, used)) ERREXIT(info, JERR_FILE_WRITE);
  if (destination->stream->Flush() != 0) ERREXIT(info, JERR_FILE_WRITE);
}

}  // namespace

// The library's info points into errors, so both share one heap block that keeps its address from
// Open to DestroyDecoder.
struct JpegDecoder {
  jpeg_decompress_struct info;
  JumpingErrorManager errors;
};

CJpegFlt::CJpegFlt() : CImageFlt(3805, 3905, 3705) {}

CJpegFlt::~CJpegFlt() { DestroyDecoder(); }

CImageFlt* CJpegFlt::CreateInstance() { return new (std::nothrow) CJpegFlt(); }

std::uint32_t CJpegFlt::Tag() { return FormatTag('J', 'P', 'E', 'G'); }

// The first byte of the stream is the lowest one of first_four. A file starting FF D8 FF E0
// arrives as 0xE0FFD8FF: the low three bytes match and the top byte, 0xE0, is a marker code of at
// least 0xC0.
bool CJpegFlt::AcceptsSignature(CInputStream&, std::uint32_t first_four) {
  return (first_four & 0xFFFFFF) == 0xFFD8FF && (first_four >> 24) >= 0xC0;
}

// Can be called with no decoder present. The library's memory has to go first, because its
// bookkeeping lies inside the block that reset deletes.
void CJpegFlt::DestroyDecoder() {
  if (decoder_) jpeg_destroy_decompress(&decoder_->info);
  decoder_.reset();
}

void CJpegFlt::Close(CInputStream&) { DestroyDecoder(); }

namespace {

// 0 once the header is read, 1 when the library failed, 2 for an image form the filter refuses.
int ReadHeaderGuarded(JpegDecoder& decoder, CInputStream& stream) {
  j_decompress_ptr info = &decoder.info;
  if (setjmp(decoder.errors.jump)) return 1;
  AttachSource(info, stream);
  jpeg_read_header(info, TRUE);
  // Four-component (CMYK and YCCK) images have no conversion to blue, green, red here.
  if (info->num_components != 1 && info->num_components != 3) return 2;
  return 0;
}

// Decodes every scan line into the rows; with a row buffer each line passes through it first.
template <class ConvertFn>
int DecodeGuarded(JpegDecoder& decoder, std::uint8_t* pixels, int pitch, std::uint8_t* row_buffer, ConvertFn& convert) {
  j_decompress_ptr info = &decoder.info;
  // Replaces the jump point left by the header read, whose function has already returned.
  if (setjmp(decoder.errors.jump)) return 1;
#ifdef JCS_EXTENSIONS
  info->out_color_space = JCS_EXT_BGR;
#else
  // Plain libjpeg has no blue-first output, so the lines arrive as red, green, blue and are
  // swapped in place below. Grey images are expanded to three components in either case.
  info->out_color_space = JCS_RGB;
#endif
  jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    const JDIMENSION y = info->output_scanline;
    JSAMPROW rows[8];
    JDIMENSION wanted = 1;
    if (row_buffer != nullptr) {
      rows[0] = row_buffer;
    } else {
      wanted = info->output_height - y < 8 ? info->output_height - y : 8;
      for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = pixels + static_cast<std::int64_t>(y + i) * pitch;
    }
    JDIMENSION got = jpeg_read_scanlines(info, rows, wanted);
    if (got == 0) break;
#ifndef JCS_EXTENSIONS
    for (JDIMENSION i = 0; i < got; ++i) {
      for (JDIMENSION x = 0; x < info->output_width; ++x) {
        std::uint8_t t = rows[i][3 * x];
        rows[i][3 * x] = rows[i][3 * x + 2];
        rows[i][3 * x + 2] = t;
      }
    }
#endif
    // Runs after any swap, so convert sees blue, green, red whichever library was built in.
    if (row_buffer != nullptr) convert(pixels + static_cast<std::int64_t>(y) * pitch, row_buffer);
  }
  jpeg_finish_decompress(info);
  return 0;
}

}  // namespace

// Any earlier decoder is dropped first. The size is checked after the header is parsed but before
// jpeg_start_decompress, where the library allocates its working memory for decoding.
int CJpegFlt::Open(CInputStream& stream) {
  DestroyDecoder();
  // A failed header read returns IMAGE_OK, so this zero is what tells the caller that no image was
  // opened.
  depth_ = 0;
  decoder_.reset(new (std::nothrow) JpegDecoder());
  if (!decoder_) return IMAGE_NO_MEMORY;
  SetUpErrors(decoder_->errors);
  decoder_->info.err = &decoder_->errors.standard;
  // Covers only jpeg_create_decompress; ReadHeaderGuarded sets its own jump point.
  if (setjmp(decoder_->errors.jump)) {
    decoder_.reset();
    return IMAGE_OK;
  }
  jpeg_create_decompress(&decoder_->info);
  int header = ReadHeaderGuarded(*decoder_, stream);
  if (header == 1) {
    // Not a readable JPEG: no depth, which the reader answers as an unsupported form.
    DestroyDecoder();
    return IMAGE_OK;
  }
  if (header == 2) {
    DestroyDecoder();
    return IMAGE_FORM_NOT_SUPPORTED;
  }
  const std::int64_t width = decoder_->info.image_width, height = decoder_->info.image_height;
  if (!ImageSizeAllowed(width, height)) {
    DestroyDecoder();
    return IMAGE_BAD_HEADER_VALUE;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  depth_ = 24;
  ComputeRowBytes();
  stride_ = row_bytes_;
  return IMAGE_OK;
}

// The row buffer is owned here, outside DecodeGuarded, so a jump out of the library cannot bypass
// its destructor. The decoder is destroyed after success and library failure alike.
int CJpegFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (!decoder_) return IMAGE_NOTHING_OPEN;
  std::unique_ptr<std::uint8_t[]> row_buffer;
  if (Converting()) {
    row_buffer = TryAllocate<std::uint8_t>(static_cast<std::size_t>(row_bytes_));
    if (!row_buffer) return IMAGE_NO_MEMORY;
  }
  // The bytes the library buffered while reading the header stay where they are.
  reinterpret_cast<StreamSource*>(decoder_->info.src)->stream = &stream;
  auto convert = [this](std::uint8_t* destination, const std::uint8_t* source) {
    ConvertRow(destination, source, width_);
  };
  int failed = DecodeGuarded(*decoder_, pixels, pitch, row_buffer.get(), convert);
  DestroyDecoder();
  // The rows decoded before a library error stay in the caller's buffer.
  return failed ? IMAGE_DATA_ERROR : IMAGE_OK;
}

namespace {

struct JpegEncoder {
  jpeg_compress_struct info;
  JumpingErrorManager errors;
};

// The caller supplies row with room for width x 3 bytes and destroys the encoder on either result.
int EncodeGuarded(JpegEncoder& encoder, COutputStream& stream, const std::uint8_t* pixels, int width, int height,
                  int pitch, std::uint8_t* row) {
  j_compress_ptr info = &encoder.info;
  if (setjmp(encoder.errors.jump)) return 1;
  jpeg_create_compress(info);
  info->dest = static_cast<jpeg_destination_mgr*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(StreamDestination)));
  auto* destination = reinterpret_cast<StreamDestination*>(info->dest);
  destination->fields.init_destination = InitDestination;
  destination->fields.empty_output_buffer = EmptyOutput;
  destination->fields.term_destination = TermDestination;
  destination->stream = &stream;
  info->image_width = static_cast<JDIMENSION>(width);
  info->image_height = static_cast<JDIMENSION>(height);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  // Derives the file's colour form and default quality from in_color_space, which must therefore
  // be set before this call.
  jpeg_set_defaults(info);
  jpeg_start_compress(info, TRUE);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels + static_cast<std::int64_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      // The pixels are stored blue first and the library was told red first, so the outer two
      // bytes change places in the scratch row and the caller's image stays untouched.
      row[3 * x] = source[3 * x + 2];
      row[3 * x + 1] = source[3 * x + 1];
      row[3 * x + 2] = source[3 * x];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(info, rows, 1);
  }
  jpeg_finish_compress(info);
  return 0;
}

}  // namespace

int CJpegFlt::WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth,
                         int pitch, const win::LOGPALETTE*, int) {
  if (depth != 24) return IMAGE_DEPTH_NOT_WRITABLE;
  if (pixels == nullptr || width < 1 || height < 1) return IMAGE_BAD_ARGUMENT;
  auto row = TryAllocate<std::uint8_t>(static_cast<std::size_t>(width) * 3);
  // Zeroed on allocation, and jpeg_destroy_compress does nothing while the library's memory
  // manager is null, so the destroy below also suits a failed creation.
  std::unique_ptr<JpegEncoder> encoder(new (std::nothrow) JpegEncoder());
  if (!row || !encoder) return IMAGE_NO_MEMORY;
  SetUpErrors(encoder->errors);
  encoder->info.err = &encoder->errors.standard;
  int failed = EncodeGuarded(*encoder, stream, pixels, width, height, pitch, row.get());
  jpeg_destroy_compress(&encoder->info);
  return failed ? IMAGE_DATA_ERROR : IMAGE_OK;
}
