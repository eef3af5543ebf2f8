/*
 * Wraps the Winsock calls for one stream or datagram socket so that callers can poll it. The three
 * opening methods close the old socket first, then create, configure and connect or bind the new
 * one; m_open says whether the handle may be used, as its value is kept after a close. ConnectTcp
 * merely begins a connection: IsWritableAndOpen shows later that it is up and IsClosedOrFailed
 * that it has ended, and both peek without taking data.
 */
#include "net/vyx_net_socket.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

bool ValidPort(std::int32_t port) {
  if (port >= 1 && port <= 65535) return true;
  win::WSASetLastError(win::WSAEADDRNOTAVAIL);
  return false;
}

win::sockaddr_in AddressOf(std::uint32_t ip, std::int32_t port) {
  win::sockaddr_in a{};
  a.sin_family = win::AF_INET;
  // The port is swapped to network order here (80, 0x0050, is stored as 0x5000 on a little-endian
  // machine), while ip must already be in that order.
  a.sin_port = win::htons(static_cast<win::u_short>(port));
  a.sin_addr.s_addr = ip;
  return a;
}

std::int32_t NonBlocking(win::SOCKET s) {
  win::u_long on = 1;
  return win::ioctlsocket(s, win::FIONBIO, &on) == 0 ? 1 : -1;
}

}  // namespace

std::int32_t VyxStartup() {
  win::WSADATA data{};
  return win::WSAStartup(0x0102, &data) == 0 ? 1 : -1;
}

std::int32_t VyxCleanup() { return win::WSACleanup() == 0 ? 1 : -1; }

std::uint32_t VyxResolveHost(const char* host) {
  if (host == nullptr || host[0] == '\0') return 0;
  const win::u_long dotted = win::inet_addr(host);
  if (dotted != win::INADDR_NONE) return dotted;
  // INADDR_NONE is both inet_addr's failure value and the value of the broadcast address, so that
  // one text is told apart by comparison before a name look-up is tried.
  if (std::strcmp(host, "255.255.255.255") == 0) return win::INADDR_NONE;
  const win::hostent* entry = win::gethostbyname(host);
  if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) return 0;
  std::uint32_t address = 0;
  std::memcpy(&address, entry->h_addr_list[0], sizeof address);
  return address;
}

std::int32_t CVyxNetSocket::ConnectTcp(const char* host, std::int32_t port) {
  Close();
  if (!ValidPort(port)) return -1;
  m_handle = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
  m_open = m_handle != win::INVALID_SOCKET;
  m_address = AddressOf(VyxResolveHost(host), port);
  m_port = port & 0xFFFF;
  // Set before connect, which then returns at once: a connection still under way also gives -1
  // from this method, with WSAEWOULDBLOCK as the error. An invalid handle from socket fails at
  // this step.
  if (NonBlocking(m_handle) != 1) return -1;
  const int one = 1;
  win::setsockopt(m_handle, win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return win::connect(m_handle, reinterpret_cast<const win::sockaddr*>(&m_address), sizeof m_address) == 0 ? 1 : -1;
}

std::int32_t CVyxNetSocket::ListenTcp(std::int32_t port) {
  Close();
  if (!ValidPort(port)) return -1;
  m_handle = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
  m_open = m_handle != win::INVALID_SOCKET;
  NonBlocking(m_handle);
  m_address = AddressOf(win::INADDR_ANY, port);
  if (win::bind(m_handle, reinterpret_cast<const win::sockaddr*>(&m_address), sizeof m_address) != 0) return -1;
  int length = sizeof m_address;
  win::getsockname(m_handle, reinterpret_cast<win::sockaddr*>(&m_address), &length);
  m_port = win::ntohs(m_address.sin_port);
  return win::listen(m_handle, 3) == 0 ? 1 : -1;
}

std::int32_t CVyxNetSocket::BindUdp(std::int32_t port) {
  Close();
  if (!ValidPort(port)) return -1;
  m_handle = win::socket(win::AF_INET, win::SOCK_DGRAM, win::IPPROTO_UDP);
  m_open = m_handle != win::INVALID_SOCKET;
  const int one = 1;
  // Must come before bind to take effect; it lets several sockets of this machine share the port.
  win::setsockopt(m_handle, win::SOL_SOCKET, win::SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  m_address = AddressOf(win::INADDR_ANY, port);
  m_port = port & 0xFFFF;
  if (win::bind(m_handle, reinterpret_cast<const win::sockaddr*>(&m_address), sizeof m_address) != 0) return -1;
  return NonBlocking(m_handle);
}

std::int32_t CVyxNetSocket::Accept(CVyxNetSocket& target) {
  target.Close();
  int length = sizeof target.m_address;
  target.m_handle = win::accept(m_handle, reinterpret_cast<win::sockaddr*>(&target.m_address), &length);
  target.m_open = target.m_handle != win::INVALID_SOCKET;
  if (!target.m_open) return 0;
  NonBlocking(target.m_handle);
  // The port kept is the listener's, while m_address holds the peer's address as accept filled it
  // in.
  target.m_port = m_port;
  return 1;
}

std::int32_t CVyxNetSocket::Close() {
  if (!m_open) return 1;
  // Cleared before the call, so a second Close answers 1 and does not pass on a handle value that
  // the system may have given out again.
  m_open = false;
  return win::closesocket(m_handle) == 0 ? 1 : -1;
}

std::int32_t CVyxNetSocket::Select(int which) const {
  if (!m_open) return 0;
  win::fd_set set;
  win::FdZero(&set);
  win::FdSet(m_handle, &set);
  const win::timeval zero{0, 0};
  // which picks the test: 0 readable, 1 writable, 2 exceptional. Winsock ignores the first
  // argument.
  const int n = win::select(0, which == 0 ? &set : nullptr, which == 1 ? &set : nullptr, which == 2 ? &set : nullptr, &zero);
  return n > 0 && win::FdIsSet(m_handle, &set) ? 1 : 0;
}

std::int32_t CVyxNetSocket::IsReadable() const { return Select(0); }

std::int32_t CVyxNetSocket::IsWritableAndOpen() const {
  if (Select(1) != 1) return 0;
  // Writable alone does not show that the peer is still there: a peek of 0 bytes means it has
  // closed, while "would block" means an open stream with nothing to read.
  char peek[2];
  const int n = win::recv(m_handle, peek, sizeof peek, win::MSG_PEEK);
  if (n > 0) return 1;
  return n < 0 && win::WSAGetLastError() == win::WSAEWOULDBLOCK ? 1 : 0;
}

std::int32_t CVyxNetSocket::HasPendingData() const {
  if (!m_open) return 0;
  char peek[2];
  return win::recv(m_handle, peek, sizeof peek, win::MSG_PEEK) > 0 ? 1 : 0;
}

std::int32_t CVyxNetSocket::IsClosedOrFailed() const {
  if (!m_open) return 1;
  char peek[2];
  const int n = win::recv(m_handle, peek, sizeof peek, win::MSG_PEEK);
  if (n > 0) return 0;
  if (n == 0) return 1;
  const int error = win::WSAGetLastError();
  // Not connected counts as neither ended nor failed, so a connection still being made is not
  // given up.
  return error == win::WSAEWOULDBLOCK || error == win::WSAENOTCONN ? 0 : 1;
}

std::int32_t CVyxNetSocket::HasException() const { return Select(2); }

std::int32_t CVyxNetSocket::Send(const void* bytes, std::int32_t length) {
  if (!m_open) {
    win::WSASetLastError(win::WSAENOTSOCK);
    return -1;
  }
  return win::send(m_handle, static_cast<const char*>(bytes), length, 0);
}

std::int32_t CVyxNetSocket::Receive(void* buffer, std::int32_t size) {
  if (!m_open || size <= 0 || buffer == nullptr) return m_open && size == 0 ? 0 : -1;
  const int n = win::recv(m_handle, static_cast<char*>(buffer), size, 0);
  if (n >= 0) return n;
  // No data yet and the peer's orderly end both come out as 0; IsClosedOrFailed tells them apart.
  return win::WSAGetLastError() == win::WSAEWOULDBLOCK ? 0 : -1;
}

std::int32_t CVyxNetSocket::SendTo(const void* bytes, std::int32_t length, const char* host) {
  if (!m_open) return -1;
  // The datagram goes to the port number this socket is itself bound to, so both ends must use the
  // same one.
  const win::sockaddr_in to = AddressOf(VyxResolveHost(host), m_port);
  return win::sendto(m_handle, static_cast<const char*>(bytes), length, 0, reinterpret_cast<const win::sockaddr*>(&to),
                     sizeof to);
}

std::int32_t CVyxNetSocket::ReceiveFrom(void* buffer, std::int32_t size, char* sender) {
  if (!m_open || size <= 0 || buffer == nullptr) return -1;
  win::sockaddr_in from{};
  int length = sizeof from;
  // A datagram longer than size makes recvfrom fail with WSAEMSGSIZE, which answers -1 below.
  const int n = win::recvfrom(m_handle, static_cast<char*>(buffer), size, 0, reinterpret_cast<win::sockaddr*>(&from), &length);
  if (sender != nullptr) std::strcpy(sender, win::inet_ntoa(from.sin_addr));
  if (n >= 0) return n;
  return win::WSAGetLastError() == win::WSAEWOULDBLOCK ? 0 : -1;
}

std::int32_t CVyxNetSocket::AddressText(char* text, bool peer) const {
  text[0] = '\0';
  if (!m_open) return 0;
  win::sockaddr_in a{};
  int length = sizeof a;
  const int r = peer ? win::getpeername(m_handle, reinterpret_cast<win::sockaddr*>(&a), &length)
                     : win::getsockname(m_handle, reinterpret_cast<win::sockaddr*>(&a), &length);
  if (r != 0) return 0;
  const char* dotted = win::inet_ntoa(a.sin_addr);
  if (dotted == nullptr || dotted[0] == '\0') return 0;
  std::strncpy(text, dotted, 16);
  text[16] = '\0';
  return 1;
}

std::int32_t CVyxNetSocket::LocalAddressText(char* text) const { return AddressText(text, false); }
std::int32_t CVyxNetSocket::PeerAddressText(char* text) const { return AddressText(text, true); }

CVyxSocketPair::~CVyxSocketPair() {
  tcp.Close();
  udp.Close();
  RunDestroyCallback();
}

std::int32_t CVyxSocketPair::CloseBoth() {
  // Both are closed before the results are joined, so a failure of the first does not leave the
  // second open.
  const std::int32_t a = tcp.Close();
  const std::int32_t b = udp.Close();
  return a == -1 || b == -1 ? -1 : 1;
}
