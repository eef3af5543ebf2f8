/*
 * Checks packed DIBs and RIFF/WAVE images and reports where their parts lie, without copying rows
 * or samples. Both readers fill the layout only on success, so after false it is unchanged. Stated
 * sizes are added up in 64 bits, so 32-bit fields cannot wrap a sum past a check.
 */
#include "platform/system/clipboard_formats.h"

#include <cstring>
#include <limits>

namespace platform::clipboard {
namespace {

// Put together byte by byte, low byte first, so neither the address's alignment nor the host's
// byte order matters.
std::uint32_t Dword(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

bool ReadPackedDib(const void* block, std::size_t size, DibLayout* layout) {
  if (block == nullptr || size < sizeof(win::BITMAPINFOHEADER)) return false;
  win::BITMAPINFOHEADER h{};
  std::memcpy(&h, block, sizeof h);
  if (h.biSize < sizeof h || h.biSize > size) return false;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<win::LONG>::min() || h.biPlanes != 1) {
    return false;
  }
  const unsigned bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  std::uint64_t table = 0;
  if (h.biCompression == win::BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return false;
    // Three masks of 4 bytes each.
    if (h.biSize == sizeof h) table = 12;  // the masks follow a short header; longer ones hold them
  } else if (h.biCompression != win::BI_RGB) {
    return false;
  }
  const std::uint64_t most = bits <= 8 ? (1u << bits) : 0;
  if (bits <= 8 && h.biClrUsed > most) return false;
  // A count of 0 means the full table: 256 entries at 8 bits, none above 8 bits. A count given
  // above 8 bits still takes up room before the rows.
  const std::uint64_t colours = h.biClrUsed != 0 ? h.biClrUsed : most;
  table += colours * 4;
  const std::uint64_t header_length = h.biSize + table;
  if (header_length > size) return false;
  // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
  // 16 bytes.
  const std::uint64_t row = (static_cast<std::uint64_t>(h.biWidth) * bits + 31) / 32 * 4;
  // A negative height marks rows stored top-down; only its magnitude counts for the size.
  const std::uint64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const std::uint64_t room = size - header_length;
  // Divides rather than multiplies, so a huge height cannot overflow. The row is at least 4 bytes,
  // as the width is above 0.
  if (row > room || height > room / row) return false;
  layout->header = h;
  layout->header_length = static_cast<std::size_t>(header_length);
  layout->bits_offset = layout->header_length;
  layout->bits_length = static_cast<std::size_t>(row * height);
  return true;
}

bool ReadWaveImage(const void* block, std::size_t size, WaveLayout* layout) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  if (bytes == nullptr || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  const std::uint64_t image = 8 + static_cast<std::uint64_t>(Dword(bytes + 4));
  // Bytes after the image are allowed. Below 12 the RIFF size would not even cover "WAVE".
  if (image > size || image < 12) return false;
  WaveLayout found;
  found.image_length = static_cast<std::size_t>(image);
  bool format = false, data = false;
  std::uint64_t at = 12;
  // Guarantees that body is at most image, so the subtraction below cannot wrap. Fewer than 8
  // bytes left over are ignored.
  while (at + 8 <= image) {
    const std::uint64_t length = Dword(bytes + at + 4);
    const std::uint64_t body = at + 8;
    if (length > image - body) return false;
    // The first chunk of each kind counts, in either order; repeats and other kinds are stepped
    // over.
    if (std::memcmp(bytes + at, "fmt ", 4) == 0 && !format) {
      if (length < 16) return false;
      found.format_offset = static_cast<std::size_t>(body);
      found.format_length = static_cast<std::size_t>(length);
      format = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0 && !data) {
      found.data_offset = static_cast<std::size_t>(body);
      found.data_length = static_cast<std::size_t>(length);
      data = true;
    }
    // A chunk at 12 of length 5 has its body at 20 and the next chunk at 26.
    at = body + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!format || !data) return false;
  *layout = found;
  return true;
}

}  // namespace platform::clipboard
