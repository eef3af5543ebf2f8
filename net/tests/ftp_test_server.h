// A minimal passive-mode FTP responder on 127.0.0.1 for the download tests: USER, PASS, PWD,
// CWD, TYPE, SIZE, PASV (EPSV is refused), RETR of one file, QUIT.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/net/winsock.h"

// Serves one control connection: the thread accepts once, answers commands until QUIT, a lost
// connection or a stop, and then returns. A second download needs a new server.
class FtpTestServer {
 public:
  explicit FtpTestServer(std::string body) : body_(std::move(body)) {
    // Listening starts before the thread does, so the port is known and Url is usable as soon as
    // the constructor returns. Starting the thread in the body also ensures that the members
    // declared after it exist before Serve uses them.
    control_ = Listen(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FtpTestServer() {
    // The flag must be set before the join, since Serve checks it between its waits. The listening
    // socket is closed last because the thread still uses it.
    stop_ = true;
    thread_.join();
    win::closesocket(control_);
  }
  std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port_) + path; }
  const std::string& Commands() const { return commands_; }  // read after the download ended

 private:
  static win::SOCKET Listen(int* port) {
    win::SOCKET s = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    // The zeroed address holds port 0, which asks the system for a free port; getsockname then
    // tells which one it chose.
    win::sockaddr_in any{};
    any.sin_family = win::AF_INET;
    win::bind(s, reinterpret_cast<win::sockaddr*>(&any), sizeof any);
    win::listen(s, 2);
    win::sockaddr_in bound{};
    int length = sizeof bound;
    win::getsockname(s, reinterpret_cast<win::sockaddr*>(&bound), &length);
    *port = win::ntohs(bound.sin_port);
    return s;
  }
  bool Readable(win::SOCKET s) const {
    // Waits up to 500 times 20 ms, ten seconds in all, in slices short enough to notice a stop
    // quickly. For a listening socket, readable means that a connection is waiting.
    for (int i = 0; i < 500 && !stop_; ++i) {
      // Built anew on each pass, because select overwrites the set with its result.
      win::fd_set set;
      win::FdZero(&set);
      win::FdSet(s, &set);
      const win::timeval t{0, 20000};
      if (win::select(0, &set, nullptr, nullptr, &t) > 0) return true;
    }
    return false;
  }
  static void Say(win::SOCKET s, const std::string& line) {
    const std::string text = line + "\r\n";
    win::send(s, text.data(), static_cast<int>(text.size()), 0);
  }
  void Serve() {
    if (!Readable(control_)) return;
    win::SOCKET c = win::accept(control_, nullptr, nullptr);
    win::SOCKET data_listener = win::INVALID_SOCKET;
    Say(c, "220 ready");
    std::string pending;
    char buffer[1024];
    while (!stop_) {
      // TCP keeps no line borders: one read may bring half a command or several. Only complete
      // lines leave the buffer, and the rest waits for more bytes.
      const std::size_t end = pending.find("\r\n");
      if (end == std::string::npos) {
        if (!Readable(c)) break;
        const int n = win::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      // Without a space, find gives npos and substr takes the whole line, so "RETR /f" adds
      // "RETR," and "QUIT" adds "QUIT,".
      commands_ += line.substr(0, line.find(' ')) + ",";
      const std::string verb = line.substr(0, 4);
      if (verb == "USER") Say(c, "331 password");
      else if (verb == "PASS") Say(c, "230 in");
      else if (verb == "PWD") Say(c, "257 \"/\"");
      else if (verb == "CWD ") Say(c, "250 ok");
      else if (verb == "TYPE") Say(c, "200 ok");
      else if (verb == "SIZE") Say(c, "213 " + std::to_string(body_.size()));
      else if (verb == "PASV") {
        int data_port = 0;
        // The data socket must be listening before the reply goes out, as the client may connect
        // the moment it reads it. The port travels as two numbers: 50000 is sent as 195,80, since
        // 195 * 256 + 80 = 50000.
        data_listener = Listen(&data_port);
        Say(c, "227 Entering Passive Mode (127,0,0,1," + std::to_string(data_port / 256) + "," +
                   std::to_string(data_port % 256) + ")");
      } else if (verb == "RETR" && data_listener != win::INVALID_SOCKET) {
        Say(c, "150 sending");
        if (Readable(data_listener)) {
          win::SOCKET d = win::accept(data_listener, nullptr, nullptr);
          std::size_t sent = 0;
          // send may accept only part of the data, so the loop goes on from where it stopped.
          while (sent < body_.size()) {
            const int n = win::send(d, body_.data() + sent, static_cast<int>(body_.size() - sent), 0);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
          }
          // In this transfer the close of the data connection marks the end of the file, so it
          // comes before the 226 reply.
          win::closesocket(d);
        }
        Say(c, "226 done");
      } else if (verb == "QUIT") {
        Say(c, "221 bye");
        break;
      } else {
        Say(c, "500 no");
      }
    }
    if (data_listener != win::INVALID_SOCKET) win::closesocket(data_listener);
    win::closesocket(c);
  }

  std::string body_;
  win::SOCKET control_ = win::INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::string commands_;
};
