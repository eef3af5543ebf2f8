// Several threads make, select, draw with and delete objects at once, sharing some of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_table.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using namespace win;

// Six threads run 60 rounds of making, selecting, drawing with and deleting objects. A brush and a
// region are shared by all of them, while one bitmap can be held by only one DC at a time and is
// fought over. After the join, the DC count and the shared brush show whether a selection or a DC
// was left behind.
TEST(GdiThreads, ObjectsMadeSelectedDrawnAndDeletedFromSeveralThreads) {
  const int dcs_before = platform::gdi::CountObjects(platform::gdi::ObjectKind::kDC);
  HBRUSH shared_brush = CreateSolidBrush(RGB(10, 20, 30));
  HRGN shared_region = CreateRectRgn(0, 0, 12, 12);
  HBITMAP contested = CreateBitmap(16, 16, 1, 1, nullptr);
  std::atomic<int> contested_wins{0};
  std::atomic<bool> failed{false};
  auto work = [&](int seed) {
    for (int round = 0; round < 60; ++round) {
      // Odd threads draw at 32 bits and even ones at 8, so both formats are in use at once.
      gdi_test::Info info = gdi_test::MakeInfo(seed % 2 ? gdi_test::Format::k32 : gdi_test::Format::k8, 16, 16);
      HDC dc = CreateCompatibleDC(nullptr);
      void* bits = nullptr;
      HBITMAP section = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
      HGDIOBJ old_bitmap = SelectObject(dc, section);
      HPEN pen = CreatePen(PS_SOLID, 1 + round % 3, RGB(seed, round, 0));
      HGDIOBJ old_pen = SelectObject(dc, pen);
      HGDIOBJ old_brush = SelectObject(dc, shared_brush);
      SelectClipRgn(dc, shared_region);
      if (!Rectangle(dc, 1, 1, 14, 14) || !Ellipse(dc, 2, 2, 10, 12) || !PatBlt(dc, 0, 0, 4, 4, PATINVERT)) {
        failed = true;
      }
      // Source and destination overlap within the same bitmap.
      BitBlt(dc, 4, 4, 8, 8, dc, 0, 0, SRCINVERT);
      HDC other = CreateCompatibleDC(dc);
      // Null means that another thread's DC holds the bitmap just then. That is expected, so the
      // round goes on without counting a failure.
      if (HGDIOBJ before = SelectObject(other, contested)) {
        ++contested_wins;
        BitBlt(other, 0, 0, 16, 16, dc, 0, 0, SRCCOPY);
        // Gives the bitmap up again, so that other threads get their turn.
        SelectObject(other, before);
      }
      DeleteDC(other);
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      DeleteObject(pen);
      DeleteObject(section);  // still selected: goes with DeleteDC
      SelectObject(dc, old_bitmap);
      DeleteDC(dc);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) threads.emplace_back(work, i);
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(failed);
  // How often a thread wins depends on timing; only that it happens at all is required.
  EXPECT_GT(contested_wins.load(), 0);
  // Each round makes and deletes two DCs, 720 in all, so one missed release shows here.
  EXPECT_EQ(platform::gdi::CountObjects(platform::gdi::ObjectKind::kDC), dcs_before);
  EXPECT_TRUE(DeleteObject(shared_brush));
  EXPECT_EQ(GetObjectType(shared_brush), 0u) << "no thread holds it any more";
  DeleteObject(shared_region);
  DeleteObject(contested);
}

}  // namespace
