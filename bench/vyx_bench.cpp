// Text round trips on loopback TCP:
//   BM_VyxRoundTrip   a player's text to its server (message 2, 11 bytes) answered by the
//                     server's text to that connection (message 1, 19 bytes), polling rounds of
//                     the library driven back to back
//   BM_PlainPingPong  the same bytes between two plain sockets with poll() (goal: the library
//                     within 4x of it)
// host-baseline: the plain side uses the host's sockets directly.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"

// vyx_bench_library.cpp
void* StartVyxSession(int port);
void VyxRoundTrip(void* session);
void StopVyxSession(void* session);

namespace {

// Leaving sin_port at zero makes the kernel choose an unused port on bind, and getsockname reads
// the choice back. The socket is closed before returning so that the session's server can bind the
// same number itself.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}

void BM_VyxRoundTrip(benchmark::State& state) {
  void* session = StartVyxSession(FreePort());
  // A null session means that the player got no user id within the polling limit; there is then
  // nothing to stop.
  if (session == nullptr) {
    state.SkipWithError("no welcome");
    return;
  }
  for (auto _ : state) VyxRoundTrip(session);
  StopVyxSession(session);
}
BENCHMARK(BM_VyxRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// TCP is a byte stream, so one send may arrive in several pieces; the loop collects them until n
// bytes are there. The buffer must hold n bytes. A closed connection or an error ends the program,
// since the timing would mean nothing.
void ReadAll(int fd, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, -1);
    const ssize_t r = ::recv(fd, buffer + got, n - got, 0);
    if (r <= 0) std::abort();
    got += static_cast<std::size_t>(r);
  }
}

void BM_PlainPingPong(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 1);
  socklen_t length = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  // Both ends live in one thread: connect completes against the listener's backlog, before accept
  // is called.
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int server = ::accept(listener, nullptr, nullptr);
  // Without TCP_NODELAY the kernel may hold back small writes while waiting for acknowledgements,
  // and the delay would swamp the round trip.
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The explicit lengths keep the zero bytes, at which a plain C string would end: 7 + 4 gives the
  // 11 bytes of the ping, 15 + 4 the 19 of the pong.
  const std::string ping = std::string("\x02\x01\x00\x04\x00\x00\x00", 7) + "ping";
  const std::string pong = std::string("\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00", 15) + "pong";
  char buffer[64];
  for (auto _ : state) {
    ::send(client, ping.data(), ping.size(), 0);
    ReadAll(server, buffer, ping.size());
    ::send(server, pong.data(), pong.size(), 0);
    ReadAll(client, buffer, pong.size());
  }
  ::close(server);
  ::close(client);
  ::close(listener);
}
// Real time includes the waits inside poll, which CPU time would leave out.
BENCHMARK(BM_PlainPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Plain time over library time: a library round trip four times as long as the plain one gives
  // 0.25, so larger is better.
  const double ratio = reporter.Ratio("BM_PlainPingPong", "BM_VyxRoundTrip");
  if (ratio > 0) std::printf("plain ping-pong time / library round trip time: %.3f (goal: 0.25 or more)\n", ratio);
  return 0;
}
