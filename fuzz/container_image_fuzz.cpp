// Arbitrary bytes as an image file stored in a container's image bank: the bank finds the filter,
// decodes through a stream over its part of the container file and converts to the bank's depth.
// Nothing may crash, hang, leak, allocate without bound or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/foundation/memory_input_stream.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/surface.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"
#include "player/container/filter_registry.h"
#include "player/container/image_bank.h"
#include "player/imagefiles/image_codec.h"
#include "player/tests/container_bytes.h"

namespace {

using namespace container_bytes;

// Keeps every run short: images above this many pixels are opened but not decoded.
constexpr std::int64_t kMaxFuzzPixels = 1 << 20;

// One interpreter for every input: its image filters decode the elements of each new container.
CInterpretor& Interpreter() {
  static InterpreterThreadRecord record;
  static CInterpretor* interpreter = [] {
    InstallContainerReader();
    auto* run = new CInterpretor(0, &record);
    if (!run->Initialize(nullptr, nullptr, nullptr, 0)) std::abort();
    return run;
  }();
  return *interpreter;
}

bool TooLargeToDecode(const std::uint8_t* data, std::size_t size) {
  CImageCodec codec(ImageFiltersOf(&Interpreter()));
  CMemoryInputStream stream;
  stream.SetMemory(data, static_cast<std::uint32_t>(size));
  if (codec.Open(&stream) != 0) return false;
  const std::int64_t pixels = static_cast<std::int64_t>(codec.Width()) * codec.Height();
  codec.Close();
  return pixels > kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static win::paths::ScratchFolder folder;
  static const std::string path = folder.PathOf("images.mqc");
  if (TooLargeToDecode(data, size)) return 0;

  // hot spot, no palette, the file format, a 1 x 1 size and depth the file's header replaces.
  const Bytes image = U16(0) + U16(0) + U32(0xFFFFFFFF) + U16(IMAGE_FORMAT_FILE) + U16(1) + U16(1) + U16(24) + U32(0) +
                      Bytes(reinterpret_cast<const char*>(data), size);
  const Bytes file = Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) +
                                         BankChunk(ImageBankRecord("Pictures", {Element{"image", "", image, false, ""}})));
  if (!WriteFile(path, file)) return 0;

  InterpreterThreadRecord record;
  CFileAppContainer container(&Interpreter());
  if (container.Load(nullptr, path.c_str(), &record) != 0) return 0;
  auto* bank = static_cast<CImageBank*>(container.FindBank(1));
  if (bank == nullptr) return 0;
  // The last byte picks the bank's depth.
  static const int kDepths[] = {8, 15, 16, 24, 32};
  bank->SetDepth(kDepths[(size > 0 ? data[size - 1] : 0) % 5]);
  if (bank->LoadElement(0, 0)) {
    auto* element = static_cast<CImageElement*>(bank->GetElement(0));
    const cSurface* surface = element->Surface()->GetSurface();
    win::COLORREF colour = 0;
    element->Surface()->GetPixel(surface->Width() - 1, surface->Height() - 1, &colour);
    if (const std::uint8_t* mask = element->Mask()) {
      volatile std::uint8_t last = mask[static_cast<std::size_t>(surface->Width()) * surface->Height() - 1];
      (void)last;
    }
    bank->UnloadElement(0);
  }
  return 0;
}
