/*
 * Implements the Winsock calls on top of a small POSIX socket layer. A socket call first checks
 * that startup was called and that the handle fits a descriptor, then checks its arguments,
 * unpacks addresses into a plain IP and port, and forwards to the layer below, turning its result
 * into Winsock return values. Addresses and ports stay in network byte order all the way through.
 * The process shares one startup count, while the texts and host records returned by pointer
 * belong to the calling thread.
 */
#include "platform/net/winsock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/net/posix_sockets.h"

namespace win {
namespace {

namespace px = platform::posix_net;

// Counts WSAStartup calls not yet matched by WSACleanup; the socket calls work while it is above
// 0.
std::atomic<int> g_startups{0};

bool Started() {
  if (g_startups.load() > 0) return true;
  px::SetLastSocketError(WSANOTINITIALISED);
  return false;
}

// Maps a handle to a descriptor, or to -1 for INVALID_SOCKET and for values that do not fit a
// positive int.
int Fd(SOCKET s) { return s == INVALID_SOCKET || s > 0x7FFFFFFFu ? -1 : static_cast<int>(s); }

// Checks only the startup count and the range of the handle, not whether the descriptor is open;
// that shows when the call below is made. Startup is tested first, so a missing WSAStartup is
// reported even for a bad handle.
bool ValidSocket(SOCKET s) {
  if (!Started()) return false;
  if (Fd(s) < 0) {
    px::SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return true;
}

// Sets the error code itself on failure and leaves both outputs alone, so callers just return.
// Only IPv4 addresses are accepted.
bool ReadAddress(const sockaddr* address, int length, std::uint32_t* ip, std::uint16_t* port) {
  if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
    px::SetLastSocketError(WSAEFAULT);
    return false;
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (in->sin_family != AF_INET) {
    px::SetLastSocketError(WSAEAFNOSUPPORT);
    return false;
  }
  *ip = in->sin_addr.s_addr;
  *port = in->sin_port;
  return true;
}

// A missing or too small buffer is skipped silently, because for accept and recvfrom the peer
// address is optional and the call has already succeeded. On success the length becomes the size
// written.
void WriteAddress(sockaddr* address, int* length, std::uint32_t ip, std::uint16_t port) {
  if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) return;
  auto* in = reinterpret_cast<sockaddr_in*>(address);
  std::memset(in, 0, sizeof *in);
  in->sin_family = AF_INET;
  in->sin_port = port;
  in->sin_addr.s_addr = ip;
  *length = sizeof(sockaddr_in);
}

// Turns any negative byte count into SOCKET_ERROR. The callers take int lengths, so a count within
// the requested length fits.
int Count(long n) { return n < 0 ? SOCKET_ERROR : static_cast<int>(n); }

// Backing store for the hostent that gethostbyname returns. The entry and the address list point
// into the record itself, so it must not be copied or moved. The list has 17 places: 16 addresses
// and the closing null.
struct HostRecord {
  char name[256];
  std::uint32_t addresses[16];
  char* address_list[17];
  char* aliases[1];
  hostent entry;
};

}  // namespace

void FdZero(fd_set* set) { set->fd_count = 0; }

void FdSet(SOCKET s, fd_set* set) {
  for (unsigned i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  // A socket is stored once at most, and one that no longer fits is dropped without notice.
  if (set->fd_count < kFdSetSize) set->fd_array[set->fd_count++] = s;
}

void FdClr(SOCKET s, fd_set* set) {
  for (unsigned i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] != s) continue;
    // The last member fills the gap, so the order is not kept: removing 5 from 5, 7, 9 leaves 9,
    // 7.
    set->fd_array[i] = set->fd_array[--set->fd_count];
    return;
  }
}

int FdIsSet(SOCKET s, const fd_set* set) {
  for (unsigned i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return 1;
  return 0;
}

int WSAStartup(std::uint16_t version, WSADATA* data) {
  // The low byte is the major version: 0x0101 passes, while 0x0100 has major 0 and is refused. The
  // code is returned directly, since the last error is not in use before startup. A higher request
  // is accepted, but data reports 1.1.
  if ((version & 0xFF) < 1) return WSAVERNOTSUPPORTED;
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::strcpy(data->szDescription, "Marquee sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0x7FFF;
    data->iMaxUdpDg = 65467;
  }
  ++g_startups;
  return 0;
}

int WSACleanup() {
  int count = g_startups.load();
  // A failed exchange reloads count, so the loop retries with the current value and the counter
  // never drops below 0 when threads clean up together. After a success count still holds the old
  // positive value, which tells the two outcomes apart below. Open sockets are not closed here.
  while (count > 0 && !g_startups.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) {
    px::SetLastSocketError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() { return px::LastSocketError(); }
void WSASetLastError(int code) { px::SetLastSocketError(code); }

SOCKET socket(int af, int type, int protocol) {
  if (!Started()) return INVALID_SOCKET;
  if (af != AF_INET) {
    px::SetLastSocketError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    px::SetLastSocketError(WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  const int fd = px::Socket(type, protocol);
  return fd < 0 ? INVALID_SOCKET : static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  return px::Close(Fd(s)) == 0 ? 0 : SOCKET_ERROR;
}

int shutdown(SOCKET s, int how) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) {
    px::SetLastSocketError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  return px::Shutdown(Fd(s), how) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  // Switching blocking mode is the only supported command; any nonzero argument makes the socket
  // non-blocking.
  if (command != FIONBIO || argument == nullptr) {
    px::SetLastSocketError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  return px::SetNonBlocking(Fd(s), *argument != 0) == 0 ? 0 : SOCKET_ERROR;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  if (value == nullptr || length < 1) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  // SO_LINGER is the one option here that carries a structure rather than a number, so it needs
  // its own length check and its own call.
  if (level == SOL_SOCKET && name == SO_LINGER) {
    if (length < static_cast<int>(sizeof(linger))) {
      px::SetLastSocketError(WSAEFAULT);
      return SOCKET_ERROR;
    }
    linger l{};
    std::memcpy(&l, value, sizeof l);
    return px::SetLinger(Fd(s), l.l_onoff != 0, l.l_linger) == 0 ? 0 : SOCKET_ERROR;
  }
  int v = 0;
  // Callers may pass a one-byte flag instead of an int. Then just the first byte is taken, as
  // unsigned, so 0xFF becomes 255 and not -1. The copy avoids reading an int from an unaligned
  // address.
  if (length >= static_cast<int>(sizeof v)) std::memcpy(&v, value, sizeof v);
  else v = static_cast<unsigned char>(value[0]);
  return px::SetOption(Fd(s), level, name, v) == 0 ? 0 : SOCKET_ERROR;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  // Every option is answered as an int, so the buffer must hold one even if the caller expects a
  // single byte.
  if (value == nullptr || length == nullptr || *length < static_cast<int>(sizeof(int))) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  int v = 0;
  if (px::GetOption(Fd(s), level, name, &v) != 0) return SOCKET_ERROR;
  std::memcpy(value, &v, sizeof v);
  *length = sizeof v;
  return 0;
}

int bind(SOCKET s, const sockaddr* address, int length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  if (!ReadAddress(address, length, &ip, &port)) return SOCKET_ERROR;
  // Only a bind to all interfaces is redirected to the configured address; an explicit address is
  // used as given.
  if (ip == INADDR_ANY) ip = platform::NetBindAddress();
  return px::Bind(Fd(s), ip, port) == 0 ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  return px::Listen(Fd(s), backlog) == 0 ? 0 : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
  if (!ValidSocket(s)) return INVALID_SOCKET;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  const int fd = px::Accept(Fd(s), &ip, &port);
  if (fd < 0) return INVALID_SOCKET;
  // The connection is already accepted at this point, so a buffer too small for the address does
  // not fail the call.
  WriteAddress(address, length, ip, port);
  return static_cast<SOCKET>(fd);
}

int connect(SOCKET s, const sockaddr* address, int length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  if (!ReadAddress(address, length, &ip, &port)) return SOCKET_ERROR;
  return px::Connect(Fd(s), ip, port) == 0 ? 0 : SOCKET_ERROR;
}

int send(SOCKET s, const char* bytes, int length, int) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  // A null pointer is fine when the length is 0. A negative length has to be caught before the
  // cast to size_t would make it huge.
  if (length < 0 || (bytes == nullptr && length > 0)) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  return Count(px::Send(Fd(s), bytes, static_cast<std::size_t>(length), false));
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  if (length < 0 || (buffer == nullptr && length > 0)) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  // MSG_PEEK is the only flag passed on; other bits are ignored.
  return Count(px::Receive(Fd(s), buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0));
}

int sendto(SOCKET s, const char* bytes, int length, int, const sockaddr* to, int to_length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  // The destination is read last, and ReadAddress reports its own error, so a wrong address family
  // keeps its specific code.
  if (length < 0 || (bytes == nullptr && length > 0) || !ReadAddress(to, to_length, &ip, &port)) {
    if (length < 0) px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  return Count(px::SendTo(Fd(s), bytes, static_cast<std::size_t>(length), ip, port));
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* from_length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  if (length < 0 || (buffer == nullptr && length > 0)) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  const long n = px::ReceiveFrom(Fd(s), buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0, &ip, &port);
  // The sender's address is written only after a successful receive, so a failure leaves the
  // caller's buffer as it was.
  if (n >= 0) WriteAddress(from, from_length, ip, port);
  return Count(n);
}

// Merges the three sets into one poll list, waits, then rewrites each set to the sockets that are
// ready. The first argument is ignored, as the sets carry their own counts. On any error the sets
// stay unchanged.
int select(int, fd_set* read_set, fd_set* write_set, fd_set* except_set, const timeval* timeout) {
  if (!Started()) return SOCKET_ERROR;
  std::vector<px::PollEntry> entries;
  // Runs parallel to entries: sockets[k] is the handle behind entries[k]. A socket found in
  // several sets gets one entry with several wishes.
  std::vector<SOCKET> sockets;
  auto add = [&](fd_set* set, int which) {
    if (set == nullptr) return;
    for (unsigned i = 0; i < set->fd_count && i < kFdSetSize; ++i) {
      const SOCKET s = set->fd_array[i];
      std::size_t k = 0;
      while (k < sockets.size() && sockets[k] != s) ++k;
      if (k == sockets.size()) {
        sockets.push_back(s);
        entries.push_back(px::PollEntry{Fd(s), false, false, false, false, false, false});
      }
      if (which == 0) entries[k].want_read = true;
      if (which == 1) entries[k].want_write = true;
      if (which == 2) entries[k].want_except = true;
    }
  };
  add(read_set, 0);
  add(write_set, 1);
  add(except_set, 2);
  if (entries.empty()) {
    px::SetLastSocketError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  for (const auto& e : entries) {
    // Fd gave -1 for a bad handle. POSIX poll skips negative descriptors, so the whole call is
    // refused here before waiting.
    if (e.fd < 0) {
      px::SetLastSocketError(WSAENOTSOCK);
      return SOCKET_ERROR;
    }
  }
  int timeout_ms = -1;
  if (timeout != nullptr) {
    // Microseconds are rounded up, so a short wait does not turn into a busy poll: 1 microsecond
    // becomes 1 ms, and 2 s with 500 microseconds becomes 2001 ms. A zero timeout stays 0, and a
    // null one keeps -1.
    const long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    timeout_ms = ms < 0 ? 0 : ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
  }
  const int ready = px::Poll(entries.data(), entries.size(), timeout_ms);
  if (ready < 0) return SOCKET_ERROR;
  auto keep = [&](fd_set* set, int which) {
    if (set == nullptr) return;
    // The result is built apart from the input and assigned at the end, since the loop is still
    // reading the old members.
    fd_set out{};
    for (unsigned i = 0; i < set->fd_count && i < kFdSetSize; ++i) {
      // The search below has no end check: every socket in the set was entered by add, so it is
      // always found.
      const SOCKET s = set->fd_array[i];
      std::size_t k = 0;
      while (sockets[k] != s) ++k;
      const bool on = which == 0 ? entries[k].readable : which == 1 ? entries[k].writable : entries[k].exception;
      if (on) FdSet(s, &out);
    }
    *set = out;
  };
  keep(read_set, 0);
  keep(write_set, 1);
  keep(except_set, 2);
  return ready;
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  // Here the address is the whole result, so unlike in accept a missing or short buffer is an
  // error.
  if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (px::LocalName(Fd(s), &ip, &port) != 0) return SOCKET_ERROR;
  WriteAddress(address, length, ip, port);
  return 0;
}

int getpeername(SOCKET s, sockaddr* address, int* length) {
  if (!ValidSocket(s)) return SOCKET_ERROR;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) {
    px::SetLastSocketError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (px::PeerName(Fd(s), &ip, &port) != 0) return SOCKET_ERROR;
  WriteAddress(address, length, ip, port);
  return 0;
}

// Needs no startup, as it only parses text. The result is in network byte order, ready for s_addr.
u_long inet_addr(const char* text) {
  if (text == nullptr) return INADDR_NONE;
  return px::ParseDotted(text);
}

char* inet_ntoa(in_addr address) {
  thread_local char text[16];
  px::FormatDotted(address.s_addr, text);
  return text;
}

hostent* gethostbyname(const char* name) {
  if (!Started()) return nullptr;
  // The length check protects the copy into the record: 255 characters fit with the NUL, 256 do
  // not.
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= sizeof(HostRecord{}.name)) {
    px::SetLastSocketError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  // One record per thread, so the returned pointer is good only until the next lookup on that
  // thread.
  thread_local HostRecord record;
  const int count = px::Resolve(name, record.addresses, 16);
  if (count <= 0) {
    px::SetLastSocketError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  std::strcpy(record.name, name);
  // Each entry points at the four raw bytes of an address in network order, which is why the entry
  // states a length of 4.
  for (int i = 0; i < count; ++i) record.address_list[i] = reinterpret_cast<char*>(&record.addresses[i]);
  record.address_list[count] = nullptr;
  record.aliases[0] = nullptr;
  record.entry = hostent{record.name, record.aliases, static_cast<std::int16_t>(AF_INET), 4, record.address_list};
  return &record.entry;
}

// Swaps the two bytes: port 80, 0x0050, becomes 0x5000. Swapping twice restores the value, so
// ntohs can reuse it. All four conversions assume a little-endian host.
u_short htons(u_short value) { return static_cast<u_short>((value >> 8) | (value << 8)); }
u_short ntohs(u_short value) { return htons(value); }
u_long htonl(u_long value) { return __builtin_bswap32(value); }
u_long ntohl(u_long value) { return __builtin_bswap32(value); }

}  // namespace win

namespace platform {

// Reads the environment at each call. An unset, empty or unparsable value falls back to all
// interfaces, so a mistyped address widens the bind rather than failing it.
win::u_long NetBindAddress() {
  const char* text = std::getenv("MARQUEE_NET_BIND_ADDRESS");
  if (text == nullptr || text[0] == '\0') return win::INADDR_ANY;
  const win::u_long address = posix_net::ParseDotted(text);
  return address == win::INADDR_NONE ? win::INADDR_ANY : address;
}

bool RaiseDescriptorLimit(unsigned count) { return posix_net::RaiseDescriptorLimit(count); }

}  // namespace platform
