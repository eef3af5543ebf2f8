// The clipboard's picture and sound readers on blocks that tell the truth and blocks that lie
// (tables of one change each to a good block), registered formats, and the store's CF_BITMAP
// handles given back through their releaser.
#include "platform/system/clipboard_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/clipboard.h"

namespace {

using namespace win;
using platform::clipboard::DibLayout;
using platform::clipboard::ReadPackedDib;
using platform::clipboard::ReadWaveImage;
using platform::clipboard::WaveLayout;

using Bytes = std::vector<unsigned char>;

// Writes v lowest byte first, as the DIB and RIFF formats store it: 0x7FFFFFFF becomes FF FF FF
// 7F. Nothing checks the range, so at + 3 must lie inside the block.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A packed DIB: a 40-byte header, the table its bit count implies, then the rows.
Bytes Dib(std::int32_t width, std::int32_t height, std::uint16_t bits) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  // Two to the power of bits entries of 4 bytes each: 8 bytes for 1 bit, 1024 for 8 bits. Deeper
  // pictures get no table.
  const std::size_t table = bits <= 8 ? (4u << bits) : 0;
  // Rows are padded to whole 32-bit units: 4 pixels of 24 bits are 96 bits, so 12 bytes; 4 pixels
  // of 1 bit still take 4 bytes.
  const std::size_t row = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // A negative height means rows stored top-down, so only its magnitude counts towards the size.
  // The pixels stay zero.
  Bytes b(40 + table + row * static_cast<std::size_t>(height < 0 ? -height : height));
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

// Each case alters one thing in a fresh 4 by 3 picture of 24 bits: 40 header bytes plus 3 rows of
// 12, 76 in all. The offsets patched are header fields: 4 width, 8 height, 12 planes, 14 bit
// count, 16 compression and 32 colours used. Accepted blocks must also report where the pixels
// start and how many bytes they take.
TEST(ClipboardFormats, PackedDibs) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    bool good;
    std::size_t header_length = 0, bits_length = 0;
  } cases[] = {
      {"as made", [](Bytes&) {}, true, 40, 12 * 3},
      {"top-down", [](Bytes& b) { Put32(b, 8, static_cast<std::uint32_t>(-3)); }, true, 40, 12 * 3},
      {"one byte short of the rows", [](Bytes& b) { b.pop_back(); }, false},
      {"taller than it holds", [](Bytes& b) { Put32(b, 8, 4); }, false},
      {"huge height", [](Bytes& b) { Put32(b, 8, 0x7FFFFFFF); }, false},
      {"huge width", [](Bytes& b) { Put32(b, 4, 0x7FFFFFFF); }, false},
      {"no width", [](Bytes& b) { Put32(b, 4, 0); }, false},
      {"no height", [](Bytes& b) { Put32(b, 8, 0); }, false},
      {"the lowest height", [](Bytes& b) { Put32(b, 8, 0x80000000u); }, false},
      {"header larger than the block", [](Bytes& b) { Put32(b, 0, 4096); }, false},
      {"header too short", [](Bytes& b) { Put32(b, 0, 12); }, false},
      {"two planes", [](Bytes& b) { b[12] = 2; }, false},
      {"5 bits", [](Bytes& b) { b[14] = 5; }, false},
      {"run-length packed", [](Bytes& b) { Put32(b, 16, BI_RLE8); }, false},
      {"masks without room", [](Bytes& b) { Put32(b, 16, BI_BITFIELDS); }, false},
      {"a colour table without room", [](Bytes& b) { Put32(b, 32, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = Dib(4, 3, 24);
    c.change(b);
    DibLayout layout;
    // Stops the test on a wrong verdict, because the layout checked below has meaning only for an
    // accepted block.
    ASSERT_EQ(ReadPackedDib(b.data(), b.size(), &layout), c.good);
    if (!c.good) continue;
    EXPECT_EQ(layout.header_length, c.header_length);
    EXPECT_EQ(layout.bits_offset, c.header_length);
    EXPECT_EQ(layout.bits_length, c.bits_length);
  }

  // Tables: as many entries as the bit count allows, or as biClrUsed says; never more.
  struct Table {
    std::uint16_t bits;
    std::uint32_t used;
    bool good;
    // The 40 header bytes plus 4 for each table entry: 16 entries give 104, 256 give 1064. A used
    // count of 0 means the full table for depths up to 8 bits, and 17 entries are more than 4 bits
    // can index.
    std::size_t header_length;
  } tables[] = {{1, 0, true, 48}, {4, 0, true, 104}, {8, 0, true, 1064}, {8, 16, true, 104}, {4, 17, false, 0}, {32, 2, true, 48}};
  for (const Table& t : tables) {
    SCOPED_TRACE(::testing::Message() << t.bits << " bits, " << t.used << " used");
    Bytes b = Dib(4, 3, t.bits);
    Put32(b, 32, t.used);
    // The 8-bit case with 16 colours is not shrunk: its block keeps room for 256 entries, so it
    // also shows that spare bytes at the end are accepted.
    if (t.bits > 8) b.resize(b.size() + 4 * t.used);  // an optional table takes room of its own
    DibLayout layout;
    ASSERT_EQ(ReadPackedDib(b.data(), b.size(), &layout), t.good);
    if (t.good) {
      EXPECT_EQ(layout.header_length, t.header_length);
    }
  }
  Bytes masked = Dib(2, 2, 32);
  Put32(masked, 16, BI_BITFIELDS);
  // Three 32-bit masks go between header and rows, which moves the pixels from 40 to 52. They are
  // all zero, so only the room for them is tested, not their values.
  masked.insert(masked.begin() + 40, 12, 0);
  DibLayout layout;
  ASSERT_TRUE(ReadPackedDib(masked.data(), masked.size(), &layout));
  EXPECT_EQ(layout.header_length, 52u);
  EXPECT_FALSE(ReadPackedDib(nullptr, 100, &layout));
  // One byte less than the header itself.
  EXPECT_FALSE(ReadPackedDib(masked.data(), 39, &layout));
}

// Builds a RIFF chunk: four id characters, the size, then the body. An odd body gets a pad byte
// that the size field leaves out, so 3 bytes give a size of 3 but a chunk of 12 bytes.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b(8 + body.size());
  std::memcpy(b.data(), id, 4);
  Put32(b, 4, static_cast<std::uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), b.begin() + 8);
  if (body.size() & 1) b.push_back(0);
  return b;
}

Bytes Wave(const std::vector<Bytes>& chunks) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  // The RIFF size leaves out its own first 8 bytes, and it can be filled in only once all chunks
  // are in place.
  Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  return b;
}

TEST(ClipboardFormats, WaveImages) {
  // Sixteen bytes of value 1, not a real sound format: these cases test sizes and order, not the
  // format's fields.
  const Bytes format = Chunk("fmt ", Bytes(16, 1));
  const Bytes data = Chunk("data", Bytes(6, 2));
  const Bytes odd = Chunk("LIST", Bytes(3, 3));
  struct Case {
    const char* what;
    Bytes block;
    bool good;
    // The offset is where the sound bytes begin: 12 for the RIFF head, 24 for the format chunk and
    // 8 for the data chunk's own head make 44. The odd chunk adds 12, pad byte included; a reader
    // that missed the pad would look for the data one byte early.
    std::size_t data_offset = 0, data_length = 0;
  } cases[] = {
      {"format and data", Wave({format, data}), true, 44, 6},
      {"an odd chunk before the data", Wave({format, odd, data}), true, 56, 6},
      {"no data", Wave({format}), false},
      {"no format", Wave({data}), false},
      {"a format too short", Wave({Chunk("fmt ", Bytes(14, 1)), data}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveLayout layout;
    ASSERT_EQ(ReadWaveImage(c.block.data(), c.block.size(), &layout), c.good);
    if (!c.good) continue;
    EXPECT_EQ(layout.image_length, c.block.size());
    EXPECT_EQ(layout.data_offset, c.data_offset);
    EXPECT_EQ(layout.data_length, c.data_length);
  }

  // Sizes that claim more than the block holds.
  const Bytes good = Wave({format, data});
  struct Lie {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } lies[] = {
      {"the RIFF size", 4, static_cast<std::uint32_t>(good.size() - 7)},
      {"the RIFF size at its most", 4, 0xFFFFFFFFu},
      {"the format's size", 16, 0xFFFFFFF0u},
      {"the data size", 40, 7},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.what);
    Bytes b = good;
    Put32(b, lie.at, lie.value);
    WaveLayout layout;
    EXPECT_FALSE(ReadWaveImage(b.data(), b.size(), &layout));
  }
  WaveLayout layout;
  EXPECT_FALSE(ReadWaveImage(good.data(), good.size() - 1, &layout));  // the block itself cut short
  Bytes riff = good;
  // Offset 8 holds the 'W' of "WAVE", so the sizes stay right and only the form type is wrong.
  riff[8] = 'X';
  EXPECT_FALSE(ReadWaveImage(riff.data(), riff.size(), &layout));
}

TEST(ClipboardFormats, RegisteredNamesAndOtherHandles) {
  const UINT mine = RegisterClipboardFormatA("MarqueeTestFormat");
  // Windows gives registered formats the numbers from 0xC000 up, clear of the predefined ones such
  // as CF_BITMAP.
  EXPECT_GE(mine, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("marqueetestFORMAT"), mine);
  EXPECT_NE(RegisterClipboardFormatA("MarqueeTestOther"), mine);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'x').c_str()), 0u);

  // CF_BITMAP data is no global block: refused until the format has a releaser, which gets each
  // handle the store lets go.
  platform::clipboard::ResetClipboard();
  static std::vector<HANDLE> released;
  // The list is static so that the lambda can reach it without a capture; it therefore has to be
  // emptied in case the test runs again in the same process.
  released.clear();
  // The test only compares handles, so the addresses of two locals are enough.
  int first = 1, second = 2;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_BITMAP, &first), nullptr);
  platform::clipboard::SetHandleReleaser(CF_BITMAP, [](HANDLE h) { released.push_back(h); });
  EXPECT_EQ(SetClipboardData(CF_BITMAP, &first), &first);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, &second), &second);
  // Replacing the data releases the old handle at once and leaves the new one alone. The single
  // entry also shows that the refused call above released nothing.
  EXPECT_EQ(released, std::vector<HANDLE>{&first});
  EXPECT_EQ(GetClipboardData(CF_BITMAP), &second);
  EmptyClipboard();
  // Emptying releases the handle still held, and the one replaced earlier is not released a second
  // time.
  EXPECT_EQ(released, (std::vector<HANDLE>{&first, &second}));
  CloseClipboard();
  // Takes the lambda out again, so that later tests in this process find CF_BITMAP without a
  // releaser.
  platform::clipboard::SetHandleReleaser(CF_BITMAP, nullptr);
  platform::clipboard::ResetClipboard();
}

}  // namespace
