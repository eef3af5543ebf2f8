// Test peers of the Vyx protocol, written from the byte layouts: message bytes made by hand
// (little-endian fields, counted texts), a blocking stream peer driven through the platform's
// socket calls, and a library root whose events are recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/tests/net_test_support.h"
#include "net/vyx_library.h"
#include "net/vyx_protocol.h"
#include "platform/net/winsock.h"

namespace wire {

inline std::string U8(std::uint32_t v) { return std::string(1, static_cast<char>(v & 0xFF)); }
inline std::string U16(std::uint32_t v) { return U8(v) + U8(v >> 8); }
inline std::string U32(std::uint32_t v) { return U16(v) + U16(v >> 16); }
inline std::string Text(const std::string& s) { return U32(static_cast<std::uint32_t>(s.size())) + s; }

// The events of the library, as recorded by the callbacks below.
struct Event {
  int index;
  void* a;
  void* b;
  std::string text;  // text records, old names
  int code;          // the 16-bit code, sign-extended
};

inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}

template <int Index>
void Record(void* a, void* b, void* c, void* d) {
  Event e{Index, a, b, "", 0};
  using TextRecord = vyx::TextRecord;
  if (Index == 1) {
    const auto* t = static_cast<const TextRecord*>(c);
    e.text.assign(reinterpret_cast<const char*>(t->bytes), static_cast<std::size_t>(t->length));
    e.code = static_cast<std::int16_t>(*static_cast<const std::uint16_t*>(d));
  } else if (Index == 13 || Index == 15) {
    const auto* t = static_cast<const TextRecord*>(b);
    e.text.assign(reinterpret_cast<const char*>(t->bytes), static_cast<std::size_t>(t->length));
    e.code = static_cast<std::int16_t>(*static_cast<const std::uint16_t*>(c));
    e.b = nullptr;
  } else if (Index == 14) {
    e.text = static_cast<const char*>(c);
  }
  Events().push_back(e);
}

template <int... I>
void InstallAll(CVyxLibrary& root, std::integer_sequence<int, I...>) {
  (root.SetCallback(I + 1, &Record<I + 1>), ...);
}

inline std::vector<int> Indices() {
  std::vector<int> out;
  for (const Event& e : Events()) out.push_back(e.index);
  return out;
}

inline int FreePortPair() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    win::SOCKET s = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in any{};
    any.sin_family = win::AF_INET;
    win::bind(s, reinterpret_cast<win::sockaddr*>(&any), sizeof any);
    win::sockaddr_in bound{};
    int length = sizeof bound;
    win::getsockname(s, reinterpret_cast<win::sockaddr*>(&bound), &length);
    win::closesocket(s);
    const int port = win::ntohs(bound.sin_port);
    if (port < 65000) return port;
  }
  return 40000;
}

// A blocking stream peer.
class Peer {
 public:
  Peer() = default;
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  explicit Peer(win::SOCKET s) : s_(s) {}

  bool Connect(int port) {
    s_ = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in to{};
    to.sin_family = win::AF_INET;
    to.sin_port = win::htons(static_cast<win::u_short>(port));
    to.sin_addr.s_addr = win::inet_addr("127.0.0.1");
    return win::connect(s_, reinterpret_cast<win::sockaddr*>(&to), sizeof to) == 0;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(win::send(s_, bytes.data(), static_cast<int>(bytes.size()), 0), static_cast<int>(bytes.size()));
  }
  // Whatever has arrived, without waiting.
  std::string Available() {
    std::string got;
    while (TestPeer::Wait(s_, 0, 0)) {
      char buffer[65536];
      const int r = win::recv(s_, buffer, sizeof buffer, 0);
      if (r <= 0) {
        closed_ = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }
  bool Closed() const { return closed_; }
  void ShutdownWrite() { win::shutdown(s_, win::SD_SEND); }
  void Reset() {
    win::linger l{1, 0};
    win::setsockopt(s_, win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    Close();
  }
  void Close() {
    if (s_ != win::INVALID_SOCKET) win::closesocket(s_);
    s_ = win::INVALID_SOCKET;
  }
  win::SOCKET Handle() const { return s_; }

 private:
  win::SOCKET s_ = win::INVALID_SOCKET;
  bool closed_ = false;
};

// Runs polling rounds (with a short pause each) until done answers true or about 10 s passed.
template <class Done>
bool RunUntil(CVyxLibrary& root, Done done) {
  for (int i = 0; i < 2000; ++i) {
    root.PollAll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Rounds until peer has received n bytes; answers them (all that came).
inline std::string Take(CVyxLibrary& root, Peer& peer, std::size_t n, std::string* store) {
  RunUntil(root, [&] {
    *store += peer.Available();
    return store->size() >= n || peer.Closed();
  });
  std::string got = store->substr(0, n);
  store->erase(0, std::min(n, store->size()));
  return got;
}

}  // namespace wire
