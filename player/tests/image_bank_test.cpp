// Image banks: raw pixels of every depth with and without masks, palettes from the bank's
// table, and elements stored as image files (decoded by the interpreter's image filters).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/surface.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"
#include "player/container/image_bank.h"
#include "player/tests/container_bytes.h"

namespace {

using namespace container_bytes;

// Six pixels: red, green, blue / white, black, grey, as COLORREF 0x00BBGGRR.
const win::COLORREF kColours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080};

// Encodes one colour as it is stored at the given depth, low byte first. Red becomes 0x7C00 at 15
// bits and 0xF800 at 16, where green has six bits instead of five. At 8 bits the colour is ignored
// and the byte is index + 10, which matches the entries that Palette fills.
Bytes Pixel(int bpp, win::COLORREF c, int index) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (bpp) {
    case 8:
      return Bytes(1, static_cast<char>(index + 10));
    case 15:
      return U16(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case 16:
      return U16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    case 24:
      return Bytes{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    default:
      return Bytes{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), '\0'};
  }
}

// 3 x 2 pixels of kColours, rows padded to 32 bits.
Bytes Pixels(int bpp) {
  Bytes out;
  for (int y = 0; y < 2; ++y) {
    Bytes row;
    // Rows are stored top first: pixel k of kColours lies at column k % 3 and row k / 3, and the
    // tests read it back from there.
    for (int x = 0; x < 3; ++x) row += Pixel(bpp, kColours[y * 3 + x], y * 3 + x);
    // At 24 bits a row has 9 bytes of pixels and is filled up to 12; at 32 bits its 12 bytes need
    // no filling.
    row.resize(RowBytes(3, bpp), '\0');
    out += row;
  }
  return out;
}

// A palette whose entries 10 to 15 are kColours (red, green, blue, flags), clear of the static
// colours that an identity palette keeps at 0-9 and 246-255.
Bytes Palette() {
  Bytes p(1024, '\0');
  // An entry takes four bytes with red first, the reverse of the pixel order in Pixel. Green is
  // entry 11, so bytes 44 to 47 are 00 FF 00 00.
  for (int i = 0; i < 6; ++i) {
    p[(i + 10) * 4] = static_cast<char>(kColours[i] & 0xFF);
    p[(i + 10) * 4 + 1] = static_cast<char>((kColours[i] >> 8) & 0xFF);
    p[(i + 10) * 4 + 2] = static_cast<char>((kColours[i] >> 16) & 0xFF);
  }
  return p;
}

// A 2 x 2 bottom-up 24-bit BMP: bottom row blue, white; top row red, green.
Bytes Bmp() {
  // The lengths are passed explicitly because the literals contain zero bytes, at which a plain
  // conversion would stop. Each row has 6 bytes of pixels and 2 of padding.
  Bytes rows = Bytes("\xFF\x00\x00\xFF\xFF\xFF", 6) + Bytes(2, '\0') + Bytes("\x00\x00\xFF\x00\xFF\x00", 6) +
               Bytes(2, '\0');
  // These fields add up to the 40 bytes that the first one announces. The positive height is what
  // marks the rows as bottom-up.
  Bytes info = U32(40) + U32(2) + U32(2) + U16(1) + U16(24) + U32(0) + U32(static_cast<std::uint32_t>(rows.size())) +
               U32(2835) + U32(2835) + U32(0) + U32(0);
  // The file header has 14 bytes, so the pixels start at 14 + 40 = 54 and the file size is 14 + 40
  // + 16 = 70.
  return "BM" + U32(static_cast<std::uint32_t>(14 + info.size() + rows.size())) + U32(0) + U32(54) + info + rows;
}

// Compares each channel with a tolerance of 8, because the 15 and 16-bit depths drop low bits. A
// full channel of 255 keeps 31 in five bits, which may come back as 31 * 8 = 248, a difference of
// 7.
bool Near(win::COLORREF a, win::COLORREF b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

// Runs each test on a container file opened by a real interpreter. Open creates the interpreter
// and TearDown destroys it, so the container and all banks and elements taken from it are valid
// only within the test body. Call Open once per test: a second call would overwrite run_, and the
// first interpreter would never be destroyed.
class ImageBank : public testing::Test {
 protected:
  void SetUp() override { InstallContainerReader(); }
  void TearDown() override {
    // run_ is still null when a test ends before Open has created the interpreter.
    if (run_ != nullptr) run_->Destroy();
  }
  // Loads a container through an interpreter (whose image filters decode image files).
  CAppContainer* Open(const Bytes& moduleChunks, const Settings& settings = Settings()) {
    const std::string path = folder_.PathOf("images.mqc");
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer. Callers check the result themselves.
    EXPECT_TRUE(
        WriteFile(path, Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6, "", settings)) + moduleChunks)));
    run_ = new CInterpretor(0, &record_);
    EXPECT_EQ(run_->Initialize(nullptr, nullptr, path.c_str(), 1), 1);
    return run_->GetContainer();
  }
  // The cast does not check the type, so it relies on the tests storing an image bank. A null from
  // FindBank stays null and can be tested by the caller.
  CImageBank* Bank(CAppContainer* container) { return static_cast<CImageBank*>(container->FindBank(1)); }

  // The folder and the record are members, so they are destroyed after TearDown and outlast the
  // interpreter that uses them.
  win::paths::ScratchFolder folder_;
  InterpreterThreadRecord record_;
  CInterpretor* run_ = nullptr;
};

// Loads ten images, five depths each without and with a mask, into surfaces of 32 and then 16
// bits. The same six colours must come out every time.
TEST_F(ImageBank, RawPixelsOfEveryDepthWithAndWithoutMasks) {
  // One byte per pixel with differing values, so a lost, shifted or reordered byte shows up. The
  // length is given because the first byte is zero.
  const Bytes mask = Bytes("\x00\x10\x20\x30\x40\xFF", 6);
  std::vector<Element> elements;
  const int depths[] = {8, 15, 16, 24, 32};
  for (int bpp : depths) {
    for (bool withMask : {false, true}) {
      // Only the 8-bit images name a palette, entry 0 of the table; the others pass -1. The last
      // argument follows withMask, so both of its settings are tried at every depth.
      elements.push_back(Element{"img" + std::to_string(bpp) + (withMask ? "m" : ""), "",
                                 RawImage(3, 2, bpp, Pixels(bpp), withMask ? &mask : nullptr, bpp == 8 ? 0 : -1,
                                          withMask),
                                 false, ""});
    }
  }
  CAppContainer* container = Open(BankChunk(ImageBankRecord("Pictures", elements, {Palette()})));
  ASSERT_NE(container, nullptr);
  CImageBank* bank = Bank(container);
  ASSERT_NE(bank, nullptr);
  for (int target : {32, 16}) {
    // All elements were unloaded at the end of the previous round, so each one is loaded afresh
    // for the new depth.
    bank->SetDepth(target);
    for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
      auto* element = static_cast<CImageElement*>(bank->GetElement(i));
      SCOPED_TRACE(std::string(element->GetName()) + " into " + std::to_string(target));
      ASSERT_EQ(bank->LoadElement(i, 0), 1) << GetBankResult();
      cSurface* surface = element->Surface()->GetSurface();
      EXPECT_EQ(surface->Bpp(), target);
      EXPECT_EQ(surface->Width(), 3);
      EXPECT_EQ(surface->Height(), 2);
      // The test does not pass the hot spot; 3 and 4 are the values that RawImage writes.
      EXPECT_EQ(element->HotSpotX(), 3);
      EXPECT_EQ(element->HotSpotY(), 4);
      for (int k = 0; k < 6; ++k) {
        win::COLORREF colour = 0;
        ASSERT_TRUE(element->Surface()->GetPixel(k % 3, k / 3, &colour));
        EXPECT_TRUE(Near(colour, kColours[k])) << "pixel " << k << " is " << std::hex << colour;
      }
      // The elements were added in pairs with the unmasked one first, so the odd indices have the
      // mask.
      if (i % 2 == 1) {
        ASSERT_NE(element->Mask(), nullptr);
        // The mask has to arrive byte for byte, whatever the target depth. It is compared before
        // the unload below.
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(element->Mask()), 6), mask);
      } else {
        EXPECT_EQ(element->Mask(), nullptr);
      }
      bank->UnloadElement(i);
      // The element object stays usable after its data has been unloaded.
      EXPECT_EQ(element->IsLoaded(), 0);
    }
  }
}

// Puts one good image file and six damaged elements into a single bank. Each damaged element
// differs from a good one in one respect, so its result code can be traced to that cause.
TEST_F(ImageBank, ImageFileElementsAndFailures) {
  Bytes file = U16(0) + U16(0) + U32(0xFFFFFFFF) + U16(0xFFFF) + U16(1) + U16(1) + U16(24) + U32(0) + Bmp();
  Bytes broken = U16(0) + U16(0) + U32(0xFFFFFFFF) + U16(0xFFFF) + U16(1) + U16(1) + U16(24) + U32(0) + "not an image";
  const Bytes pixels = Pixels(24);
  // 12 is not among the depths that load above; the expected result is RESULT_BAD_BITMAP.
  Bytes badDepth = RawImage(3, 2, 12, pixels);
  Bytes badZlib = RawImage(3, 2, 24, pixels);
  badZlib[24] = '\0';  // the zlib header after the fields and the stored size
  // At 24 bits this size needs 196608 bytes a row and about 12.9 thousand million in all, more
  // than 32 bits can count. The load has to end in an error.
  Bytes tooLarge = RawImage(3, 2, 24, pixels);
  tooLarge[12] = '\xFF';  // width 65535 ...
  tooLarge[13] = '\xFF';
  tooLarge[14] = '\xFF';  // ... by 65535
  tooLarge[15] = '\xFF';
  // Cut short at the end of the file (only the end chunks follow it).
  Bytes shortPixels = RawImage(3, 2, 24, pixels.substr(0, 2), nullptr, -1, false);
  // The bank below is built without a palette table, so index 7 points at nothing.
  Bytes badPalette = RawImage(3, 2, 8, Pixels(8), nullptr, 7);
  // The order sets the indices used below. The short image must stay last: with another element
  // behind it, reading on would find that element's bytes and not the end of the data.
  CAppContainer* container = Open(BankChunk(ImageBankRecord(
      "Pictures", {Element{"file", "", file, false, ""}, Element{"broken", "", broken, false, ""},
                   Element{"depth", "", badDepth, false, ""}, Element{"zlib", "", badZlib, false, ""},
                   Element{"large", "", tooLarge, false, ""}, Element{"palette", "", badPalette, false, ""},
                   Element{"short", "", shortPixels, false, ""}})));
  ASSERT_NE(container, nullptr);
  CImageBank* bank = Bank(container);
  ASSERT_NE(bank, nullptr);
  bank->SetDepth(32);
  ASSERT_EQ(bank->LoadElement(0, 0), 1) << GetBankResult();
  auto* image = static_cast<CImageElement*>(bank->GetElement(0));
  EXPECT_EQ(image->Surface()->GetSurface()->Width(), 2);
  EXPECT_EQ(image->Surface()->GetSurface()->Bpp(), 32);
  win::COLORREF colour = 0;
  // The top left pixel is red although the file stores the bottom row first, so this pair of
  // checks also proves that the rows were turned over.
  ASSERT_TRUE(image->Surface()->GetPixel(0, 0, &colour));
  EXPECT_TRUE(Near(colour, 0x0000FF)) << std::hex << colour;
  ASSERT_TRUE(image->Surface()->GetPixel(1, 1, &colour));
  EXPECT_TRUE(Near(colour, 0xFFFFFF)) << std::hex << colour;

  struct Case {
    std::int32_t index;
    std::int32_t result;
  };
  // Index 5, the missing palette, is left out because that image does load.
  const Case failures[] = {{1, static_cast<std::int32_t>(RESULT_DATA_ERROR)},
                           {2, static_cast<std::int32_t>(RESULT_BAD_BITMAP)},
                           {3, static_cast<std::int32_t>(RESULT_DATA_ERROR)},
                           {4, static_cast<std::int32_t>(RESULT_DATA_ERROR)},
                           {6, static_cast<std::int32_t>(RESULT_END_OF_DATA)}};
  for (const Case& c : failures) {
    SCOPED_TRACE(bank->GetElement(c.index)->GetName());
    EXPECT_EQ(bank->LoadElement(c.index, 0), 0);
    // The result is read straight after the failed load, before another bank call can replace it.
    EXPECT_EQ(GetBankResult(), c.result);
    EXPECT_EQ(bank->GetElement(c.index)->IsLoaded(), 0);
  }
  // A palette index outside the table: the image loads without that palette.
  EXPECT_EQ(bank->LoadElement(5, 0), 1);
  // Asked for directly, the same missing palette is a failure with its own result code.
  EXPECT_EQ(bank->LoadPalette(7), 0);
  EXPECT_EQ(GetBankResult(), CONTAINER_BAD_EXTRA);
}

TEST_F(ImageBank, EightBitBanksTakeTheTablePaletteOrTheModulePalette) {
  // The 8-bit image names table entry 0, and the 24-bit one names no palette.
  CAppContainer* container =
      Open(BankChunk(ImageBankRecord("Pictures", {Element{"p", "", RawImage(3, 2, 8, Pixels(8), nullptr, 0), false, ""},
                                                  Element{"t", "", RawImage(3, 2, 24, Pixels(24)), false, ""}},
                                     {Palette()})));
  ASSERT_NE(container, nullptr);
  CImageBank* bank = Bank(container);
  bank->SetDepth(8);
  ASSERT_EQ(bank->LoadElement(0, 0), 1);
  auto* image = static_cast<CImageElement*>(bank->GetElement(0));
  ASSERT_EQ(image->Surface()->GetSurface()->Bpp(), 8);
  // Without the module's palette flag the image keeps its own colours (in the identity version).
  for (int k = 0; k < 6; ++k) {
    // The stored bytes are 10 to 15, so the colours come out right only if those palette entries
    // survived the load.
    win::COLORREF colour = 0;
    ASSERT_TRUE(image->Surface()->GetPixel(k % 3, k / 3, &colour));
    EXPECT_TRUE(Near(colour, kColours[k])) << k << ": " << std::hex << colour;
  }
  // A 24-bit image must also be brought down to the bank's 8 bits. Just the depth is checked here,
  // not the colours.
  ASSERT_EQ(bank->LoadElement(1, 0), 1);
  EXPECT_EQ(static_cast<CImageElement*>(bank->GetElement(1))->Surface()->GetSurface()->Bpp(), 8);
}

// With the flag set, the images must share one palette object, the module's, instead of each
// keeping its own.
TEST_F(ImageBank, WithThePaletteFlagImagesTakeTheModulePalette) {
  Settings settings;
  settings.flags = 1;
  settings.palette = Palette();
  CAppContainer* container =
      Open(BankChunk(ImageBankRecord("Pictures", {Element{"p", "", RawImage(3, 2, 8, Pixels(8), nullptr, 0), false, ""},
                                                  Element{"t", "", RawImage(3, 2, 24, Pixels(24)), false, ""}},
                                     {Palette()})),
           settings);
  ASSERT_NE(container, nullptr);
  CImageBank* bank = Bank(container);
  ASSERT_NE(bank->GetPalette(), nullptr);
  EXPECT_EQ(bank->GetPaletteFlag(), 1);
  // The pointers are compared, so an equal copy of the palette would not pass.
  EXPECT_EQ(container->GetPalette(), bank->GetPalette());
  bank->SetDepth(8);
  // Index 0 is stored with 8 bits and index 1 with 24. The second has to be matched to palette
  // entries, which works within the tolerance because the palette holds all six colours exactly.
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(bank->LoadElement(i, 0), 1);
    cSurfaceHandle* surface = static_cast<CImageElement*>(bank->GetElement(i))->Surface();
    EXPECT_EQ(surface->GetPaletteObject(), bank->GetPalette());
    for (int k = 0; k < 6; ++k) {
      win::COLORREF colour = 0;
      ASSERT_TRUE(surface->GetPixel(k % 3, k / 3, &colour));
      EXPECT_TRUE(Near(colour, kColours[k])) << k << ": " << std::hex << colour;
    }
  }
}

}  // namespace
