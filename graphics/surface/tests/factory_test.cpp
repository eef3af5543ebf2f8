// Prototype choice and the attach/detach protocol of threads.
#include <gtest/gtest.h>

#include <thread>

#include "surface_test_util.h"

namespace {

// The return value says whether the request was met exactly, not whether a prototype came back.
// Asking for 12 bits answers 0 and yields the 15-bit prototype, while kind 4 answers 0 and sets
// the pointer to null, so a caller has to check the pointer as well.
TEST_F(GraphicsTest, PrototypeChoiceAndExactness) {
  cSurfaceHandle* out = nullptr;
  EXPECT_EQ(GetPrototypeSurface(&out, 12, 0, 0), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetSurface()->Bpp(), 15);
  EXPECT_EQ(GetPrototypeSurface(&out, 15, 0, 0), 1);
  EXPECT_EQ(GetPrototypeSurface(&out, 32, 0, 0), 1);
  EXPECT_EQ(out->GetSurface()->Bpp(), 32);
  EXPECT_EQ(GetPrototypeSurface(&out, 20, 2, 0), 0);
  EXPECT_EQ(out, GetDCPrototype(24));
  EXPECT_EQ(GetPrototypeSurface(&out, 32, 4, 0), 0);
  EXPECT_EQ(out, nullptr);
  GetPrototypeSurface(&out, 8, 0, 0);
  EXPECT_NE(out->GetSurface()->Palette(), nullptr) << "8-bit prototypes carry the default palette";
}

TEST(GraphicsThreads, AttachCountsAndPrototypesLiveWhileAnyThreadIsAttached) {
  ASSERT_EQ(AttachedThreadCount(), 0);
  AttachGraphicsThread();
  AttachGraphicsThread();
  // Two attaches and one detach leave this thread attached with a count of one.
  DetachGraphicsThread();
  EXPECT_NE(FindThreadPaletteRecord(), nullptr) << "one attach is still open";
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 0, 0);
  cSurface* built = prototype->GetSurface();
  EXPECT_TRUE(prototype->IsValid());
  std::thread other([&] {
    AttachGraphicsThread();
    cSurfaceHandle* p = nullptr;
    GetPrototypeSurface(&p, 32, 0, 0);
    EXPECT_EQ(p->GetSurface(), built) << "the second thread does not rebuild the prototypes";
    EXPECT_EQ(AttachedThreadCount(), 2);
  });
  other.join();
  DetachGraphicsThread();
  EXPECT_TRUE(prototype->IsValid()) << "the other thread is still attached";
  // This detach runs on a fresh thread that made no attach of its own, and it still takes the
  // count from 1 to 0 and ends the prototypes.
  std::thread leave([] { DetachGraphicsThread(); });
  leave.join();
  EXPECT_FALSE(prototype->IsValid());
  EXPECT_EQ(AttachedThreadCount(), 0);
  DetachGraphicsThread();  // without attach: nothing
  EXPECT_EQ(FindThreadPaletteRecord(), nullptr);
}

TEST(GraphicsThreads, SurfacesFromAnotherThreadsPrototypeOutliveIt) {
  std::unique_ptr<cSurface> kept;
  // The builder thread ends without detaching, so its attach stays counted and the prototypes it
  // made are still there for this thread.
  std::thread builder([&] { AttachGraphicsThread(); });
  builder.join();
  AttachGraphicsThread();
  kept = MakeSurface(8, 2, 2);  // carries the builder thread's default palette
  ASSERT_TRUE(kept);
  std::thread leave([] { DetachGraphicsThread(); });
  leave.join();
  ASSERT_NE(kept->Palette(), nullptr);
  EXPECT_EQ(kept->Palette()->log.palPalEntry[255].peRed, 255) << "the palette is still alive";
  EXPECT_EQ(kept->FillRect(0, 0, 2, 2, win::RGB(255, 0, 0)), 1);
  kept.reset();
  DetachGraphicsThread();
}

}  // namespace
