// What a script cannot put on the clipboard itself, read by the Clipboard class: a 24-bit
// CF_BITMAP becomes a 24-bit Surface of its size and colours, a 4-bit DIB raises 23 (the Surface
// has no such depth), and picture and sound blocks whose sizes claim more than they hold read as
// nothing.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/events_test_support.h"
#include "graphics/surface/surface_factory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/system/clipboard.h"
#include "platform/window/headless_desktop.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;
using namespace win;

// Each test starts from an empty clipboard on a headless 320 by 240 desktop of 32 bits per pixel.
// A test places one native block with Put or PutBytes, runs a script through ScriptRunner, then
// compares the script's global variables.
class ClipboardObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(320, 240, 32);
    platform::clipboard::ResetClipboard();
  }
  // Undoes SetUp in reverse, so the graphics thread stays attached until the clipboard and desktop
  // have been reset.
  void TearDown() override {
    platform::clipboard::ResetClipboard();
    platform::headless::ResetDesktop();
    DetachGraphicsThread();
  }

  // Once SetClipboardData succeeds the handle belongs to the clipboard, so callers must not free
  // or delete it afterwards.
  static void Put(UINT format, HANDLE data) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(format, data), data);
    CloseClipboard();
  }
  static void PutBytes(UINT format, const std::vector<unsigned char>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    Put(format, block);
  }
  // Builds header, colour table and zeroed pixel rows. Height must be positive because it is cast
  // to an unsigned size. For 4 x 2 at 4 bits: 40 + 64 + 2 * 4 = 112 bytes.
  static std::vector<unsigned char> Dib(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    // Four bytes for each of the 2^bits colours, so 4 bits give 4 << 4 = 64; deeper images have no
    // table.
    const std::size_t table = bits <= 8 ? (4u << bits) : 0;
    const std::size_t row = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    std::vector<unsigned char> b(40 + table + row * static_cast<std::size_t>(height));
    std::memcpy(b.data(), &h, sizeof h);
    return b;
  }
};

// The handler appends each code and a comma, so one error 23 leaves "23,". When GetImage answers
// 0, shape and pixel keep their starting values.
constexpr const char* kReadImage = R"(
codes = '';
Function Handler(code) { codes = codes + code + ','; }
Program.OnError = Handler;
c = New Clipboard();
has = c.HasImage();
i = c.GetImage();
shape = 'none';
pixel = -1;
If (i != 0) { shape = '' + i.GetPixelWidth() + 'x' + i.GetPixelHeight() + 'x' + i.GetDepth(); pixel = i.GetPixel(2, 1); }
)";

TEST_F(ClipboardObjects, A24BitBitmapBecomesA24BitSurface) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 6;
  info.bmiHeader.biHeight = -4;  // top-down: row 1 is the second in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  auto* pixel = static_cast<unsigned char*>(bits) + 1 * 20 + 2 * 3;  // rows of 18 bytes padded to 20
  pixel[0] = 0x30, pixel[1] = 0x20, pixel[2] = 0x10;                 // blue, green, red
  ScriptRunner run(&RegisterPlayerClasses);
  Put(CF_BITMAP, bitmap);
  ASSERT_EQ(run.Run(kReadImage), 0);
  EXPECT_EQ(run.Text("codes"), "");
  EXPECT_EQ(run.Int("has"), 1);
  EXPECT_EQ(run.Text("shape"), "6x4x24");
  // Red ends up in the high byte, the reverse of the blue, green, red order in memory.
  EXPECT_EQ(run.Int("pixel"), 0x102030);
}

TEST_F(ClipboardObjects, A4BitDibRaises23) {
  ScriptRunner run(&RegisterPlayerClasses);
  PutBytes(CF_DIB, Dib(4, 2, 4));
  ASSERT_EQ(run.Run(kReadImage), 0);
  EXPECT_EQ(run.Text("codes"), "23,");
  EXPECT_EQ(run.Text("shape"), "none");
}

TEST_F(ClipboardObjects, BlocksThatClaimMoreThanTheyHoldAnswer0) {
  std::vector<unsigned char> tall = Dib(4, 2, 24);
  // Byte 8 is the low byte of biHeight. A row takes 12 bytes, so three need 36 where 24 are
  // present.
  tall[8] = 3;  // three rows, room for two
  std::vector<unsigned char> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  wave.resize(wave.size() + 16, 1);
  const unsigned char data[] = {'d', 'a', 't', 'a', 200, 0, 0, 0, 0, 0};  // 200 bytes, 2 held
  wave.insert(wave.end(), data, data + sizeof data);
  // The RIFF size is made to match the 46 bytes built, 46 - 8 = 38, so only the data chunk's
  // length is wrong.
  wave[4] = static_cast<unsigned char>(wave.size() - 8);
  struct Case {
    const char* what;
    UINT format;
    std::vector<unsigned char> block;
    const char* script;
  } cases[] = {
      {"a DIB", CF_DIB, tall, "c = New Clipboard(); has = c.HasImage(); got = c.GetImage();"},
      {"a wave image", CF_WAVE, wave, "c = New Clipboard(); has = c.HasSound(); got = c.GetSound();"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptRunner run(&RegisterPlayerClasses);
    PutBytes(c.format, c.block);
    ASSERT_EQ(run.Run(c.script), 0);
    // The format alone makes HasImage or HasSound answer 1; the block is found unreadable only
    // when it is fetched.
    EXPECT_EQ(run.Int("has"), 1);
    EXPECT_EQ(run.Int("got"), 0);
  }
}

}  // namespace
