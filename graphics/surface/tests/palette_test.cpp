// Nearest colours, remap tables, shared palettes, identity palettes and palette release across threads.
#include <gtest/gtest.h>

#include <thread>

#include "graphics/surface/pixel_ops.h"
#include "surface_test_util.h"

namespace {

// Checks how 8-bit colours are matched and how palette objects are shared, counted and freed.
// Colour tests call the lookup functions on plain entry arrays, while the object tests go through
// AcquirePalette, which hands out one counted object per set of colours and needs an attached
// thread. Each acquire is paired with a ReleasePalette, and counts are compared with a value taken
// at the start, so palettes that already exist do not disturb them.
win::PALETTEENTRY E(int r, int g, int b) {
  return win::PALETTEENTRY{static_cast<win::BYTE>(r), static_cast<win::BYTE>(g), static_cast<win::BYTE>(b), 0};
}

TEST(FindNearestColor, DistanceTiesAndBlack) {
  const win::PALETTEENTRY few[4] = {E(100, 100, 100), E(10, 0, 0), E(0, 10, 0), E(1, 1, 1)};
  // The squared distances are 15000, 4100, 4100 and 4803, so entries 1 and 2 tie and the search
  // must let an equal distance replace the earlier hit.
  EXPECT_EQ(FindNearestColor(few, 4, win::RGB(50, 50, 0)), 2) << "equally near: the later entry wins";
  EXPECT_EQ(FindNearestColor(few, 4, win::RGB(10, 0, 0)), 1) << "an exact entry";
  EXPECT_EQ(FindNearestColor(few, 4, win::RGB(0, 0, 0)), 3) << "below 256 entries black is searched";

  win::PALETTEENTRY full[256];
  for (int i = 0; i < 256; ++i) full[i] = E(255, 255, 255);
  full[0] = E(90, 90, 90);
  full[7] = E(1, 1, 1);
  full[9] = E(80, 80, 80);
  // Entry 7, (1, 1, 1), is far nearer to black than the grey at 0, so this answer comes from the
  // rule for black and not from a distance.
  EXPECT_EQ(FindNearestColor(full, 256, win::RGB(0, 0, 0)), 0) << "black is index 0 of a full palette";
  // Entry 0 matches exactly but is passed over; entry 9 is next at 10 per channel.
  EXPECT_EQ(FindNearestColor(full, 256, win::RGB(90, 90, 90)), 9) << "index 0 is never chosen otherwise";
  EXPECT_EQ(FindNearestColor(full, 256, win::RGB(2, 1, 1)), 7);
}

TEST_F(GraphicsTest, AcquireSharesPalettesWithTheSameColours) {
  const win::LOGPALETTE a = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(1, 2, 3)});
  win::LOGPALETTE b = a;
  b.palPalEntry[200] = win::PALETTEENTRY{0, 0, 0, 0};  // black above 0 counts as (8, 0, 0)
  win::LOGPALETTE c = a;
  c.palPalEntry[200] = win::PALETTEENTRY{8, 0, 0, 0};
  const int before = ThreadPaletteCount();
  cPalette* pa = AcquirePalette(&b);
  cPalette* pb = AcquirePalette(&c);
  ASSERT_NE(pa, nullptr);
  // The two inputs differ only in entry 200, (0, 0, 0) against (8, 0, 0). They share one object
  // because the black is changed before the colours are compared.
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(pa->refCount, 2);
  EXPECT_EQ(pa->log.palPalEntry[200].peRed, 8) << "black stands only at index 0 of a registered palette";
  EXPECT_EQ(ThreadPaletteCount(), before + 1);
  ReleasePalette(pb);
  EXPECT_EQ(pa->refCount, 1);
  ReleasePalette(pa);
  EXPECT_EQ(ThreadPaletteCount(), before) << "the last release destroys the palette";
}

TEST_F(GraphicsTest, NearestIndexCachesButNeverCachesZero) {
  win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(200, 10, 10)});
  log.palPalEntry[0] = win::PALETTEENTRY{60, 60, 60, 0};
  cPalette* p = AcquirePalette(&log);
  ASSERT_NE(p, nullptr);
  // The table has to exist before the test reads inverseTable directly further down.
  ASSERT_EQ(EnsureInverseTable(p), 1);
  EXPECT_EQ(PaletteNearestIndex(p, win::RGB(0, 0, 0)), 0) << "black answers 0 even when entry 0 is grey";
  EXPECT_EQ(PaletteNearestIndex(p, win::RGB(190, 12, 9)), 1);
  // This depends on the lookup just above, which stores its answer in the slot that InverseKey
  // gives for the same colour.
  EXPECT_EQ(p->inverseTable.load()[InverseKey(190, 12, 9)], 1) << "the answer is cached under its key";
  EXPECT_EQ(p->blackIndex, 1) << "the entry nearest black apart from entry 0";
  ReleasePalette(p);
}

TEST_F(GraphicsTest, RemapTablesKeepZeroAndSkipEqualPalettes) {
  const win::LOGPALETTE sLog = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(200, 0, 0), win::RGB(0, 0, 200)});
  win::LOGPALETTE tLog = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(0, 0, 210), win::RGB(210, 0, 0)});
  cPalette* s = AcquirePalette(&sLog);
  cPalette* t = AcquirePalette(&tLog);
  std::uint8_t table[256];
  EXPECT_EQ(BuildRemapTable(table, s, s, 1), 0) << "no remapping between equal palettes";
  // The target palette comes before the source, and the table is indexed by source entry: source
  // 1, (200, 0, 0), goes to target 2, (210, 0, 0).
  ASSERT_EQ(BuildRemapTable(table, t, s, 1), 1);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[2], 1);
  for (int i = 1; i < 256; ++i) EXPECT_NE(table[i], 0) << "only entry 0 maps to 0 with keep-zero";
  ReleasePalette(s);
  ReleasePalette(t);
}

TEST_F(GraphicsTest, SetPaletteWithRemapConvertsThePixels) {
  auto surface = MakeSurface(8, 3, 3);
  const win::LOGPALETTE aLog = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(200, 0, 0), win::RGB(0, 0, 200)});
  const win::LOGPALETTE bLog = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(0, 0, 210), win::RGB(210, 0, 0)});
  ASSERT_TRUE(surface->SetPaletteFromEntries(&aLog, 0));
  FillRaw(*surface, 1);
  SetRaw(*surface, 1, 1, 2);
  cPalette* b = AcquirePalette(&bLog);
  // Mode 1 rewrites the pixels to keep their look: the reds move from index 1 to 2 and the blue at
  // (1, 1) from 2 to 1.
  ASSERT_EQ(surface->SetPalette(b, 1), 1);
  EXPECT_EQ(surface->GetPaletteObject(), b);
  EXPECT_EQ(GetRaw(*surface, 0, 0), 2u);
  EXPECT_EQ(GetRaw(*surface, 1, 1), 1u);
  // Only the test's own reference goes here. The surface still has to hold the palette, since the
  // calls below fetch it again through GetPaletteObject.
  ReleasePalette(b);

  auto bare = MakeSurface(8, 2, 2);
  ASSERT_TRUE(bare->SetPalette(nullptr, 0));
  EXPECT_EQ(bare->SetPalette(surface->GetPaletteObject(), 1), 0) << "mode 1 needs a palette to remap from";
  EXPECT_EQ(bare->GetPaletteObject(), nullptr);
  // Mode 0 attaches the palette without remapping, so it works where mode 1 was refused. The
  // 32-bit surface below refuses a palette even in this mode.
  EXPECT_EQ(bare->SetPalette(surface->GetPaletteObject(), 0), 1);
  EXPECT_EQ(MakeSurface(32, 1, 1)->SetPalette(surface->GetPaletteObject(), 0), 0);
}

TEST(MakeIdentityPalette, MovesStaticColoursIntoPlace) {
  win::PALETTEENTRY source[256], out[256];
  for (int i = 0; i < 256; ++i) source[i] = E(i, 255 - i, (i * 7) & 0xFF);
  // The static colours occupy entries 0 to 9 and 246 to 255. With all of them in place at first,
  // the exchange of 249 and 100 below is the only thing out of order.
  for (int i = 0; i < 10; ++i) source[i] = BuiltInDefaultPalette().palPalEntry[i];
  for (int i = 246; i < 256; ++i) source[i] = BuiltInDefaultPalette().palPalEntry[i];
  source[249] = E(10, 200, 30);
  source[100] = E(255, 0, 0);  // static colour 249
  std::uint8_t table[256];
  EXPECT_TRUE(MakeIdentityPalette(out, source, table));
  EXPECT_EQ(table[249], 100);
  EXPECT_EQ(table[100], 249);
  // The colour pushed out of slot 249 lands in slot 100, where the static colour was found. It
  // carries PC_NOCOLLAPSE, while static slots have no flags.
  EXPECT_EQ(out[100].peRed, 10);
  EXPECT_EQ(out[100].peFlags, win::PC_NOCOLLAPSE);
  EXPECT_EQ(out[249].peRed, 255);
  EXPECT_EQ(out[249].peFlags, 0);
  source[249] = E(255, 0, 0);
  source[100] = E(10, 200, 30);
  // With red back at 249 every static colour is in its slot, and false reports that nothing had to
  // move.
  EXPECT_FALSE(MakeIdentityPalette(out, source, table));
}

TEST_F(GraphicsTest, IdentityOfAnIdentityPaletteIsTheSameObject) {
  cPalette* p = AcquireDefaultPalette();
  ASSERT_NE(p, nullptr);
  const int refs = p->refCount;
  cPalette* identity = AcquireIdentityPalette(p, nullptr);
  EXPECT_EQ(identity, p);
  // Returning the same object still adds a reference, so the caller owes a release for both
  // pointers.
  EXPECT_EQ(p->refCount, refs + 1);
  ReleasePalette(identity);
  ReleasePalette(p);
}

// A palette outlives the detach of the thread that registered it while anything still holds it, and is
// freed by whichever thread releases it last.
TEST(PaletteLifetime, SurvivesItsThreadWhileHeld) {
  const int live = LivePaletteCount();
  cPalette* held = nullptr;
  std::thread worker([&] {
    // Without this call AcquirePalette returns null, as the last test shows.
    AttachGraphicsThread();
    const win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0), win::RGB(9, 8, 7)});
    held = AcquirePalette(&log);
    DetachGraphicsThread();
  });
  // The join must come before held is read: it orders the worker's write before the reads here and
  // makes sure the detach has finished.
  worker.join();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(LivePaletteCount(), live + 1) << "only the held palette is left of the thread's palettes";
  EXPECT_EQ(held->log.palPalEntry[1].peRed, 9);
  // The main thread drops the last reference, although the worker registered the palette.
  ReleasePalette(held);
  EXPECT_EQ(LivePaletteCount(), live);
}

TEST(PaletteLifetime, UnregisteredThreadsGetNoPalettes) {
  std::thread worker([] {
    const win::LOGPALETTE log = MakeLogPalette({win::RGB(0, 0, 0)});
    EXPECT_EQ(AcquirePalette(&log), nullptr);
    EXPECT_EQ(AcquireDefaultPalette(), nullptr);
  });
  worker.join();
}

}  // namespace
