// Any bytes either load as a registry store or are refused; a store that loads serialises and
// loads again to the same content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::registry::Tree tree;
  platform::registry::StoreHeader header;
  if (!platform::registry::Parse(bytes, tree, header)) return 0;
  const std::string again = platform::registry::Serialize(tree, header);
  platform::registry::Tree reloaded;
  platform::registry::StoreHeader reloaded_header;
  if (!platform::registry::Parse(again, reloaded, reloaded_header)) std::abort();
  if (!(reloaded == tree) || reloaded_header.generation != header.generation || reloaded_header.tag != header.tag) {
    std::abort();
  }
  if (platform::registry::Serialize(reloaded, reloaded_header) != again) std::abort();
  return 0;
}
