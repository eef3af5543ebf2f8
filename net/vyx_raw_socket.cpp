#include "net/vyx_raw_socket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "net/line_assembly.h"
#include "net/vyx_library.h"

CVyxSocket::CVyxSocket(CVyxLibrary& root) : m_root(root) { root.LinkSocket(this); }

CVyxSocket::~CVyxSocket() {
  m_root.UnlinkSocket(this);
  m_sockets.CloseBoth();
  RunDestroyCallback();
}

// A run that is asked to end stops waiting at once; waits go in slices of at most 100 ms so
// that the request is seen.
std::int32_t CVyxSocket::TimeLeft(std::int64_t start) const {
  if (m_root.StopRequested()) return 0;
  const std::int64_t left = static_cast<std::int64_t>(m_timeOut) - (CVyxStats::Now() - start);
  return left > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(left, 100)) : 0;
}

bool CVyxSocket::WaitFor(int which, std::int32_t ms) const {
  const win::SOCKET s = m_sockets.tcp.Handle();
  if (s == win::INVALID_SOCKET) return false;
  win::fd_set set, failed;
  win::FdZero(&set);
  win::FdSet(s, &set);
  win::FdZero(&failed);
  win::FdSet(s, &failed);
  const win::timeval wait{ms / 1000, (ms % 1000) * 1000};
  // A wait for writability also ends when the stream fails.
  const int n = win::select(0, which == 0 ? &set : nullptr, which == 1 ? &set : nullptr,
                            which == 1 || which == 2 ? &failed : nullptr, &wait);
  return n > 0;
}

void CVyxSocket::Connect(const char* host, std::int32_t port) {
  m_role = kClient;
  m_connected = 0;
  const std::int32_t started = m_sockets.ConnectTcp(host, port);
  if (!Blocking()) return;
  // A connect that failed at once (a bad port, no socket) has nothing to wait for.
  if (started == -1 && win::WSAGetLastError() != win::WSAEWOULDBLOCK) return;
  const std::int64_t start = CVyxStats::Now();
  for (;;) {
    // The failure first: the test of the stream reads (and so clears) a pending error.
    if (m_sockets.HasException() == 1) return;
    if (m_sockets.IsTcpWritableAndOpen() == 1) {
      m_connected = 1;
      m_root.DispatchEvent(kVyxEventSocketConnected, this);
      return;
    }
    const std::int32_t left = TimeLeft(start);
    if (left == 0) return;
    // Writable but not open: the connect has ended in an error.
    if (WaitFor(1, left) && m_sockets.IsTcpWritableAndOpen() != 1) return;
  }
}

std::int32_t CVyxSocket::Listen(std::int32_t port) {
  m_role = kListening;
  return m_sockets.ListenTcp(port);
}

CVyxSocket* CVyxSocket::Accept() {
  auto* accepted = new (std::nothrow) CVyxSocket(m_root);
  if (accepted == nullptr) return nullptr;
  accepted->m_role = kAccepted;
  accepted->m_connected = 1;
  const std::int64_t start = CVyxStats::Now();
  for (;;) {
    if (m_sockets.Accept(accepted->m_sockets) == 1) break;
    if (!Blocking() || m_sockets.HasException() == 1) break;
    const std::int32_t left = TimeLeft(start);
    if (left == 0) break;
    WaitFor(0, left);
  }
  return accepted;
}

std::int32_t CVyxSocket::SendNow(const std::uint8_t* bytes, std::int32_t count) {
  const std::int64_t start = CVyxStats::Now();
  std::int32_t sent = 0;
  while (sent < count) {
    const std::int32_t n = m_sockets.SendTcp(bytes + sent, count - sent);
    if (n > 0) {
      m_stats.AddOut(n);
      sent += n;
      continue;
    }
    // A full stream is waited for (the rest goes from the first unsent byte); any other
    // failure ends the send.
    if (n < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK) break;
    const std::int32_t left = TimeLeft(start);
    if (left == 0) break;
    WaitFor(1, left);
  }
  return sent;
}

std::int32_t CVyxSocket::Send(const void* bytes, std::int32_t count) {
  if (count <= 0) return 0;
  if (!Blocking()) return m_sendQueue.Push(bytes, count) ? count : 0;
  return SendNow(static_cast<const std::uint8_t*>(bytes), count);
}

std::int32_t CVyxSocket::SendLine(const void* bytes, std::int32_t count) {
  std::vector<std::uint8_t> line;
  try {
    line.resize(static_cast<std::size_t>(std::max(count, 0)) + 2);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (count > 0) std::memcpy(line.data(), bytes, static_cast<std::size_t>(count));
  line[line.size() - 2] = '\r';
  line[line.size() - 1] = '\n';
  return Send(line.data(), static_cast<std::int32_t>(line.size()));
}

std::int32_t CVyxSocket::Receive(void* buffer, std::int32_t size) {
  const std::int64_t start = CVyxStats::Now();
  std::int32_t n = m_sockets.ReceiveTcp(buffer, size);
  while (n == 0 && Blocking()) {
    const std::int32_t left = TimeLeft(start);
    if (left == 0) break;
    if (!WaitFor(0, left)) continue;
    // Readable and still nothing: the peer closed, and nothing more will come.
    n = m_sockets.ReceiveTcp(buffer, size);
    if (n == 0) break;
  }
  if (n > 0) m_stats.AddIn(n);
  return n;
}

std::string CVyxSocket::ReceiveLine() {
  CLineAssembly line;
  const std::int64_t start = CVyxStats::Now();
  std::uint8_t peek[4096];
  for (;;) {
    // Look at what waits, take the bytes up to the end of the line and leave the rest.
    const win::SOCKET s = m_sockets.tcp.Handle();
    const int waiting = s == win::INVALID_SOCKET ? -1 : win::recv(s, reinterpret_cast<char*>(peek), sizeof peek, win::MSG_PEEK);
    if (waiting > 0) {
      const std::size_t used = line.Feed(peek, static_cast<std::size_t>(waiting));
      m_sockets.ReceiveTcp(peek, static_cast<std::int32_t>(used));
      if (line.Complete()) break;
      continue;
    }
    if (waiting < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK) break;
    if (waiting == 0) break;  // the peer closed
    const std::int32_t left = TimeLeft(start);
    if (left == 0) break;
    WaitFor(0, left);
  }
  if (!line.Line().empty()) m_stats.AddIn(static_cast<std::int32_t>(line.Line().size()));
  return line.Line();
}

const char* CVyxSocket::LocalAddress() {
  m_sockets.TcpLocalAddressText(m_localAddress);
  return m_localAddress;
}

const char* CVyxSocket::RemoteAddress() {
  m_sockets.TcpPeerAddressText(m_remoteAddress);
  return m_remoteAddress;
}

std::int32_t CVyxSocket::Poll() {
  if (m_connected != 0 && m_role != kListening) {
    if (m_sockets.HasTcpPendingData() == 1) {
      m_root.DispatchEvent(kVyxEventSocketReceived, this);
      if (!m_root.IsLinked(this)) return 1;
    }
    if (m_sockets.IsTcpWritableAndOpen() != 1) {
      m_connected = 0;
      m_root.DispatchEvent(kVyxEventSocketDisconnected, this);
      return 1;
    }
    if (!Blocking()) {
      DrainSendQueue(
          m_sendQueue, m_writeOffset,
          [this](const std::uint8_t* bytes, std::int32_t n) { return m_sockets.SendTcp(bytes, n); },
          [this](std::int32_t n) { m_stats.AddOut(n); });
    }
    return 1;
  }
  if (m_role == kListening) {
    if (m_sockets.IsTcpReadable() == 1) m_root.DispatchEvent(kVyxEventSocketAccepted, this);
  } else if (m_sockets.IsTcpWritableAndOpen() == 1) {
    m_connected = 1;
    m_root.DispatchEvent(kVyxEventSocketConnected, this);
  }
  return 1;
}
