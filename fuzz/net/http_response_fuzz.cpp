// Arbitrary bytes as the whole response of an HTTP server: a loopback listener inside the fuzz
// process serves the input and closes, and the WinInet subset opens the URL and reads the body as
// the download manager does. Whatever comes, the calls end (the reads are bounded by the input),
// answer within their contracts and never report more bytes than were sent. The listener is also
// the proxy of every request, so that a redirect to any address comes back to it and nothing
// leaves the machine; a transfer still running after two seconds is stopped.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/net/winsock.h"
#include "platform/net/wininet.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Readable(win::SOCKET s, int ms) {
  win::fd_set set;
  win::FdZero(&set);
  win::FdSet(s, &set);
  const win::timeval t{0, ms * 1000};
  return win::select(0, &set, nullptr, nullptr, &t) > 0;
}

struct Listener {
  Listener() {
    setenv("MARQUEE_NET_BIND_ADDRESS", "127.0.0.1", 1);
    win::WSADATA data{};
    win::WSAStartup(0x0101, &data);
    socket = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in any{};
    any.sin_family = win::AF_INET;
    win::bind(socket, reinterpret_cast<win::sockaddr*>(&any), sizeof any);
    win::listen(socket, 4);
    win::sockaddr_in bound{};
    int length = sizeof bound;
    win::getsockname(socket, reinterpret_cast<win::sockaddr*>(&bound), &length);
    url = "http://127.0.0.1:" + std::to_string(win::ntohs(bound.sin_port)) + "/f";
    const std::string proxy = "http://127.0.0.1:" + std::to_string(win::ntohs(bound.sin_port));
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("HTTPS_PROXY", proxy.c_str(), 1);
    setenv("ALL_PROXY", proxy.c_str(), 1);
    unsetenv("NO_PROXY");
    unsetenv("no_proxy");
    session = win::InternetOpen("Korvane", win::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  }
  win::SOCKET socket;
  std::string url;
  win::HINTERNET session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Listener listener;
  const std::string response(reinterpret_cast<const char*>(data), size);
  std::atomic<std::int32_t> stop{0};
  platform::SetInternetAbortFlags(listener.session, &stop, nullptr);
  std::atomic<bool> done{false};
  std::thread server([&] {
    while (!done) {
      if (!Readable(listener.socket, 10)) continue;
      win::SOCKET s = win::accept(listener.socket, nullptr, nullptr);
      if (s == win::INVALID_SOCKET) continue;
      // Take the request head, then answer with the input and close.
      char buffer[4096];
      std::string head;
      while (!done && head.find("\r\n\r\n") == std::string::npos) {
        if (!Readable(s, 10)) continue;
        const int n = win::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      std::size_t sent = 0;
      while (sent < response.size()) {
        const int n = win::send(s, response.data() + sent, static_cast<int>(response.size() - sent), 0);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      win::closesocket(s);
    }
  });
  std::thread timer([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = 1;
  });
  win::HINTERNET file = win::InternetOpenUrl(listener.session, listener.url.c_str(), nullptr, 0, 0, 0);
  if (file != nullptr) {
    win::DWORD code = 0, length = 4;
    win::HttpQueryInfo(file, win::HTTP_QUERY_STATUS_CODE | win::HTTP_QUERY_FLAG_NUMBER, &code, &length, nullptr);
    win::InternetSetFilePointer(file, 0, nullptr, win::FILE_END, 0);
    win::InternetSetFilePointer(file, 0, nullptr, win::FILE_BEGIN, 0);
    std::size_t total = 0;
    char chunk[8192];
    for (;;) {
      win::DWORD available = 0;
      if (!win::InternetQueryDataAvailable(file, &available, 0, 0) || available == 0) break;
      Check(available <= 65536);
      win::DWORD got = 0;
      if (!win::InternetReadFile(file, chunk, available < sizeof chunk ? available : sizeof chunk, &got)) break;
      total += got;
      Check(total <= size);  // a body never holds more than the response
    }
    win::InternetCloseHandle(file);
  }
  done = true;
  server.join();
  timer.join();
  return 0;
}
