// The clipboard's picture and sound readers on any block: the first byte chooses the reader, the
// rest is the block, copied to memory of exactly its size. A block either reader accepts has every
// byte of the ranges it names inside the block, and the ranges as its sizes say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/system/clipboard_formats.h"

namespace {

volatile unsigned g_sink;

void Touch(const std::uint8_t* block, std::size_t size, std::size_t offset, std::size_t length) {
  if (offset > size || length > size - offset) std::abort();
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += block[offset + i];
  g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t length = size - 1;
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(block.get(), data + 1, length);
  if (data[0] & 1) {
    platform::clipboard::WaveLayout wave;
    if (!platform::clipboard::ReadWaveImage(block.get(), length, &wave)) return 0;
    Touch(block.get(), length, 0, wave.image_length);
    Touch(block.get(), length, wave.format_offset, wave.format_length);
    Touch(block.get(), length, wave.data_offset, wave.data_length);
    if (wave.format_length < 16) std::abort();
  } else {
    platform::clipboard::DibLayout dib;
    if (!platform::clipboard::ReadPackedDib(block.get(), length, &dib)) return 0;
    Touch(block.get(), length, 0, dib.header_length);
    Touch(block.get(), length, dib.bits_offset, dib.bits_length);
    if (dib.header.biWidth <= 0 || dib.header.biHeight == 0 || dib.bits_offset != dib.header_length) std::abort();
  }
  return 0;
}
