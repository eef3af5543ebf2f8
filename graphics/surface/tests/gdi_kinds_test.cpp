// The GDI surface kinds: prototypes, DIB-section creation, the memory DC, palettes, the raster
// operation of draw type 7, the GDI stretch and the foreign-DC kind.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/surface/dc_surface.h"
#include "graphics/surface/dd_surface.h"
#include "graphics/surface/dib_section_surface.h"
#include "graphics/surface/memory_surface.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"
#include "surface_test_util.h"

namespace {

// The returned handle is borrowed from the prototype table. The exactness answer is dropped, so
// callers have to ask for a combination that exists.
cSurfaceHandle* DibPrototype(int bpp, int kind = 2) {
  cSurfaceHandle* p = nullptr;
  GetPrototypeSurface(&p, bpp, kind, 0);
  return p;
}

// Kinds 1 and 2 both give classes derived from cDibSectionSurface, which the cast relies on. The
// new surface belongs to the caller.
std::unique_ptr<cDibSectionSurface> MakeSection(int bpp, int w, int h, int kind = 2) {
  return std::unique_ptr<cDibSectionSurface>(
      static_cast<cDibSectionSurface*>(DibPrototype(bpp, kind)->GetSurface()->CreateCompatible(w, h)));
}

TEST_F(GraphicsTest, PrototypesOfTheGdiKinds) {
  cSurfaceHandle* out = nullptr;
  // There is no 20-bit prototype, so the 24-bit one stands in and the answer is 0.
  EXPECT_EQ(GetPrototypeSurface(&out, 20, 2, 0), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetSurface()->GetKind(), SURFACE_KIND_DIB_SECTION_DC);
  EXPECT_EQ(out->GetSurface()->Bpp(), 24);
  EXPECT_EQ(GetPrototypeSurface(&out, 16, 1, 0), 1);
  EXPECT_EQ(out->GetSurface()->GetKind(), SURFACE_KIND_DIB_SECTION);
  // Kind 3 gives the same surface kind as kind 1 and still counts as exact.
  EXPECT_EQ(GetPrototypeSurface(&out, 32, 3, 0), 1);
  EXPECT_EQ(out->GetSurface()->GetKind(), SURFACE_KIND_DIB_SECTION);
  // Option 2: the DirectDraw probe answers 0, and the DIB section with a DC stands in.
  EXPECT_EQ(ProbeDirectDraw(), 0);
  // With option 2 the requested kind no longer matters: all three end at the section that keeps a
  // DC.
  for (int kind : {1, 2, 3}) {
    EXPECT_EQ(GetPrototypeSurface(&out, 8, kind, 2), 1);
    EXPECT_EQ(out->GetSurface()->GetKind(), SURFACE_KIND_DIB_SECTION_DC) << kind;
  }
  // Option 7 overrides the kind too, since kind 1 alone would give the section without a kept DC.
  GetPrototypeSurface(&out, 32, 1, 7);
  EXPECT_EQ(out->GetSurface()->GetKind(), SURFACE_KIND_DIB_SECTION_DC);
  // The DirectDraw kind makes no surfaces: a caller that bypasses the probe gets an empty handle.
  cDDSurface dd;
  dd.Init(8);
  EXPECT_EQ(dd.GetKind(), SURFACE_KIND_DIRECTDRAW);
  EXPECT_EQ(dd.CreateCompatible(4, 4), nullptr);
  EXPECT_EQ(dd.WaitVerticalBlank(), 0);
}

// Rows are padded to whole 4-byte units. Five pixels take 5 bytes at 8 bits, padded to 8; 10 at 15
// or 16 bits, padded to 12; 15 at 24 bits, padded to 16; and exactly 20 at 32 bits.
TEST_F(GraphicsTest, DibSectionsOfEveryDepth) {
  struct Case {
    int bpp;
    // A DIB header has no 15-bit depth. Sixteen bits with BI_RGB means 5-5-5, so the 5-6-5 layout
    // has to be announced with BI_BITFIELDS and explicit masks.
    win::WORD bit_count;
    win::DWORD compression;
    int pitch;
  } cases[] = {{8, 8, win::BI_RGB, 8},         {15, 16, win::BI_RGB, 12}, {16, 16, win::BI_BITFIELDS, 12},
               {24, 24, win::BI_RGB, 16},      {32, 32, win::BI_RGB, 20}};
  for (const Case& c : cases) {
    for (int kind : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << c.bpp << " bits, kind " << kind);
      auto s = MakeSection(c.bpp, 5, 3, kind);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->GetKind(), kind == 2 ? SURFACE_KIND_DIB_SECTION_DC : SURFACE_KIND_DIB_SECTION);
      EXPECT_EQ(s->Bpp(), c.bpp);
      EXPECT_EQ(s->Pitch(), c.pitch);
      // One row further down the image lies at a lower address, so the step between rows is
      // negative.
      EXPECT_EQ(s->SignedPitch(), -c.pitch) << "bottom-up";
      EXPECT_EQ(s->Header().biBitCount, c.bit_count);
      EXPECT_EQ(s->Header().biCompression, c.compression);
      EXPECT_EQ(s->Header().biSizeImage, static_cast<win::DWORD>(3 * c.pitch));
      win::DIBSECTION ds{};
      // GetObject fills a whole DIBSECTION, and returns its size, only for a bitmap that really is
      // a DIB section.
      ASSERT_EQ(win::GetObjectA(s->Section(), sizeof ds, &ds), static_cast<int>(sizeof ds));
      EXPECT_EQ(ds.dsBmih.biCompression, c.compression);
      EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bit_count);
      if (c.bpp == 16) {
        EXPECT_EQ(ds.dsBitfields[1], 0x07E0u) << "5-6-5";
      }
      // The top row is the last row of the section's memory.
      ASSERT_NE(s->Lock(), nullptr);
      // With three rows the top one starts two pitches into the memory, for example at byte 16 for
      // the 8-bit section.
      EXPECT_EQ(s->Desc().topRow, static_cast<std::uint8_t*>(ds.dsBm.bmBits) + 2 * c.pitch);
      // Both kinds answer 1, including kind 1, whose DC exists only between GetDC and ReleaseDC.
      EXPECT_EQ(s->HasDC(), 1);
      EXPECT_EQ(s->IsForeignDC(), 0);
    }
  }
}

// Kind 1 creates its DC in GetDC and deletes it in ReleaseDC; kind 2 keeps one DC for its whole
// life. In both cases GDI and the surface's own methods work on the same pixels.
TEST_F(GraphicsTest, TheMemoryDcOnDemandAndKept) {
  auto on_demand = MakeSection(32, 4, 4, 1);
  win::HDC dc = on_demand->GetDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(on_demand->GetDC(), dc) << "one while it is out";
  on_demand->SetPixel(1, 1, win::RGB(1, 2, 3));
  EXPECT_EQ(win::GetPixel(dc, 1, 1), win::RGB(1, 2, 3)) << "the DC draws on the surface's pixels";
  on_demand->ReleaseDC(dc);
  EXPECT_EQ(win::GetObjectType(dc), 0u) << "deleted";
  // No DC exists at this moment, so the surface has to remember the origin and set it on the next
  // DC it creates.
  on_demand->SetOrigin(2, 1);
  dc = on_demand->GetDC();
  // With the origin at (2, 1), the pixel stored at (1, 1) is addressed as (3, 2).
  EXPECT_EQ(win::GetPixel(dc, 3, 2), win::RGB(1, 2, 3)) << "the origin is applied to the new DC";
  on_demand->ReleaseDC(dc);

  auto kept = MakeSection(32, 4, 4, 2);
  win::HDC kept_dc = kept->GetDC();
  ASSERT_NE(kept_dc, nullptr);
  kept->ReleaseDC(kept_dc);
  EXPECT_EQ(kept->GetDC(), kept_dc) << "kept for the surface's life";
  // Here the DC is alive, so the new origin has to reach it at once as its window origin.
  kept->SetOrigin(-1, 0);
  win::POINT origin{};
  win::GetWindowOrgEx(kept_dc, &origin);
  EXPECT_EQ(origin.x, -1);
  // The origin is packed with x in the low 16 bits and y in the high 16 bits, so x = -1 reads as
  // FFFF.
  EXPECT_EQ(kept->GetOrigin(), 0x0000FFFFu);
  // The handle passes its origin to surfaces that keep it in their DC.
  cSurfaceHandle handle;
  // release() gives up the unique_ptr's ownership, and from here the handle is responsible for the
  // surface.
  handle.Attach(MakeSection(32, 4, 4, 2).release());
  handle.SetOrigin(3, -2);
  // The y value -2 becomes FFFE in the high half and the x value 3 becomes 0003 in the low half.
  EXPECT_EQ(handle.GetSurface()->GetOrigin(), 0xFFFE0003u);
  EXPECT_NE(handle.GetDC(), nullptr);
  EXPECT_EQ(handle.GetCreationKind(), 2);
}

// A section has a colour table of its own. Changing the surface's palette therefore has to copy
// the colours into that table, or GDI would go on drawing with the old ones.
TEST_F(GraphicsTest, EightBitSectionsAndTheirColourTables) {
  auto with_palette = MakeSection(8, 2, 2);
  platform::gdi::BitmapFacts facts;
  ASSERT_TRUE(platform::gdi::DescribeBitmap(with_palette->Section(), &facts));
  EXPECT_FALSE(facts.from_palette_indices);
  win::RGBQUAD entry{};
  // Reads one entry, starting at index 1. The call needs a DC in which the section is selected,
  // hence GetDC.
  ASSERT_EQ(win::GetDIBColorTable(with_palette->GetDC(), 1, 1, &entry), 1u);
  EXPECT_EQ(entry.rgbRed, 128) << "the default palette's entry 1";

  // SetPalette loads the palette into the section's colour table.
  win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(10, 20, 30)});
  cPalette* palette = AcquirePalette(&log);
  ASSERT_EQ(with_palette->SetPalette(palette, 0), 1);
  win::GetDIBColorTable(with_palette->GetDC(), 1, 1, &entry);
  EXPECT_EQ(entry.rgbRed, 10);
  // Red and blue are checked separately, so a mix-up of the RGBQUAD and palette entry byte orders
  // would be caught.
  EXPECT_EQ(entry.rgbBlue, 30);
  // A null palette leaves the table as it is.
  ASSERT_EQ(with_palette->SetPalette(nullptr, 0), 1);
  win::GetDIBColorTable(with_palette->GetDC(), 1, 1, &entry);
  EXPECT_EQ(entry.rgbRed, 10);
  ReleasePalette(palette);

  // A prototype without a palette makes sections with palette-index colours.
  cDibSectionDCSurface prototype;
  prototype.Init(8);
  // Removes the palette that Init gave the prototype, so that CreateCompatible has no colours to
  // put into the new section.
  prototype.SetPalette(nullptr, 0);
  ASSERT_EQ(prototype.Palette(), nullptr);
  std::unique_ptr<cDibSectionSurface> indexed(static_cast<cDibSectionSurface*>(prototype.CreateCompatible(2, 2)));
  ASSERT_TRUE(indexed);
  ASSERT_TRUE(platform::gdi::DescribeBitmap(indexed->Section(), &facts));
  EXPECT_TRUE(facts.from_palette_indices);
  EXPECT_EQ(facts.colour_count, 256);
}

TEST_F(GraphicsTest, PaletteColoursOnAnEightBitSectionWithTheDefaultPalette) {
  auto s = MakeSection(8, 2, 1);
  win::HDC dc = s->GetDC();
  // The 02 in the high byte marks a palette-relative colour; the lower three bytes are an ordinary
  // RGB value.
  EXPECT_EQ(win::PALETTERGB(8, 0, 0), 0x02000008u);
  win::SetPixel(dc, 0, 0, win::PALETTERGB(8, 0, 0));
  // Several entries hold this colour, and the match settles on the lowest index.
  EXPECT_EQ(GetRaw(*s, 0, 0), 168u) << "the first of the entries (8, 0, 0)";
  win::SetPixel(dc, 1, 0, win::PALETTEINDEX(5));
  // PALETTEINDEX names the entry directly, so the index is stored with no colour matching.
  EXPECT_EQ(GetRaw(*s, 1, 0), 5u);
  win::SetPixel(dc, 1, 0, win::RGB(255, 0, 0));
  // A plain RGB colour is matched against the table, where pure red is entry 249.
  EXPECT_EQ(GetRaw(*s, 1, 0), 249u);
}

// With P = F0, S = CC and D = AA in every byte the result is the operation's index in every byte.
TEST_F(GraphicsTest, DrawTypeSevenIsARasterOperationBetweenDibSections) {
  // The target keeps its DC, and with it the brush selected below.
  auto source = MakeSection(32, 3, 2, 1), target = MakeSection(32, 3, 2);
  FillRaw(*source, 0x00CCCCCC);
  win::HDC dc = target->GetDC();
  // The brush supplies the pattern operand P; source and destination supply S and D.
  win::HBRUSH brush = win::CreateSolidBrush(win::RGB(0xF0, 0xF0, 0xF0));
  win::HGDIOBJ old = win::SelectObject(dc, brush);
  for (std::uint32_t rop : {win::SRCINVERT, win::SRCAND, win::MERGECOPY, 0x00B80000u, 0x001E0000u, 0x00690000u}) {
    SCOPED_TRACE(rop);
    // Each operation overwrites the destination, so D has to be set again on every pass.
    FillRaw(*target, 0x00AAAAAA);
    ASSERT_EQ(source->BlitTo(target.get(), 0, 0, 0, 0, 3, 2, 0, DRAW_ROP, rop, 0), 1);
    // Bits 16 to 23 of a raster operation code are its truth table. For SRCINVERT that is 66, and
    // CC xor AA is also 66, so the expected pixel can be read from the code itself.
    const std::uint32_t index = (rop >> 16) & 0xFF;
    EXPECT_EQ(GetRaw(*target, 2, 1), index | (index << 8) | (index << 16));
  }
  // A brush cannot be deleted while it is selected in a DC, so the old one goes back first.
  win::SelectObject(dc, old);
  win::DeleteObject(brush);
  target->ReleaseDC(dc);
  // Another draw type stays the software blit.
  FillRaw(*target, 0);
  // The destination was cleared, and a value combined with 0 by exclusive or stays as it is.
  EXPECT_EQ(source->BlitTo(target.get(), 0, 0, 0, 0, 3, 2, 0, DRAW_XOR, 0, 0), 1);
  EXPECT_EQ(GetRaw(*target, 0, 0), 0x00CCCCCCu);
  // A software surface refuses the raster operation, as source or as destination.
  auto memory = MakeSurface(32, 3, 2);
  // A memory surface has no DC for GDI to work between, so neither direction can do a raster
  // operation.
  EXPECT_EQ(memory->BlitTo(target.get(), 0, 0, 0, 0, 3, 2, 0, DRAW_ROP, win::SRCCOPY, 0), 0);
  EXPECT_EQ(source->BlitTo(memory.get(), 0, 0, 0, 0, 3, 2, 0, DRAW_ROP, win::SRCCOPY, 0), 0);
}

// Shrinking both ways must give the same pixels as StretchTo, so the software result on a memory
// surface serves as the reference.
TEST_F(GraphicsTest, GdiStretchShrinkingBothWaysGoesThroughTheSoftwareStretch) {
  auto source = MakeSection(32, 7, 5);
  // The column goes into the third byte and the row into the lowest, so (6, 4) holds 0x060004 and
  // a wrong sample shows which way it missed.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) SetRaw(*source, x, y, static_cast<std::uint32_t>(0x010000 * x + y));
  auto target = MakeSection(32, 3, 2, 1);
  // A filler that is not among the source values, so untouched pixels would be noticed.
  FillRaw(*target, 0x123456);
  ASSERT_EQ(source->GdiStretchTo(target.get(), 0, 0, 3, 2, 0, 0, 7, 5, 0, DRAW_ROP, win::SRCCOPY), 1);
  auto reference = MakeSurface(32, 3, 2);
  ASSERT_EQ(source->StretchTo(reference.get(), 0, 0, 3, 2, 0, 0, 7, 5, 0, DRAW_COPY, 0, 0), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetRaw(*target, x, y), GetRaw(*reference, x, y)) << x << ", " << y;
  // Growing goes through StretchBlt between the DCs.
  auto wide = MakeSection(32, 14, 10, 1);
  ASSERT_EQ(source->GdiStretchTo(wide.get(), 0, 0, 14, 10, 0, 0, 7, 5, 0, DRAW_ROP, win::SRCCOPY), 1);
  // The stretch doubles both sides, so target pixel (13, 9) comes from source pixel (6, 4), and
  // (2, 1) below comes from (1, 0).
  EXPECT_EQ(GetRaw(*wide, 13, 9), GetRaw(*source, 6, 4));
  EXPECT_EQ(GetRaw(*wide, 2, 1), GetRaw(*source, 1, 0));
  // The null kind answers 0 in this slot.
  EXPECT_EQ(GetNullSurface()->GdiStretchTo(wide.get(), 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0), 0);
}

// This kind wraps a DC it was handed and has no pixel memory of its own. Drawing through GDI
// works, while whatever needs the pixels or a depth is refused.
TEST_F(GraphicsTest, AForeignDcSurface) {
  auto store = MakeSection(32, 8, 8);
  win::HDC dc = store->GetDC();
  cSurfaceHandle handle;
  ASSERT_NE(handle.CreateFromDC(dc), nullptr);
  cSurface* s = handle.GetSurface();
  EXPECT_EQ(s->GetKind(), SURFACE_KIND_DC);
  EXPECT_EQ(s->IsForeignDC(), 1);
  EXPECT_EQ(s->HasDC(), 1);
  // The depth is reported as 0, and with no memory behind it Lock has nothing to return.
  EXPECT_EQ(s->Bpp(), 0);
  EXPECT_EQ(handle.GetDC(), dc);
  EXPECT_EQ(s->CreateCompatible(2, 2), nullptr);
  EXPECT_EQ(s->Lock(), nullptr);
  int l, t, w, h;
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(w, 8);
  s->SetClipRect(2, 2, 10, 10);
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(l, 2);
  // The clip starts at column 2 and the bitmap ends at column 8, so 6 columns remain of the wider
  // request.
  EXPECT_EQ(w, 6);
  // An empty clip region reports the whole coordinate range.
  s->SetClipRect(0, 0, 1, 1);
  // SetClipRect narrows the clip already in force. The first pixel lies outside the area that
  // starts at (2, 2), so nothing is left of it.
  s->GetClipRect(&l, &t, &w, &h);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(w, 32767);
  EXPECT_EQ(h, 32767);
  // Lifts the empty clip, which would otherwise swallow the drawing below.
  win::SelectClipRgn(dc, nullptr);
  s->SetPixel(3, 3, win::RGB(9, 8, 7));
  EXPECT_EQ(GetRaw(*store, 3, 3), 0x090807u) << "drawn with GDI";
  win::COLORREF c = 1;
  EXPECT_EQ(s->GetPixel(3, 3, &c), 0);
  EXPECT_EQ(s->FillRect(0, 0, 1, 1, 0), 0);
  // A DIB section copies into it with GDI, and it copies into a DIB section through BlitFromDC.
  auto source = MakeSection(32, 2, 2);
  FillRaw(*source, 0x00ABCDEF);
  EXPECT_EQ(source->BlitTo(s, 5, 5, 0, 0, 2, 2, 0, DRAW_COPY, 0, 0), 1);
  // The 2 x 2 copy at (5, 5) covers columns and rows 5 and 6, so this is its last pixel.
  EXPECT_EQ(GetRaw(*store, 6, 6), 0x00ABCDEFu);
  auto back = MakeSection(32, 2, 2, 1);
  EXPECT_EQ(s->BlitTo(back.get(), 0, 0, 5, 5, 2, 2, 0, DRAW_COPY, 0, 0), 1);
  EXPECT_EQ(GetRaw(*back, 1, 1), 0x00ABCDEFu);
  // A software blit onto it is refused.
  auto memory = MakeSurface(32, 2, 2);
  // A memory surface writes pixels itself, and this destination has none that it can reach.
  EXPECT_EQ(memory->BlitTo(s, 0, 0, 0, 0, 2, 2, 0, DRAW_COPY, 0, 0), 0);
  handle.Release();
  // The DC still belongs to the section surface, which gets it back through its own ReleaseDC.
  EXPECT_NE(win::GetObjectType(dc), 0u) << "a DC that was given is not released";
  store->ReleaseDC(dc);
  // With no DC: the screen's, released with the surface.
  cSurfaceHandle screen;
  ASSERT_NE(screen.CreateFromDC(nullptr), nullptr);
  // The value is noted now because the handle can no longer be asked for it after Release.
  win::HDC screen_dc = screen.GetDC();
  EXPECT_NE(win::GetObjectType(screen_dc), 0u);
  screen.Release();
  EXPECT_EQ(win::GetObjectType(screen_dc), 0u);
}

TEST_F(GraphicsTest, AttachingAWindowAndTheHandleForwarders) {
  cSurfaceHandle handle;
  handle.Create(4, 4, DibPrototype(32));
  ASSERT_TRUE(handle.IsValid());
  // A null window is accepted as long as the handle holds a real surface; an empty handle answers
  // 0 to the same call.
  EXPECT_EQ(handle.AttachWindow(nullptr), 1);
  EXPECT_EQ(handle.WaitVerticalBlank(), 0);
  EXPECT_EQ(handle.RestoreDisplayMode(nullptr), 0) << "the mode was never changed";
  cSurfaceHandle empty;
  EXPECT_EQ(empty.AttachWindow(nullptr), 0);
  EXPECT_EQ(empty.GetDC(), nullptr);
}

}  // namespace
