// Arbitrary bytes as marquee-pack manifests: the lexer, the parser and the container writer. Every
// input must either give a container or fail with a PackError; no other exception, crash, leak or
// unbounded allocation. Files named with '@' are read from a scratch folder holding a few small
// ones; an input that names anything else is left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/file_handles.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "tools/pack/container_writer.h"
#include "tools/pack/manifest.h"
#include "tools/pack/manifest_lexer.h"
#include "tools/pack/pack_error.h"

namespace {

void Put(const win::paths::ScratchFolder& folder, const char* name, const std::string& bytes) {
  FileHandle file = CreateFileHandle(folder.PathOf(name).c_str());
  if (file == win::INVALID_HANDLE_VALUE) std::abort();
  WriteFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  CloseFileHandle(file);
}

std::string U16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// The host folder that '@' names are read from: a.bin, s.src, a 768-byte palette p.pal and a
// 2 x 2 24-bit BMP i.bmp.
const std::string& BaseFolder() {
  static win::paths::ScratchFolder folder;
  static const std::string base = [] {
    Put(folder, "a.bin", std::string("\x00\x01\x02\x03\xFF", 5));
    Put(folder, "s.src", "x = 1;\nProgram.End();\n");
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += std::string{static_cast<char>(i), static_cast<char>(255 - i), '\x40'};
    Put(folder, "p.pal", palette);
    const std::string rows = std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00\x00\x00\xFF\x00\xFF\x00\x00\x00", 16);
    const std::string info = U32(40) + U32(2) + U32(2) + U16(1) + U16(24) + U32(0) + U32(16) + U32(2835) +
                             U32(2835) + U32(0) + U32(0);
    Put(folder, "i.bmp", "BM" + U32(14 + 40 + 16) + U32(0) + U32(54) + info + rows);
    win::paths::HostPath host;
    if (win::paths::ResolveToHost(folder.Path(), host) != 0) std::abort();
    return host.path;
  }();
  return base;
}

bool NamesOnlyBaseFiles(const std::string& text) {
  for (const ManifestStatement& statement : LexManifest(text)) {
    for (const ManifestToken& token : statement.tokens) {
      if (token.value.kind != ManifestValue::Kind::kFile) continue;
      const std::string& name = token.value.text;
      // A separator or a leading dot could reach outside the folder; a NUL byte cuts the name
      // where the file system sees it, so that it may name the folder itself.
      if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos || name[0] == '.') return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& base = BaseFolder();
  try {
    if (!NamesOnlyBaseFiles(text)) return 0;
  } catch (const PackError&) {
    return 0;
  }
  try {
    const Manifest manifest = ParseManifest(text, base);
    const PackedContainer packed = WriteContainer(manifest);
    if (packed.container.empty()) std::abort();
  } catch (const PackError& error) {
    if (error.Line() < 0 || error.what()[0] == '\0') std::abort();
  }
  return 0;
}
