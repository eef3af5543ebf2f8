// The POSIX side of the Winsock subset, kept apart because the C library's socket headers define
// the same names (AF_INET, FD_SET, ...) as macros. Addresses and ports travel in network byte
// order; every failure answers -1 with the Winsock code of errno stored as the thread's last
// socket error.
#pragma once

#include <cstdint>

namespace platform::posix_net {

struct PollEntry {
  int fd;
  bool want_read;
  bool want_write;
  bool want_except;
  bool readable;
  bool writable;
  bool exception;
};

int WinsockCodeOfErrno(int error);
void SetLastSocketError(int code);
int LastSocketError();

int Socket(int type, int protocol);  // type 1 stream, 2 datagram
int Close(int fd);
int Shutdown(int fd, int how);  // how: 0 receive, 1 send, 2 both
int SetNonBlocking(int fd, bool on);
int SetOption(int fd, int level, int name, int value);  // level/name in Winsock numbering
int GetOption(int fd, int level, int name, int* value);
int SetLinger(int fd, bool on, int seconds);
int Bind(int fd, std::uint32_t address, std::uint16_t port);
int Listen(int fd, int backlog);
int Accept(int fd, std::uint32_t* address, std::uint16_t* port);
int Connect(int fd, std::uint32_t address, std::uint16_t port);
long Send(int fd, const void* bytes, std::size_t length, bool peek_flag_unused);
long Receive(int fd, void* buffer, std::size_t length, bool peek);
long SendTo(int fd, const void* bytes, std::size_t length, std::uint32_t address, std::uint16_t port);
long ReceiveFrom(int fd, void* buffer, std::size_t length, bool peek, std::uint32_t* address, std::uint16_t* port);
int LocalName(int fd, std::uint32_t* address, std::uint16_t* port);
int PeerName(int fd, std::uint32_t* address, std::uint16_t* port);
// Polls the entries; timeout_ms < 0 waits without end. Answers the number of ready entries.
int Poll(PollEntry* entries, std::size_t count, int timeout_ms);
std::uint32_t ParseDotted(const char* text);  // 0xFFFFFFFF when not a dotted address
void FormatDotted(std::uint32_t address, char* out16);
// The IPv4 addresses of a name, up to max; answers the count (0 when unknown).
int Resolve(const char* name, std::uint32_t* out, int max);
bool RaiseDescriptorLimit(unsigned count);

}  // namespace platform::posix_net
