// tls_fetch URL DESTINATION: one foreground download (the download manager's synchronous
// downloader); prints "downloaded" or "failed". The TLS check drives it.
#include <cstdio>
#include <optional>
#include <string>

#include "net/downloader.h"
#include "platform/system/path_map.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tls_fetch URL HOST-DESTINATION\n", stderr);
    return 2;
  }
  const std::optional<std::string> destination = win::paths::HostToWindows(argv[2]);
  if (!destination) {
    std::fputs("the destination has no Windows name\n", stderr);
    return 2;
  }
  CSyncDownloader downloader("Korvane");
  const int result = downloader.DownloadAndWait(argv[1], destination->c_str(), nullptr, 100, nullptr);
  std::puts(result == 0 ? "downloaded" : "failed");
  return 0;
}
