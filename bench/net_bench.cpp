// Downloads from a loopback HTTP server serving a 256 MiB body from memory:
//   BM_ForegroundDownload  CSyncDownloader::DownloadAndWait (the foreground DownloadFile), the
//                          copy to the destination included
//   BM_CurlTool            `curl -s -o FILE` of the same URL (goal: ours at least 0.5x its speed)
// host-baseline: it starts the curl program and serves with plain sockets of its own.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/ratio_reporter.h"
#include "net/downloader.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

// Times two clients that fetch the same URL from a server thread inside this process. The server
// is built once, before the benchmarks run, and answers one connection after another with the same
// body. Each iteration makes a fresh request and writes to a file in a shared scratch folder, one
// file name per client. main then compares the two times. environ is handed to the curl process.
extern char** environ;

namespace {

constexpr std::size_t kBodyBytes = std::size_t{256} << 20;

// The socket is already listening when the constructor returns, so a client may connect at once
// and wait in the backlog until the thread accepts it. The thread reads body_ through this, so the
// object must stay in place while requests are served.
class Server {
 public:
  Server() : body_(kBodyBytes, 'm') {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero, which lets the system choose a free one; getsockname below reads it
    // back for the URL.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 8);
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/big.bin";
    thread_ = std::thread([this] {
      for (;;) {
        const int s = ::accept(listener_, nullptr, nullptr);
        if (s < 0) return;
        char request[4096];
        std::string head;
        // A request can arrive in pieces, so it is collected up to the blank line that ends its
        // headers. The path is not looked at: any request gets the body.
        while (head.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(s, request, sizeof request, 0);
          if (n <= 0) break;
          head.append(request, static_cast<std::size_t>(n));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                  "\r\nConnection: close\r\n\r\n";
        ::send(s, reply.data(), reply.size(), MSG_NOSIGNAL);
        std::size_t sent = 0;
        // send may accept only part of what is left, so the loop continues from the count already
        // sent. MSG_NOSIGNAL turns a client's hang-up into an error return; without it SIGPIPE
        // would end the whole benchmark.
        while (sent < body_.size()) {
          const ssize_t n = ::send(s, body_.data() + sent, body_.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        ::close(s);
      }
    });
    // The loop ends only when accept fails, so there is no natural point to join it. Destroying a
    // std::thread that is still joinable would terminate the program.
    thread_.detach();
  }
  const std::string& url() const { return url_; }

 private:
  std::string body_;
  int listener_ = -1;
  std::string url_;
  std::thread thread_;
};

Server& TheServer() {
  static Server server;
  return server;
}

win::paths::ScratchFolder& Scratch() {
  static win::paths::ScratchFolder scratch;
  return scratch;
}

void BM_ForegroundDownload(benchmark::State& state) {
  const std::string destination = Scratch().PathOf("ours.bin");
  for (auto _ : state) {
    CSyncDownloader downloader("Korvane");
    if (downloader.DownloadAndWait(TheServer().url().c_str(), destination.c_str(), nullptr, 500, nullptr) != 0)
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}
// Wall time is what counts here: part of the work happens on the server's thread, which this
// thread's processor time would miss.
BENCHMARK(BM_ForegroundDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlTool(benchmark::State& state) {
  win::paths::HostPath host;
  // curl is a host program and needs the host form of the scratch path.
  win::paths::ResolveToHost(Scratch().PathOf("curl.bin"), host);
  for (auto _ : state) {
    const char* args[] = {"curl", "-s", "-o", host.path.c_str(), TheServer().url().c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
      state.SkipWithError("curl cannot be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}
// Real time again, since this thread mostly sleeps in waitpid while curl does the work.
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Builds the server now, so that filling the 256 MiB body does not fall into the first timed
  // iteration.
  TheServer();
  InitializeAlternating(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Curl's time over ours equals our speed over curl's: 100 ms against 125 ms gives 0.800.
  const double ratio = reporter.Ratio("BM_CurlTool", "BM_ForegroundDownload");
  if (ratio > 0) std::printf("foreground download speed / curl's: %.3f (goal: 0.5 or more)\n", ratio);
  return 0;
}
