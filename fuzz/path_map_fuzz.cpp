// Arbitrary bytes as the Windows names that scripts pass to the file functions, through the path
// map with drive C: over a scratch folder holding a few files. A full name is its own full name;
// a resolved host path never leaves the root of its drive and holds no "." or ".." component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/foundation/file_handles.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The scratch folder's host path, with files whose names differ only in letter case.
const std::string& Root() {
  static win::paths::ScratchFolder folder;
  static const std::string root = [] {
    for (const char* name : {"Alpha.txt", "alpha.TXT", "Beta", "gamma.bin"}) {
      FileHandle file = CreateFileHandle(folder.PathOf(name).c_str());
      if (file != win::INVALID_HANDLE_VALUE) CloseFileHandle(file);
    }
    win::paths::HostPath host;
    if (win::paths::ResolveToHost(folder.Path(), host) != 0) std::abort();
    return host.path;
  }();
  return root;
}

void CheckInsideRoot(const std::string& path, const std::string& root) {
  Check(path.compare(0, root.size(), root) == 0);
  std::string_view rest = std::string_view(path).substr(root.size());
  Check(rest.empty() || rest.front() == '/');
  while (!rest.empty()) {
    rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    Check(!part.empty() && part != "." && part != "..");
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = Root();
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  // Every other letter stays unmapped; the default map comes back after each input, so that the
  // scratch folder can go at the end.
  win::paths::SetDriveRoot('C', root);

  std::string full;
  if (win::paths::MakeFullPath(name, full) == 0) {
    Check(!full.empty() && full.find('/') == std::string::npos);
    std::string again;
    Check(win::paths::MakeFullPath(full, again) == 0 && again == full);
  }
  win::paths::HostPath host;
  if (win::paths::ResolveToHost(name, host) == 0) {
    CheckInsideRoot(host.path, root);
    Check(host.parent_exists || !host.exists);
    // The host path reads back as a Windows name on drive C:.
    Check(win::paths::HostToWindows(host.path).has_value());
  }
  win::paths::ResetDriveMap();
  return 0;
}
