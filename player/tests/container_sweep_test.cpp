// Damaged containers: every prefix of a rich container, and single-bit flips across it. Each is
// loaded and every element of every bank is loaded and streamed; nothing may crash, hang, read
// out of bounds or leak (the sanitizer builds run this too).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/services/interpreter_thread_record.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"
#include "player/tests/container_bytes.h"

namespace {

using namespace container_bytes;

// Builds the intact file that the sweep damages. It mixes the cases a loader has to tell apart:
// elements with and without the trailing false argument, gaps, an empty text, images with and
// without a mask, and an image stored as a file. The images are 5 x 3, so the mask has 15 bytes,
// one per pixel, while pixel rows are sized by RowBytes.
Bytes RichContainer() {
  const Bytes pixels(RowBytes(5, 24) * 3, '\x40');
  const Bytes mask(15, '\x7F');
  const Bytes pixels8(RowBytes(5, 8) * 3, '\x03');
  const Bytes module =
      Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) + Chunk(0x1500, Packed("init = 1;")) +
      Chunk(0x1600, U16(1) + U16(2) + U32(3) + Packed("mapping")) +
      BankChunk(BankRecord(0, "Scripts", {Data("a.src", "a = 1;"), Gap(), Data("b.src", "b = 2;", false)})) +
      BankChunk(ImageBankRecord("Pictures",
                                {Element{"rgb", "", RawImage(5, 3, 24, pixels, &mask), false, ""},
                                 Element{"idx", "", RawImage(5, 3, 8, pixels8, nullptr, 0, false), false, ""},
                                 Element{"file", "", U16(0) + U16(0) + U32(0xFFFFFFFF) + U16(0xFFFF) + U16(1) + U16(1) +
                                                         U16(24) + U32(0) + "BM....",
                                         false, ""}},
                                {Bytes(1024, '\x11')})) +
      BankChunk(BankRecord(2, "Anims", {Element{"clip", "f", Packed("frames"), false, U16(1) + U16(2)}})) +
      BankChunk(BankRecord(3, "Sounds", {Data("s", Bytes(200, 's'), false)})) +
      BankChunk(BankRecord(5, "Texts", {Data("Title", "Hello"), Data("Empty", "")})) +
      BankChunk(BankRecord(7, "Data", {Data("d", Bytes(700, 'd')), Gap(), Data("e", "plain", false)}));
  // This module carries an older version number than the first one, so damage is also tried on a
  // container that mixes versions.
  const Bytes second = Chunk(0x1000, ModuleHeader("Second", kV0 + 3, "old")) +
                       BankChunk(BankRecord(7, "More", {Data("x", "y")}));
  return VersionChunk(kV0 + 6) + Header(kV0 + 6, 1, {"Program", "Bank"}) + Chunk(0x1700, "zzzz") +
         ModuleChunk(module) + ModuleChunk(Chunk(0x1000, ModuleHeader("Setup", kV0 + 6)), true) +
         VersionChunk(kV0 + 3) + ModuleChunk(second) + End();
}

// Loads the file and touches everything in it; answers the load result.
std::int32_t Exercise(const std::string& path, std::int32_t setupMode) {
  // The record is declared before the container and so outlives it; the container was given its
  // address in Load.
  InterpreterThreadRecord record;
  record.setupMode = setupMode;
  CFileAppContainer container(nullptr);
  const std::int32_t result = container.Load(nullptr, path.c_str(), &record);
  // The walk runs even when Load has failed, so whatever a damaged file left behind in the
  // container is touched as well.
  for (std::int32_t m = 0; m < container.GetModuleCount(); ++m) {
    CAppModule* module = container.GetModule(m);
    for (std::int32_t b = 0; b < module->GetBankCount(); ++b) {
      CBank* bank = module->GetBank(b);
      for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
        if (bank->LoadElement(i, 0)) {
          const CElement* element = bank->GetElement(i);
          if (element != nullptr && element->GetData() != nullptr && element->GetDataLength() > 0) {
            // Reading the last byte proves that the reported length is backed by memory. The
            // volatile keeps the compiler from dropping a read whose value is not used.
            volatile char last = element->GetData()[element->GetDataLength() - 1];
            (void)last;
          }
        }
        // Unloading is done whether or not the load succeeded, so it has to cope with an element
        // that holds no data.
        bank->UnloadElement(i);
        if (CElement* element = bank->GetElement(i)) {
          // The argument alternates between 0 and 1 with the index, so neighbouring elements are
          // opened in both ways.
          std::unique_ptr<CInputStream> stream(element->OpenData(i % 2));
          if (stream != nullptr) {
            char buffer[64];
            std::uint32_t n = stream->Size() < sizeof buffer ? stream->Size() : sizeof buffer;
            stream->ReadExact(buffer, n);
          }
          // The stream is still open here, because it is destroyed only at the end of this block.
          // Unloading must therefore not pull away anything its destructor needs.
          bank->UnloadElement(i);
        }
      }
    }
  }
  return result;
}

TEST(ContainerSweep, EveryPrefixAndSingleBitFlips) {
  win::paths::ScratchFolder folder;
  const std::string path = folder.PathOf("sweep.mqc");
  const Bytes rich = RichContainer();
  ASSERT_TRUE(WriteFile(path, rich));
  // The whole file must load in both setup modes first; otherwise the failures expected below
  // would prove nothing about the damage.
  ASSERT_EQ(Exercise(path, 1), 0);
  ASSERT_EQ(Exercise(path, 0), 0);

  std::int32_t loaded = 0;
  // Runs from the empty file up to the file that lacks just its last byte. Each prefix is tried in
  // one setup mode, chosen by whether its length is even.
  for (std::size_t n = 0; n < rich.size(); ++n) {
    ASSERT_TRUE(WriteFile(path, rich.substr(0, n)));
    // Without the end chunk no prefix loads.
    const std::int32_t result = Exercise(path, static_cast<std::int32_t>(n % 2));
    EXPECT_NE(result, 0) << "prefix " << n;
    if (result == 0) ++loaded;
  }
  EXPECT_EQ(loaded, 0);

  // Every third byte is hit, and because 3 and 8 share no factor the flipped bit runs through all
  // eight places: 0, 3, 6, 1, 4, 7, 2, 5.
  for (std::size_t at = 0; at < rich.size(); at += 3) {
    Bytes flipped = rich;
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    ASSERT_TRUE(WriteFile(path, flipped));
    // The result is not checked, since damaged content need not make the load fail; the test only
    // asks that the walk gets through.
    Exercise(path, static_cast<std::int32_t>(at % 2));
  }
}

}  // namespace
