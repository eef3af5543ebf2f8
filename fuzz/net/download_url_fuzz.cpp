// Arbitrary texts as the URLs of System.DownloadFile: their preparation (a relative path becomes
// a "file://" URL, blanks are trimmed, escapes decoded), the local-path rule and the extension of
// the temporary file. A local path always starts at a drive letter or "\\"; an extension is ".tmp"
// or at most five characters from the last dot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/downloader.h"
#include "net/system_downloads.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string c_text = text.substr(0, text.find('\0'));
  std::string unescaped;
  const std::string fetch = CSystemDownloads::PrepareUrl(c_text.c_str(), "C:\\work", unescaped);
  Check(unescaped.size() <= fetch.size());
  Check(unescaped.find('\0') == std::string::npos);
  for (const std::string& url : {fetch, unescaped, c_text}) {
    std::string path;
    bool exists = false;
    const std::int32_t local = CDownloader::ResolveLocalPath(url.c_str(), path, exists);
    Check(local == 0 || local == 1);
    if (!path.empty()) Check((path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0);
    const std::string extension = CDownloader::TempExtension(url.c_str());
    Check(extension == ".tmp" || (extension.size() <= 5 && extension[0] == '.'));
  }
  return 0;
}
