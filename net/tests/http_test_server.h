// A loopback HTTP server for the download tests: 127.0.0.1, an ephemeral port, and a scripted
// answer per request (bytes, pauses, a close or a reset in the middle). Every request head is
// kept. A watchdog ends the test program when a test runs for more than 30 seconds.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/winsock.h"

// One step of a scripted answer. Only a send uses the bytes and only a pause uses the time.
struct HttpStep {
  enum Kind { kSend, kPause, kReset } kind;
  std::string bytes;
  int ms = 0;
};

using HttpScript = std::vector<HttpStep>;

inline HttpStep Send(std::string bytes) { return HttpStep{HttpStep::kSend, std::move(bytes), 0}; }
inline HttpStep Pause(int ms) { return HttpStep{HttpStep::kPause, {}, ms}; }
inline HttpStep Reset() { return HttpStep{HttpStep::kReset, {}, 0}; }

// A complete response with a Content-Length.
inline HttpScript Respond(int code, const std::string& body, const std::string& extra = "") {
  // The blank line that ends the head follows the extra text directly, so each extra header must
  // bring its own line end, as in "Location: /new\r\n".
  return {Send("HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body)};
}

// One thread accepts, each connection gets a thread of its own and a further one is the watchdog.
// The handler runs on the connection threads, so whatever it captures must outlive the server. A
// connection carries a single request and is closed after its script.
class HttpTestServer {
 public:
  using Handler = std::function<HttpScript(const std::string& request_head)>;

  explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    setenv("MARQUEE_NET_BIND_ADDRESS", "127.0.0.1", 1);
    win::WSADATA data{};
    win::WSAStartup(0x0101, &data);
    listener_ = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in any{};
    any.sin_family = win::AF_INET;
    win::bind(listener_, reinterpret_cast<win::sockaddr*>(&any), sizeof any);
    win::listen(listener_, 16);
    win::sockaddr_in bound{};
    int length = sizeof bound;
    win::getsockname(listener_, reinterpret_cast<win::sockaddr*>(&bound), &length);
    port_ = win::ntohs(bound.sin_port);
    // The threads start last, when the port is known and all members exist, including those
    // declared after the thread objects.
    thread_ = std::thread([this] { Serve(); });
    watchdog_ = std::thread([this] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!stop_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // A hung download would block the test thread itself, so the failure is recorded from here
      // and the program is ended.
      if (!stop_) {
        ADD_FAILURE() << "a download test ran for more than 30 seconds";
        std::abort();
      }
    });
  }
  ~HttpTestServer() {
    // The order matters: the flag releases all loops, and the accepting thread is joined first
    // because it alone adds connections. After that the list can't grow while its threads are
    // joined.
    stop_ = true;
    thread_.join();
    for (auto& t : connections_) t.join();
    watchdog_.join();
    win::closesocket(listener_);
    win::WSACleanup();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  static bool Readable(win::SOCKET s, int ms) {
    win::fd_set set;
    win::FdZero(&set);
    win::FdSet(s, &set);
    // The seconds field is fixed at 0, so the wait has to stay below 1000 ms; the callers pass 20.
    const win::timeval t{0, ms * 1000};
    return win::select(0, &set, nullptr, nullptr, &t) > 0;
  }
  void Serve() {
    while (!stop_) {
      // accept would block without a limit, so it is reached only once a connection is waiting,
      // and the stop flag is checked about every 20 ms.
      if (!Readable(listener_, 20)) continue;
      win::SOCKET s = win::accept(listener_, nullptr, nullptr);
      if (s == win::INVALID_SOCKET) continue;
      connections_.emplace_back([this, s] { Answer(s); });
    }
  }
  void Answer(win::SOCKET s) {
    std::string head;
    char buffer[4096];
    // A head may arrive in pieces, so reading goes on up to its blank line. If the client closes
    // early, the partial head is still recorded and answered.
    while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
      if (!Readable(s, 20)) continue;
      const int n = win::recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    {
      // Recorded before the answer starts, so a test that has seen any of the response also finds
      // its request. The lock is released before the handler runs.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
    }
    for (const HttpStep& step : handler_(head)) {
      if (stop_) break;
      if (step.kind == HttpStep::kSend) {
        std::size_t sent = 0;
        while (sent < step.bytes.size() && !stop_) {
          const int n = win::send(s, step.bytes.data() + sent, static_cast<int>(step.bytes.size() - sent), 0);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      } else if (step.kind == HttpStep::kPause) {
        // Sleeps in short slices, so a 20-second stall ends soon after the server is told to stop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.ms);
        while (!stop_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        // Linger switched on with a time of zero makes closesocket drop the connection with a
        // reset instead of an orderly end. Steps after a reset aren't carried out.
        const win::linger hard{1, 0};
        win::setsockopt(s, win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        break;
      }
    }
    // For an answer without a length, this close is what tells the client that the body is
    // complete.
    win::closesocket(s);
  }

  Handler handler_;
  win::SOCKET listener_ = win::INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::thread watchdog_;
  std::vector<std::thread> connections_;  // touched by the serving thread only, then joined
  std::mutex mutex_;
  std::vector<std::string> requests_;
};
