// The socket layer of the network library: Winsock start-up, one non-blocking IPv4 socket
// (CVyxNetSocket), a TCP and a UDP socket side by side (CVyxSocketPair) and host look-up. Every
// readiness test is a select with a zero time-out, so nothing here ever waits. Operations that
// wrap a socket call answer 1 or -1, tests 1 or 0, receives a byte count, 0 or -1.
#pragma once

#include <cstdint>

#include "net/vyx_object.h"
#include "platform/net/winsock.h"

std::int32_t VyxStartup();
std::int32_t VyxCleanup();
// The IPv4 address of a host text in network order; 0 (any) for an empty or unknown text.
std::uint32_t VyxResolveHost(const char* host);

class CVyxNetSocket {
 public:
  CVyxNetSocket() = default;
  ~CVyxNetSocket() { Close(); }
  CVyxNetSocket(const CVyxNetSocket&) = delete;
  CVyxNetSocket& operator=(const CVyxNetSocket&) = delete;

  std::int32_t ConnectTcp(const char* host, std::int32_t port);
  std::int32_t ListenTcp(std::int32_t port);
  std::int32_t BindUdp(std::int32_t port);
  std::int32_t Accept(CVyxNetSocket& target);
  std::int32_t Close();
  std::int32_t IsReadable() const;
  std::int32_t IsWritableAndOpen() const;
  std::int32_t HasPendingData() const;
  // 1 when the stream has ended or failed: a peek answers 0 or an error other than "would block".
  std::int32_t IsClosedOrFailed() const;
  std::int32_t HasException() const;
  std::int32_t Send(const void* bytes, std::int32_t length);
  std::int32_t Receive(void* buffer, std::int32_t size);
  std::int32_t SendTo(const void* bytes, std::int32_t length, const char* host);
  // sender receives the dotted text of the sender's address (16 bytes at least).
  std::int32_t ReceiveFrom(void* buffer, std::int32_t size, char* sender);
  // The dotted local (or peer) address into a buffer of at least 17 bytes: 1, or 0 without one.
  std::int32_t LocalAddressText(char* text) const;
  std::int32_t PeerAddressText(char* text) const;

  win::SOCKET Handle() const { return m_handle; }
  std::int32_t Port() const { return m_port; }

 private:
  std::int32_t Select(int which) const;
  std::int32_t AddressText(char* text, bool peer) const;

  win::SOCKET m_handle = win::INVALID_SOCKET;
  bool m_open = false;  // a close happens once, even though the handle is kept
  win::sockaddr_in m_address{};
  std::int32_t m_port = 0;
};

class CVyxSocketPair : public CVyxObject {
 public:
  CVyxSocketPair() = default;
  ~CVyxSocketPair() override;

  std::int32_t ConnectTcp(const char* host, std::int32_t port) { return tcp.ConnectTcp(host, port); }
  std::int32_t ListenTcp(std::int32_t port) { return tcp.ListenTcp(port); }
  std::int32_t Accept(CVyxSocketPair& target) { return tcp.Accept(target.tcp); }
  std::int32_t SendTcp(const void* bytes, std::int32_t length) { return tcp.Send(bytes, length); }
  std::int32_t ReceiveTcp(void* buffer, std::int32_t size) { return tcp.Receive(buffer, size); }
  std::int32_t IsTcpReadable() const { return tcp.IsReadable(); }
  std::int32_t IsTcpWritableAndOpen() const { return tcp.IsWritableAndOpen(); }
  std::int32_t HasTcpPendingData() const { return tcp.HasPendingData(); }
  std::int32_t IsTcpClosedOrFailed() const { return tcp.IsClosedOrFailed(); }
  std::int32_t TcpLocalAddressText(char* text) const { return tcp.LocalAddressText(text); }
  std::int32_t TcpPeerAddressText(char* text) const { return tcp.PeerAddressText(text); }
  std::int32_t BindUdp(std::int32_t port) { return udp.BindUdp(port); }
  std::int32_t SendUdpTo(const void* bytes, std::int32_t length, const char* host) {
    return udp.SendTo(bytes, length, host);
  }
  std::int32_t ReceiveUdpFrom(void* buffer, std::int32_t size, char* sender) {
    return udp.ReceiveFrom(buffer, size, sender);
  }
  std::int32_t HasException() const { return tcp.HasException() == 1 || udp.HasException() == 1 ? 1 : 0; }
  std::int32_t CloseBoth();

  CVyxNetSocket tcp;
  CVyxNetSocket udp;
};
