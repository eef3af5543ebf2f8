/*
 * Wraps the host's IPv4 socket calls one by one, taking Winsock numbers in and giving Winsock
 * error codes out. Nearly every wrapper makes its call and, when that fails, goes through Fail at
 * once, while errno still belongs to it. The shared state is the last error code of the calling
 * thread; a success does not reset it, so it means something only right after a failure.
 * Descriptors are plain host numbers with no table behind them, owned by the caller until Close.
 * The text, name lookup and descriptor limit helpers report failure through their answer alone and
 * leave the stored code as it was.
 */
#include "platform/net/posix_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::posix_net {
namespace {

// Per thread like errno, so a failure on one thread cannot overwrite the code another is about to
// read.
thread_local int t_last_socket_error = 0;

// Winsock numbering of the options used, to the host's.
bool HostOption(int level, int name, int* host_level, int* host_name) {
  if (level == 0xFFFF && name == 0x0004) { *host_level = SOL_SOCKET; *host_name = SO_REUSEADDR; return true; }
  if (level == 0xFFFF && name == 0x1007) { *host_level = SOL_SOCKET; *host_name = SO_ERROR; return true; }
  if (level == 0xFFFF && name == 0x0008) { *host_level = SOL_SOCKET; *host_name = SO_KEEPALIVE; return true; }
  if (level == 0xFFFF && name == 0x0020) { *host_level = SOL_SOCKET; *host_name = SO_BROADCAST; return true; }
  if (level == 6 && name == 0x0001) { *host_level = IPPROTO_TCP; *host_name = TCP_NODELAY; return true; }
  // An unlisted pair leaves both outputs untouched; SetOption and GetOption then answer 10042
  // without asking the host.
  return false;
}

// Must run directly after the failed call, since another library call in between could change
// errno.
int Fail() {
  SetLastSocketError(WinsockCodeOfErrno(errno));
  return -1;
}

// Both arguments are already in network byte order and are stored unswapped; an htons here would
// turn the port round a second time.
sockaddr_in Address(std::uint32_t address, std::uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = port;
  in.sin_addr.s_addr = address;
  return in;
}

}  // namespace

// Several host errors share one code. EINPROGRESS joins EAGAIN at 10035 because Winsock reports a
// non-blocking connect under way as "would block", and EPIPE joins ECONNRESET at 10054 so that
// sending to a vanished peer looks like a reset. An error not listed becomes 10022, the same as
// EINVAL.
int WinsockCodeOfErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10038;  // a closed or never-made socket is "not a socket" to Winsock
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

void SetLastSocketError(int code) { t_last_socket_error = code; }
int LastSocketError() { return t_last_socket_error; }

// Only type 2 makes a datagram socket; any other value makes a stream one. A protocol other than
// 17 or 6 becomes 0, which lets the host choose by type. SOCK_CLOEXEC keeps the descriptor from
// leaking into programs the process starts.
int Socket(int type, int protocol) {
  const int host_type = (type == 2 ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC;
  const int host_protocol = protocol == 17 ? IPPROTO_UDP : protocol == 6 ? IPPROTO_TCP : 0;
  const int fd = ::socket(AF_INET, host_type, host_protocol);
  return fd < 0 ? Fail() : fd;
}

int Close(int fd) { return ::close(fd) == 0 ? 0 : Fail(); }

int Shutdown(int fd, int how) {
  const int mode = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(fd, mode) == 0 ? 0 : Fail();
}

// Reads the flags first so that only O_NONBLOCK changes and the other status flags survive.
int SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return Fail();
  return ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0 ? 0 : Fail();
}

int SetOption(int fd, int level, int name, int value) {
  int host_level = 0, host_name = 0;
  if (!HostOption(level, name, &host_level, &host_name)) {
    SetLastSocketError(10042);  // WSAENOPROTOOPT
    return -1;
  }
  return ::setsockopt(fd, host_level, host_name, &value, sizeof value) == 0 ? 0 : Fail();
}

int GetOption(int fd, int level, int name, int* value) {
  int host_level = 0, host_name = 0;
  if (!HostOption(level, name, &host_level, &host_name)) {
    SetLastSocketError(10042);
    return -1;
  }
  socklen_t length = sizeof *value;
  if (::getsockopt(fd, host_level, host_name, value, &length) != 0) return Fail();
  // The value read is itself a host errno, so it needs the same translation: a refused connect is
  // read as ECONNREFUSED and handed on as 10061.
  if (host_name == SO_ERROR) *value = WinsockCodeOfErrno(*value);
  return 0;
}

// On with 0 seconds makes a close drop unsent data and reset the connection instead of finishing
// it in the background.
int SetLinger(int fd, bool on, int seconds) {
  const ::linger l{on ? 1 : 0, seconds};
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Fail();
}

int Bind(int fd, std::uint32_t address, std::uint16_t port) {
  // A stream socket may bind a port whose old connections still wait in TIME_WAIT (Winsock
  // allows it); two listeners on one port still refuse each other.
  int type = 0;
  socklen_t type_length = sizeof type;
  // Datagram sockets are left out because on Linux SO_REUSEADDR would let two of them share one
  // port, and the second bind would no longer fail with 10048.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) == 0 && type == SOCK_STREAM) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  const sockaddr_in in = Address(address, port);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail();
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog) == 0 ? 0 : Fail(); }

// Both outputs are written without a null check, and only on success.
int Accept(int fd, std::uint32_t* address, std::uint16_t* port) {
  sockaddr_in in{};
  socklen_t length = sizeof in;
  const int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&in), &length, SOCK_CLOEXEC);
  if (s < 0) return Fail();
  *address = in.sin_addr.s_addr;
  *port = in.sin_port;
  return s;
}

// On a non-blocking socket a connection under way answers -1 with 10035; Poll then shows the
// outcome.
int Connect(int fd, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in in = Address(address, port);
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail();
}

long Send(int fd, const void* bytes, std::size_t length, bool) {
  // Without MSG_NOSIGNAL, a send to a closed peer would raise SIGPIPE and by default end the
  // process. The answer may be smaller than length when only part was taken.
  const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
  return n < 0 ? Fail() : static_cast<long>(n);
}

long Receive(int fd, void* buffer, std::size_t length, bool peek) {
  const ssize_t n = ::recv(fd, buffer, length, MSG_NOSIGNAL | (peek ? MSG_PEEK : 0));
  return n < 0 ? Fail() : static_cast<long>(n);
}

long SendTo(int fd, const void* bytes, std::size_t length, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in in = Address(address, port);
  const ssize_t n = ::sendto(fd, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&in), sizeof in);
  return n < 0 ? Fail() : static_cast<long>(n);
}

long ReceiveFrom(int fd, void* buffer, std::size_t length, bool peek, std::uint32_t* address, std::uint16_t* port) {
  // Zeroed because a connected stream may report no sender; the outputs are then address 0 and
  // port 0.
  sockaddr_in in{};
  socklen_t size = sizeof in;
  const ssize_t n = ::recvfrom(fd, buffer, length, MSG_NOSIGNAL | (peek ? MSG_PEEK : 0),
                               reinterpret_cast<sockaddr*>(&in), &size);
  if (n < 0) return Fail();
  *address = in.sin_addr.s_addr;
  *port = in.sin_port;
  return static_cast<long>(n);
}

int LocalName(int fd, std::uint32_t* address, std::uint16_t* port) {
  sockaddr_in in{};
  socklen_t length = sizeof in;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) return Fail();
  *address = in.sin_addr.s_addr;
  *port = in.sin_port;
  return 0;
}

int PeerName(int fd, std::uint32_t* address, std::uint16_t* port) {
  sockaddr_in in{};
  socklen_t length = sizeof in;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) return Fail();
  *address = in.sin_addr.s_addr;
  *port = in.sin_port;
  return 0;
}

// Answers the number of flags set, not of entries: one that is both readable and writable adds 2,
// as select counts a socket once in each set.
int Poll(PollEntry* entries, std::size_t count, int timeout_ms) {
  std::vector<pollfd> fds(count);
  for (std::size_t i = 0; i < count; ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0) |
                                       (entries[i].want_except ? POLLPRI : 0));
  }
  int result = 0;
  // Only a zero timeout is retried after a signal, since that cannot lengthen a wait. An
  // interrupted longer wait fails with 10004.
  do {
    result = ::poll(fds.data(), fds.size(), timeout_ms);
  } while (result < 0 && errno == EINTR && timeout_ms == 0);
  if (result < 0) return Fail();
  int ready = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const short got = fds[i].revents;
    PollEntry& e = entries[i];
    // A closed or reset stream is readable (recv then answers 0 or the error), as Winsock says.
    e.readable = e.want_read && (got & (POLLIN | POLLHUP | POLLERR)) != 0;
    e.writable = e.want_write && (got & POLLOUT) != 0;
    e.exception = e.want_except && (got & (POLLPRI | POLLERR)) != 0;
    // One closed descriptor fails the whole call; the entries after it do not get their result
    // flags written.
    if ((got & POLLNVAL) != 0) {
      SetLastSocketError(10038);
      return -1;
    }
    ready += (e.readable ? 1 : 0) + (e.writable ? 1 : 0) + (e.exception ? 1 : 0);
  }
  return ready;
}

std::uint32_t ParseDotted(const char* text) { return ::inet_addr(text); }

void FormatDotted(std::uint32_t address, char* out16) {
  in_addr in{};
  in.s_addr = address;
  if (::inet_ntop(AF_INET, &in, out16, 16) == nullptr) out16[0] = '\0';
}

int Resolve(const char* name, std::uint32_t* out, int max) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // With no socket type given, getaddrinfo lists an address once for each type; the search below
  // drops the repeats that remain, so they do not use up max.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) return 0;
  int count = 0;
  for (addrinfo* a = list; a != nullptr && count < max; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || out[i] == address;
    if (!seen) out[count++] = address;
  }
  ::freeaddrinfo(list);
  return count;
}

// Raises only the soft limit, for the whole process, and never past the hard one. With soft 1024
// and hard 4096, a count of 1700 sets soft to 1700, while 5000 answers false and changes nothing.
bool RaiseDescriptorLimit(unsigned count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= count) return true;
  if (limit.rlim_max < count) return false;
  limit.rlim_cur = count;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace platform::posix_net
