// The application container reader on arbitrary bytes: the chunk walk, modules, bank tables,
// and every element loaded and streamed, in saver and in setup mode. Nothing may crash, hang,
// leak, allocate without bound or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/file_handles.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"

namespace {

void TouchEverything(CFileAppContainer& container) {
  for (std::int32_t m = 0; m < container.GetModuleCount(); ++m) {
    CAppModule* module = container.GetModule(m);
    for (std::int32_t b = 0; b < module->GetBankCount(); ++b) {
      CBank* bank = module->GetBank(b);
      for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
        bank->LoadElement(i, 0);
        bank->UnloadElement(i);
        if (CElement* element = bank->GetElement(i)) {
          std::unique_ptr<CInputStream> stream(element->OpenData(i & 1));
          if (stream != nullptr) {
            char buffer[256];
            const std::uint32_t n = stream->Size() < sizeof buffer ? stream->Size() : sizeof buffer;
            stream->ReadExact(buffer, n);
          }
          bank->UnloadElement(i);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static win::paths::ScratchFolder folder;
  static const std::string path = folder.PathOf("fuzz.mqc");
  FileHandle file = CreateFileHandle(path.c_str());
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  WriteFileBlock(file, data, static_cast<std::uint32_t>(size));
  CloseFileHandle(file);
  for (std::int32_t setup = 0; setup <= 1; ++setup) {
    InterpreterThreadRecord record;
    record.setupMode = setup;
    CFileAppContainer container(nullptr);
    container.Load(nullptr, path.c_str(), &record);
    TouchEverything(container);
  }
  return 0;
}
