// The Winsock 1.1 subset that the network library calls, over POSIX sockets. Sockets are plain
// descriptors (always close-on-exec); every send and receive passes MSG_NOSIGNAL, so a peer that
// went away never raises SIGPIPE; select is built on poll(), so descriptor numbers above 1023
// work; errors come back through WSAGetLastError with the Winsock codes.
#pragma once

#include <cstdint>

namespace win {

using SOCKET = std::uint32_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

using u_short = std::uint16_t;
using u_long = std::uint32_t;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;
inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int SO_LINGER = 0x0080;
inline constexpr int TCP_NODELAY = 0x0001;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr long FIONBIO = static_cast<long>(0x8004667EL);
inline constexpr u_long INADDR_ANY = 0;
inline constexpr u_long INADDR_NONE = 0xFFFFFFFFu;

// Error codes of WSAGetLastError.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

struct in_addr {
  u_long s_addr;  // network byte order
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  std::int16_t sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  std::int16_t h_addrtype;
  std::int16_t h_length;
  char** h_addr_list;
};

struct linger {
  u_short l_onoff;
  u_short l_linger;  // seconds
};

struct timeval {
  long tv_sec;
  long tv_usec;
};

// A set of sockets as Winsock keeps it: a count and the sockets themselves, not a bit mask, so
// any descriptor number fits. The helpers stand for Winsock's FD_ZERO, FD_SET, FD_CLR and FD_ISSET,
// and its FD_SETSIZE, whose names the C library's headers take as macros.
inline constexpr unsigned kFdSetSize = 64;
struct fd_set {
  unsigned fd_count;
  SOCKET fd_array[kFdSetSize];
};
void FdZero(fd_set* set);
void FdSet(SOCKET s, fd_set* set);
void FdClr(SOCKET s, fd_set* set);
int FdIsSet(SOCKET s, const fd_set* set);

struct WSADATA {
  std::uint16_t wVersion;
  std::uint16_t wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  std::uint16_t iMaxSockets;
  std::uint16_t iMaxUdpDg;
  char* lpVendorInfo;
};

// Counted: every successful WSAStartup needs its WSACleanup. Socket calls outside a start-up fail
// with WSANOTINITIALISED.
int WSAStartup(std::uint16_t version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int code);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, long command, u_long* argument);
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);
int bind(SOCKET s, const sockaddr* address, int length);
// A stream socket always gets SO_REUSEADDR here, so that a port whose old connections wait in
// TIME_WAIT can be listened on again at once, as Winsock allows.
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int connect(SOCKET s, const sockaddr* address, int length);
int send(SOCKET s, const char* bytes, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int sendto(SOCKET s, const char* bytes, int length, int flags, const sockaddr* to, int to_length);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* from_length);
// Waits on poll(). The exception set reports sockets with a pending error (a failed
// non-blocking connect), which Linux marks only as writable. A null time-out waits without end.
int select(int ignored, fd_set* read_set, fd_set* write_set, fd_set* except_set, const timeval* timeout);
int getsockname(SOCKET s, sockaddr* address, int* length);
int getpeername(SOCKET s, sockaddr* address, int* length);

u_long inet_addr(const char* text);
// The dotted text in a buffer of the calling thread, valid until its next call.
char* inet_ntoa(in_addr address);
// IPv4 addresses of a name (getaddrinfo with AF_INET), in a record of the calling thread.
hostent* gethostbyname(const char* name);
u_short htons(u_short value);
u_short ntohs(u_short value);
u_long htonl(u_long value);
u_long ntohl(u_long value);

}  // namespace win

namespace platform {

// The address that sockets bound to the any-address bind instead: MARQUEE_NET_BIND_ADDRESS when
// it is set to a dotted address (tests set it to 127.0.0.1), else the any-address.
win::u_long NetBindAddress();

// The descriptor limit of the process (soft), and a way for tests to raise it.
bool RaiseDescriptorLimit(unsigned count);

}  // namespace platform
