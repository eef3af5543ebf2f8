// The surface handle: creation, origins, copies, DIB import and export, size limits and the null surface.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/surface/dib_view_surface.h"
#include "graphics/surface/surface_limits.h"
#include "surface_test_util.h"

namespace {

// The handle is borrowed, and Create uses it only as the model for the new surface's kind and
// depth.
cSurfaceHandle* Prototype(int bpp) {
  cSurfaceHandle* p = nullptr;
  GetPrototypeSurface(&p, bpp, 0, 0);
  return p;
}

// A positive height means bottom-up rows and a negative one top-down rows. The fields not set here
// stay 0, so the colour count falls back to the full table for the depth.
win::BITMAPINFOHEADER Header(int w, int h, int bits, win::DWORD compression = win::BI_RGB) {
  win::BITMAPINFOHEADER hd{};
  hd.biSize = 40;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<win::WORD>(bits);
  hd.biCompression = compression;
  return hd;
}

TEST_F(GraphicsTest, CreateMakesAtLeastOnePixelAndEnforcesTheLimits) {
  cSurfaceHandle h;
  EXPECT_FALSE(h.IsValid());
  // Sizes below 1 are raised to 1 and are not treated as an error.
  ASSERT_NE(h.Create(0, -5, Prototype(32)), nullptr);
  EXPECT_EQ(h.GetSurface()->Width(), 1);
  EXPECT_EQ(h.GetSurface()->Height(), 1);
  EXPECT_EQ(h.GetLastError(), RESULT_OK);
  ASSERT_NE(h.Create(SURFACE_MAX_SIDE, 1, Prototype(32)), nullptr);
  ASSERT_NE(h.Create(1, SURFACE_MAX_SIDE, Prototype(8)), nullptr);
  // 8192 x 8192 is 67,108,864 pixels. One more column adds 8,192 and is refused.
  ASSERT_NE(h.Create(8192, 8192, Prototype(8)), nullptr) << "exactly the pixel limit";
  EXPECT_EQ(h.Create(8193, 8192, Prototype(8)), nullptr);
  EXPECT_EQ(h.GetLastError(), RESULT_NO_MEMORY);
  // The failed call has also dropped the surface from the successful create before it, so the
  // handle is empty now.
  EXPECT_FALSE(h.IsValid());
  EXPECT_EQ(h.Create(SURFACE_MAX_SIDE + 1, 1, Prototype(32)), nullptr);
  // The product of these sides does not fit in an int, so the limits must hold without relying on
  // a 32-bit multiplication.
  EXPECT_EQ(h.Create(INT_MAX, INT_MAX, Prototype(32)), nullptr);
  cSurfaceHandle empty;
  EXPECT_EQ(h.Create(4, 4, &empty), nullptr) << "the null surface makes no surfaces";
}

TEST_F(GraphicsTest, MemorySurfaceLayout) {
  auto s = MakeSurface(15, 3, 2);
  EXPECT_EQ(s->Pitch(), 8) << "6 bytes rounded up to 4-byte units";
  // The start of the pixels is aligned to 8 bytes although the rows are only padded to 4.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->Desc().topRow) % 8, 0u);
  // A positive step: memory surfaces store their rows from the top down, unlike the DIB sections.
  EXPECT_EQ(s->Desc().signedPitch, 8);
  ASSERT_EQ(s->Resize(5, 5), 1);
  // Five pixels of 2 bytes take 10 bytes, padded to 12.
  EXPECT_EQ(s->Pitch(), 12);
  EXPECT_EQ(s->Resize(0, 5), 0);
  EXPECT_EQ(s->Width(), 5) << "a refused resize keeps the surface";
}

// Each handle subtracts its own origin from the coordinates it is given. Source (10, 20) becomes
// (0, 0), and target (8, 9) minus (3, 4) becomes (5, 5).
TEST_F(GraphicsTest, BlitThroughHandlesAppliesBothOrigins) {
  cSurfaceHandle a, b;
  a.Create(40, 40, Prototype(32));
  b.Create(40, 40, Prototype(32));
  FillRaw(*a.GetSurface(), 0);
  FillRaw(*b.GetSurface(), 0);
  SetRaw(*a.GetSurface(), 0, 0, 0x42);
  a.SetOrigin(10, 20);
  b.SetOrigin(3, 4);
  ASSERT_EQ(a.BlitTo(&b, 8, 9, 10, 20, 1, 1, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*b.GetSurface(), 5, 5), 0x42u);
  int l, t, w, h;
  // The clip rectangle is reported in the caller's coordinates, so it starts at the origin and not
  // at 0.
  b.GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(l, 3);
  EXPECT_EQ(t, 4);
  win::COLORREF c = 0;
  ASSERT_EQ(b.GetPixel(8, 9, &c), 1);
  // The lowest byte of a raw 32-bit pixel is blue, whereas a COLORREF keeps blue in its third
  // byte.
  EXPECT_EQ(c, win::RGB(0, 0, 0x42));
}

TEST_F(GraphicsTest, CopyFromCopiesStretchesAndEmpties) {
  cSurfaceHandle a, b, empty;
  a.Create(2, 2, Prototype(24));
  FillRaw(*a.GetSurface(), 0x010203);
  // A width of -1 asks for a plain copy without stretching.
  b.CopyFrom(&a, -1, 0);
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(GetRaw(*b.GetSurface(), 1, 1), 0x010203u);
  // Source and target are the same handle, so the old surface has to stay alive until the
  // stretched copy is finished.
  b.CopyFrom(&b, 4, 6);
  ASSERT_TRUE(b.IsValid()) << "a handle may copy itself";
  EXPECT_EQ(b.GetSurface()->Height(), 6);
  EXPECT_EQ(GetRaw(*b.GetSurface(), 3, 5), 0x010203u);
  // An error that the copy would not set itself, so that an overwritten value can be told from a
  // preserved one.
  b.SetLastError(RESULT_BAD_BITMAP);
  b.CopyFrom(&empty, -1, 0);
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(b.GetLastError(), RESULT_BAD_BITMAP) << "copying an empty handle leaves the last error";
}

// Empty handles share this one surface, which lets their methods run without null checks and
// answer 0 in most cases.
TEST_F(GraphicsTest, NullSurfaceDoesNothing) {
  cSurface* null = GetNullSurface();
  cSurfaceHandle h;
  EXPECT_EQ(null->GetKind(), 1);
  EXPECT_EQ(null->Lock(), nullptr);
  EXPECT_EQ(null->FillRect(0, 0, 1, 1, 0), 0);
  // The null surface does not report itself as empty. IsValid on the handle is the test for a
  // missing surface.
  EXPECT_EQ(null->IsEmpty(), 0);
  EXPECT_EQ(null->QueryCapability(0), 0);
  EXPECT_EQ(null->CreateCompatible(1, 1), nullptr);
  EXPECT_EQ(null->StretchTo(null, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(null->RotateTo(null, 45, 0, 0), 0);
  EXPECT_EQ(h.Clear(0), 0);
  EXPECT_EQ(h.DrawLine(0, 0, 5, 5, 1, 0), 1) << "clipped away: nothing drawn";
  EXPECT_EQ(h.SetPalette(nullptr, 0), 0);
  EXPECT_EQ(h.GetLastError(), RESULT_NOT_SUPPORTED);
  h.Release();
  // Release puts the handle back on the shared null surface, so it can be called on an empty
  // handle.
  EXPECT_EQ(h.GetSurface(), null);
}

// The image's colours go to palette entries from 10 upwards, so every pixel index is raised by 10
// on import.
TEST_F(GraphicsTest, ImportFourBitImageExpandsToIndicesFromTen) {
  // A header of 40 bytes, 16 colours of 4 bytes, and two rows that need 2 bytes each but are
  // padded to 4.
  std::vector<std::uint8_t> dib(40 + 64 + 8, 0);
  win::BITMAPINFOHEADER hd = Header(3, 2, 4);
  std::memcpy(dib.data(), &hd, 40);
  for (int i = 0; i < 16; ++i) dib[40 + 4 * i + 2] = static_cast<std::uint8_t>(i * 16);  // red ramp
  // The pixels start at 40 + 64 = 104. The high half of a byte is the left pixel, so 1F 20 reads
  // as 1, 15, 2 and arrives as 11, 25, 12.
  dib[104] = 0x1F;
  dib[105] = 0x20;
  dib[108] = 0x33;
  cSurfaceHandle h;
  h.Create(3, 2, Prototype(8));
  ASSERT_EQ(h.ImportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, DIB_INSTALL_PALETTE),
            1);
  cSurface* s = h.GetSurface();
  // Bottom-up rows: the first stored row is the bottom row.
  EXPECT_EQ(GetRaw(*s, 0, 1), 11u);
  EXPECT_EQ(GetRaw(*s, 1, 1), 25u);
  EXPECT_EQ(GetRaw(*s, 2, 1), 12u);
  EXPECT_EQ(GetRaw(*s, 0, 0), 13u);
  // Entry 25 is image colour 15, whose red in the ramp is 15 x 16 = 240.
  EXPECT_EQ(s->GetPaletteColor(25), win::RGB(240, 0, 0));
}

TEST_F(GraphicsTest, ImportOneBitImageGivesTenAndEleven) {
  std::vector<std::uint8_t> dib(40 + 8 + 8, 0);
  // Nine pixels need a second byte, and the negative height makes the first stored row the top
  // one.
  win::BITMAPINFOHEADER hd = Header(9, -2, 1);
  std::memcpy(dib.data(), &hd, 40);
  // A5 is 10100101 in binary, read from the highest bit. The ninth pixel is the top bit of the
  // next byte.
  dib[48] = 0xA5;
  dib[49] = 0x80;
  cSurfaceHandle h;
  h.Create(1, 1, Prototype(8));
  ASSERT_EQ(h.ImportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, DIB_INSTALL_PALETTE), 1);
  cSurface* s = h.GetSurface();
  // The handle held a 1 x 1 surface, so the import has resized it to fit the image.
  ASSERT_EQ(s->Width(), 9);
  const std::uint32_t expected[9] = {11, 10, 11, 10, 10, 11, 10, 11, 11};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(GetRaw(*s, x, 0), expected[x]) << x;
  EXPECT_EQ(GetRaw(*s, 0, 1), 10u);
}

TEST_F(GraphicsTest, Import555IntoThirtyTwoBits) {
  std::vector<std::uint8_t> dib(40 + 4, 0);
  win::BITMAPINFOHEADER hd = Header(2, 1, 16);
  std::memcpy(dib.data(), &hd, 40);
  // Full red and full blue at 5 bits each. The value 31 is shifted up by three bits to F8, and the
  // low bits stay 0, so it does not become FF.
  const std::uint16_t px[2] = {0x7C00, 0x001F};
  std::memcpy(dib.data() + 40, px, 4);
  cSurfaceHandle h;
  h.Create(2, 1, Prototype(32));
  ASSERT_EQ(h.ImportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, 0), 1);
  EXPECT_EQ(GetRaw(*h.GetSurface(), 0, 0), 0x00F80000u);
  EXPECT_EQ(GetRaw(*h.GetSurface(), 1, 0), 0x000000F8u);
}

TEST_F(GraphicsTest, ImportRefusesBadOrTruncatedImages) {
  cSurfaceHandle h;
  h.Create(2, 2, Prototype(32));
  std::vector<std::uint8_t> dib(40 + 16, 0);
  // Only the header is replaced between attempts. The claimed length is passed separately, so the
  // checks can be tried without reading past the real buffer.
  auto attempt = [&](win::BITMAPINFOHEADER hd, std::size_t length) {
    std::memcpy(dib.data(), &hd, 40);
    return h.ImportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), length, nullptr, 0, 0);
  };
  EXPECT_EQ(attempt(Header(2, 2, 32), dib.size()), 1);
  EXPECT_EQ(attempt(Header(2, 2, 32), dib.size() - 1), 0) << "pixels past the buffer";
  EXPECT_EQ(h.GetLastError(), RESULT_BAD_BITMAP);
  EXPECT_EQ(attempt(Header(0, 2, 32), dib.size()), 0);
  // INT_MIN has no positive counterpart, so simply negating it to get the row count would
  // overflow.
  EXPECT_EQ(attempt(Header(2, INT_MIN, 32), dib.size()), 0);
  // The row size in bytes, four times INT_MAX, does not fit in 32 bits.
  EXPECT_EQ(attempt(Header(INT_MAX, 1, 32), dib.size()), 0);
  // A 4-bit image needs 16 colours of 4 bytes, and only 16 bytes follow the header.
  EXPECT_EQ(attempt(Header(2, 2, 4), dib.size()), 0) << "colour table past the buffer";
  EXPECT_EQ(attempt(Header(2, 2, 32, win::BI_RLE8), dib.size()), 0);
  EXPECT_EQ(h.GetLastError(), RESULT_NOT_SUPPORTED);
  EXPECT_EQ(attempt(Header(2, 2, 2), dib.size()), 0);
  EXPECT_EQ(h.GetLastError(), RESULT_NOT_SUPPORTED);
  win::BITMAPINFOHEADER huge = Header(2, 2, 8);
  huge.biClrUsed = 0xFFFFFFFF;  // more colours than an 8-bit image can index
  EXPECT_EQ(attempt(huge, dib.size()), 0);
  EXPECT_EQ(h.ImportDIB(nullptr, 0, nullptr, 0, 0), 0);
  // One byte short of a complete header, so none of its fields may be used.
  EXPECT_EQ(h.ImportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), 39, nullptr, 0, 0), 0);
}

TEST_F(GraphicsTest, ViewOfABitfieldsHeader) {
  // Three 4-byte masks follow the 40-byte header, so the pixels start at byte 52. Each row is two
  // 16-bit pixels, 4 bytes, with no padding.
  std::vector<std::uint8_t> dib(52 + 4 * 4, 0);
  win::BITMAPINFOHEADER hd = Header(2, 4, 16, win::BI_BITFIELDS);
  std::memcpy(dib.data(), &hd, 40);
  // The blue mask lacks its lowest bit and so is not 5-6-5. The view refuses it and shows this
  // with a depth of 0.
  std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001E};
  std::memcpy(dib.data() + 40, masks, 12);
  cDibViewSurface refused(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, false);
  EXPECT_EQ(refused.Bpp(), 0);
  masks[2] = 0x001F;
  std::memcpy(dib.data() + 40, masks, 12);
  cDibViewSurface bottomUp(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, false);
  EXPECT_EQ(bottomUp.Bpp(), 16);
  // In a bottom-up image the top row is stored last, three rows of 4 bytes after the first.
  EXPECT_EQ(bottomUp.Desc().topRow, dib.data() + 52 + 3 * 4);
  EXPECT_EQ(bottomUp.Desc().signedPitch, -4);
  hd.biHeight = -4;
  std::memcpy(dib.data(), &hd, 40);
  cDibViewSurface topDown(reinterpret_cast<win::BITMAPINFOHEADER*>(dib.data()), dib.size(), nullptr, 0, false);
  EXPECT_EQ(topDown.Desc().topRow, dib.data() + 52);
}

TEST_F(GraphicsTest, ExportHeadersAndRoundTrip) {
  cSurfaceHandle h;
  h.Create(3, 2, Prototype(15));
  // GetDIBSize covers the header, any masks or colour table, and the pixels, so the buffer fits
  // the export exactly.
  std::vector<std::uint8_t> out(h.GetDIBSize());
  auto* hd = reinterpret_cast<win::BITMAPINFOHEADER*>(out.data());
  ASSERT_EQ(h.ExportDIB(hd, out.size(), nullptr, 0, DIB_HEADER_ONLY), 1);
  // The 15-bit format is written as 16 bits with BI_RGB, which stands for 5-5-5 in a DIB.
  EXPECT_EQ(hd->biBitCount, 16);
  EXPECT_EQ(hd->biCompression, win::BI_RGB);

  h.Create(3, 2, Prototype(16));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetRaw(*h.GetSurface(), x, y, static_cast<std::uint32_t>(0x1000 * y + x + 1));
  out.assign(h.GetDIBSize(), 0);
  // Assigning to the vector may move its memory, so the header pointer has to be taken again.
  hd = reinterpret_cast<win::BITMAPINFOHEADER*>(out.data());
  ASSERT_EQ(h.ExportDIB(hd, out.size(), nullptr, 0, 0), 1);
  EXPECT_EQ(hd->biCompression, win::BI_BITFIELDS);
  std::uint32_t masks[3];
  std::memcpy(masks, out.data() + 40, 12);
  EXPECT_EQ(masks[0], 0xF800u);
  EXPECT_EQ(masks[1], 0x07E0u);
  EXPECT_EQ(hd->biHeight, 2) << "bottom-up rows";
  std::uint16_t firstStored;
  std::memcpy(&firstStored, out.data() + 52, 2);
  // Pixel (0, 1) was set to 0x1000 x 1 + 0 + 1.
  EXPECT_EQ(firstStored, 0x1001) << "the first stored row is the bottom row";
  // One byte short is refused, with an error of its own that lets the caller tell a small buffer
  // from a bad image.
  EXPECT_EQ(h.ExportDIB(hd, out.size() - 1, nullptr, 0, 0), 0);
  EXPECT_EQ(h.GetLastError(), RESULT_BUFFER_FULL);

  cSurfaceHandle back;
  back.Create(1, 1, Prototype(16));
  ASSERT_EQ(back.ImportDIB(hd, out.size(), nullptr, 0, 0), 1);
  // Pixel (2, 1) is 0x1000 + 2 + 1, so the row order has survived both directions.
  EXPECT_EQ(GetRaw(*back.GetSurface(), 2, 1), 0x1003u);

  cSurfaceHandle eight;
  eight.Create(2, 2, Prototype(8));
  out.assign(eight.GetDIBSize(), 0);
  ASSERT_EQ(eight.ExportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(out.data()), out.size(), nullptr, 0, 0), 1);
  EXPECT_EQ(out[40 + 4 * 249 + 2], 255) << "RGBQUAD order: red in the third byte";
  cSurfaceHandle empty;
  EXPECT_EQ(empty.ExportDIB(reinterpret_cast<win::BITMAPINFOHEADER*>(out.data()), out.size(), nullptr, 0, 0), 0);
}

}  // namespace
