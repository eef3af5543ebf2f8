// A loopback peer for the socket tests: a listening socket on an ephemeral port of 127.0.0.1 and
// the stream it accepted, driven directly through the platform's socket calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/net/winsock.h"

// Keeps the socket library started for its lifetime. Winsock counts startups and cleanups, so
// nested use is fine as long as each has its partner. Declare it before any object that owns
// sockets.
class StartedSockets {
 public:
  StartedSockets() {
    setenv("MARQUEE_NET_BIND_ADDRESS", "127.0.0.1", 1);
    win::WSADATA data{};
    win::WSAStartup(0x0101, &data);
  }
  ~StartedSockets() { win::WSACleanup(); }
};

// Holds the listening socket and one accepted stream at a time. The socket library must already be
// started, because the constructor opens a socket at once.
class TestPeer {
 public:
  TestPeer() {
    listener_ = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in any{};
    any.sin_family = win::AF_INET;
    win::bind(listener_, reinterpret_cast<win::sockaddr*>(&any), sizeof any);
    win::listen(listener_, 8);
    win::sockaddr_in bound{};
    int length = sizeof bound;
    win::getsockname(listener_, reinterpret_cast<win::sockaddr*>(&bound), &length);
    port_ = win::ntohs(bound.sin_port);
  }
  ~TestPeer() {
    CloseStream();
    // CloseListener may have closed the handle already; the invalid value prevents a second close.
    if (listener_ != win::INVALID_SOCKET) win::closesocket(listener_);
  }
  int port() const { return port_; }
  win::SOCKET ListenerHandle() const { return listener_; }
  win::SOCKET StreamHandle() const { return stream_; }
  void CloseListener() {
    win::closesocket(listener_);
    listener_ = win::INVALID_SOCKET;
  }
  // Takes the waiting connection (within 2 s).
  bool AcceptStream() {
    // Waiting first turns a client that doesn't connect into a false result, where a bare accept
    // would block.
    if (!Wait(listener_, 0, 2000)) return false;
    stream_ = win::accept(listener_, nullptr, nullptr);
    return stream_ != win::INVALID_SOCKET;
  }
  void CloseStream() {
    if (stream_ != win::INVALID_SOCKET) win::closesocket(stream_);
    // Marking the handle invalid lets the destructor call this again after a test has closed the
    // stream itself.
    stream_ = win::INVALID_SOCKET;
  }
  void Write(const std::string& bytes) {
    // Expects one call to take all the bytes. A fatal check leaves just this function, so the
    // calling test runs on.
    ASSERT_EQ(win::send(stream_, bytes.data(), static_cast<int>(bytes.size()), 0), static_cast<int>(bytes.size()));
  }
  // Reads exactly n bytes (within 2 s), or what came before the time ran out.
  std::string Read(std::size_t n) {
    std::string got;
    while (got.size() < n && Wait(stream_, 0, 2000)) {
      char buffer[65536];
      // Asks for no more than is still missing, so bytes beyond n stay in the socket for the next
      // read. The two seconds apply to each wait, not to the whole read.
      const std::size_t want = std::min(n - got.size(), sizeof buffer);
      const int r = win::recv(stream_, buffer, static_cast<int>(want), 0);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }
  static bool Wait(win::SOCKET s, int which, int ms) {
    win::fd_set set;
    win::FdZero(&set);
    win::FdSet(s, &set);
    // Splits the time into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    const win::timeval t{ms / 1000, (ms % 1000) * 1000};
    return win::select(0, which == 0 ? &set : nullptr, which == 1 ? &set : nullptr, nullptr, &t) > 0;
  }

 private:
  win::SOCKET listener_ = win::INVALID_SOCKET;
  win::SOCKET stream_ = win::INVALID_SOCKET;
  int port_ = 0;
};
