// CVyxSocket: a plain TCP socket of the network library for scripts that speak their own
// protocol. In blocking mode (1) each operation waits until it is done or the time-out passes;
// in queued mode (every other mode) operations return at once, sends are queued and the polling
// round writes them out. The polling round raises the socket events 18 to 21.
#pragma once

#include <cstdint>
#include <string>

#include "net/vyx_buffer.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_object.h"
#include "net/vyx_stats.h"

class CVyxLibrary;

class CVyxSocket : public CVyxObject {
 public:
  enum Role : std::uint16_t { kClient = 0, kListening = 1, kAccepted = 2 };

  explicit CVyxSocket(CVyxLibrary& root);
  ~CVyxSocket() override;

  void SetMode(std::int32_t mode) { m_mode = static_cast<std::uint16_t>(mode); }
  std::int32_t Mode() const { return m_mode; }
  void SetTimeOut(std::int32_t milliseconds) { m_timeOut = milliseconds; }
  void Connect(const char* host, std::int32_t port);
  std::int32_t Listen(std::int32_t port);
  // A new socket of the same root for the accepted stream, answered even when nothing was
  // accepted (its next poll reports it disconnected); null only when memory runs out.
  CVyxSocket* Accept();
  // Bytes written in blocking mode; the count queued otherwise.
  std::int32_t Send(const void* bytes, std::int32_t count);
  std::int32_t SendLine(const void* bytes, std::int32_t count);
  // Receives up to size bytes into buffer: the count, 0 when nothing came, -1 on an error.
  std::int32_t Receive(void* buffer, std::int32_t size);
  // The next line without its CR LF, or an empty text when none came in time.
  std::string ReceiveLine();
  const char* LocalAddress();
  const char* RemoteAddress();
  std::int32_t IsConnected() const { return m_connected; }
  void Disconnect() { m_sockets.CloseBoth(); }
  // One polling round; always 1.
  std::int32_t Poll();

  std::uint16_t GetRole() const { return m_role; }
  CVyxStats& Stats() { return m_stats; }
  CVyxLibrary& Root() const { return m_root; }

 private:
  friend class CVyxLibrary;
  bool Blocking() const { return m_mode == 1; }
  // Milliseconds to wait next of a time-out that started at start (0 when it has passed or the
  // run is asked to end).
  std::int32_t TimeLeft(std::int64_t start) const;
  // Waits up to ms for the stream to become readable (0), writable (1) or to fail (2).
  bool WaitFor(int which, std::int32_t ms) const;
  std::int32_t SendNow(const std::uint8_t* bytes, std::int32_t count);

  CVyxLibrary& m_root;
  char m_localAddress[17] = {};
  char m_remoteAddress[17] = {};
  std::uint16_t m_role = kClient;
  std::uint16_t m_mode = 1;
  std::uint16_t m_connected = 0;
  std::int32_t m_timeOut = 5000;
  CVyxSocketPair m_sockets;
  CVyxSocket* m_next = nullptr;
  CVyxSendQueue m_sendQueue;
  std::int32_t m_writeOffset = 0;
  CVyxStats m_stats;
};
