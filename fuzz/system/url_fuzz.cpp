// Any text through the URL check, the opener's form of it and the cut of a registered command:
// the scheme is one of 0 to 7, a mailto: URL is scheme 7, the opener's text ends with the
// script's text, and the cut command is the start of the command.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/browse_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::int32_t scheme = -1;
  const bool valid = ClassifyUrl(text, scheme);
  if (scheme < 0 || scheme > 7) std::abort();
  if (valid && text.rfind("mailto:", 0) == 0 && scheme != 7) std::abort();
  const std::string opener = UrlForOpener(text);
  if (opener.size() < text.size() || opener.compare(opener.size() - text.size(), text.size(), text) != 0) std::abort();
  const std::string cut = CutAtPlaceholder(text);
  if (text.compare(0, cut.size(), cut) != 0) std::abort();
  return 0;
}
