// A pseudo-terminal pair standing in for a serial cable: the slave is the port the player opens
// (by its path, or as COMn through MARQUEE_COM<n>), the master is the far end that the test
// reads and writes. The test keeps its own slave descriptor open, so that the line stays up
// while the player closes and reopens the port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace serial_test {

class PtyPair {
 public:
  PtyPair() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) slave_name_ = name;
  }
  ~PtyPair() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Hangs up the far end.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  bool IsReady() const { return master_ >= 0 && !slave_name_.empty(); }
  const std::string& SlaveName() const { return slave_name_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  bool Send(const std::vector<std::uint8_t>& bytes) const {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // What arrives at the far end within wait_ms after the last byte (up to max bytes).
  std::vector<std::uint8_t> Drain(int wait_ms = 100, std::size_t max = 1 << 20) const {
    std::vector<std::uint8_t> got;
    std::uint8_t block[4096];
    while (got.size() < max) {
      struct pollfd watch {master_, POLLIN, 0};
      if (poll(&watch, 1, wait_ms) <= 0 || !(watch.revents & POLLIN)) break;
      const ssize_t n = read(master_, block, sizeof block);
      if (n <= 0) break;
      got.insert(got.end(), block, block + n);
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

}  // namespace serial_test
