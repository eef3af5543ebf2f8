// The server side of the Vyx protocol: a server (CVyxServer) listening on its port P and taking
// datagrams on P + 1, a connection (CVyxConnection) for every accepted stream, and named sessions
// (CVyxSession) of connections with a master. Everything runs inside the library's polling round.
#pragma once

#include <cstdint>
#include <string>

#include "net/vyx_buffer.h"
#include "net/vyx_library.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_object.h"
#include "net/vyx_protocol.h"
#include "net/vyx_stats.h"

class CVyxConnection;
class CVyxSession;
class CVyxPlayer;

class CVyxServer : public CVyxObject {
 public:
  CVyxServer(std::int32_t port, CVyxContext& context);
  ~CVyxServer() override;

  // One round: accept, datagrams. 0 asks the polling round to destroy the server.
  std::int32_t Poll();

  CVyxContext& Context() const { return m_context; }
  CVyxLibrary& Root() const { return m_context.Root(); }
  CVyxServer* Next() const { return m_next; }
  std::int32_t Port() const { return m_port; }
  const char* LocalAddress() const { return m_localAddress; }
  const std::string& Motd() const { return m_motd; }
  void SetMotd(const char* text) { m_motd = text != nullptr ? text : ""; }
  CVyxStats& Stats() { return m_stats; }

  std::int32_t ConnectionCount() const;
  CVyxConnection* ConnectionAt(std::int32_t index) const;
  CVyxConnection* FirstConnection() const { return m_connections; }
  CVyxConnection* FindConnection(std::uint32_t userId) const;
  std::int32_t SessionCount() const;
  CVyxSession* SessionAt(std::int32_t index) const;
  CVyxSession* FindSession(std::uint32_t id) const;
  CVyxSession* FindSession(const std::string& name) const;

  void SendTextToAll(const char* text, std::uint16_t code);
  void BlastTextToAll(const char* text, std::uint16_t code);
  // Datagram type 1 to a player of this context with the to id (in-process), else to address.
  std::int32_t SendDatagram(std::uint16_t code, std::uint32_t session, std::uint32_t from, std::uint32_t to,
                            const void* data, std::int32_t n, const char* address);
  // Handles one datagram; sender is the dotted address it came from, or null for an in-process
  // delivery. 0 when the server is gone afterwards.
  std::int32_t HandleDatagram(const std::uint8_t* bytes, std::int32_t n, const char* sender);

  bool IsAlive() const;

 private:
  friend class CVyxConnection;
  friend class CVyxSession;
  friend class CVyxContext;
  void Accept();

  CVyxContext& m_context;
  std::string m_motd = vyx::kDefaultMotd;
  CVyxServer* m_next = nullptr;
  std::int32_t m_port;
  char m_localAddress[17] = {};
  CVyxSocketPair* m_sockets;
  CVyxConnection* m_connections = nullptr;
  CVyxSession* m_sessions = nullptr;
  CVyxBuffer m_datagram;
  std::uint8_t m_receive[4096];
  CVyxStats m_stats;
};

class CVyxConnection : public CVyxObject {
 public:
  // Takes the accepted socket pair.
  CVyxConnection(CVyxSocketPair* sockets, CVyxServer& server);
  ~CVyxConnection() override;

  // One round: liveness and greeting, receive, one message, send. 0 asks for its end.
  std::int32_t Poll();

  CVyxServer& Server() const { return m_server; }
  CVyxConnection* Next() const { return m_next; }
  std::uint32_t UserId() const { return m_userId; }
  const std::string& Name() const { return m_name; }
  const char* Address() const { return m_address; }
  std::uint16_t Version() const { return m_version; }
  bool Greeted() const { return m_greeted; }
  CVyxStats& Stats() { return m_stats; }

  std::int32_t SessionCount() const { return m_sessions.Count(); }
  CVyxSession* SessionAt(std::int32_t index) const;
  // The position of a session in this connection's list, or -1.
  std::int32_t IndexOf(const CVyxSession* session) const;
  void SendText(const char* text, std::uint16_t code);
  void BlastText(const char* text, std::uint16_t code);
  void SignOff(std::int32_t index);
  // Queues a whole message; beyond the queue's cap the connection is marked for dropping.
  void Queue(const CVyxBuffer& message);
  void CountOut(std::int32_t n);

  // Received stream bytes into the input buffer (false when memory runs out), and the handling
  // of the one message at its front: 1 handled or incomplete, 0 the object is gone, -1 a
  // protocol error. The polling round uses both; so do the fuzz targets.
  bool TakeBytes(const void* bytes, std::int32_t n);
  std::int32_t HandleOne() { return m_input.Size() > 0 ? HandleMessage() : 1; }
  std::int32_t InputSize() const { return m_input.Size(); }

  bool IsAlive() const;

 private:
  friend class CVyxServer;
  friend class CVyxSession;
  // 1 handled (or waiting), 0 the connection is gone, -1 a protocol error.
  std::int32_t HandleMessage();
  void Join(const std::string& name);
  void Leave(std::uint32_t session);

  CVyxLibrary& m_root;
  CVyxServer& m_server;
  CVyxSocketPair* m_sockets;
  CVyxConnection* m_next = nullptr;
  std::uint32_t m_userId;
  std::string m_name = " ";
  std::uint16_t m_version = 0;
  char m_address[17] = {};
  bool m_greeted = false;
  bool m_overflow = false;
  CVyxSendQueue m_queue;
  std::int64_t m_queuedBytes = 0;
  std::int32_t m_writeOffset = 0;
  CVyxBuffer m_input;
  CVyxBuffer m_scratch;
  CVyxKeyedList m_sessions;
  std::uint8_t m_receive[4096];
  CVyxStats m_stats;
};

class CVyxSession : public CVyxObject {
 public:
  CVyxSession(const std::string& name, CVyxConnection& first);
  ~CVyxSession() override;

  CVyxServer& Server() const { return m_server; }
  CVyxSession* Next() const { return m_next; }
  std::uint32_t Id() const { return m_id; }
  const std::string& Name() const { return m_name; }
  CVyxConnection* Master() const { return m_master; }

  // 1 when the session is still alive afterwards.
  std::int32_t AddMember(CVyxConnection& connection);
  std::int32_t RemoveMember(CVyxConnection& connection);
  std::int32_t MemberCount() const { return m_members.Count(); }
  CVyxConnection* MemberAt(std::int32_t index) const;
  CVyxConnection* FindMember(std::uint32_t userId) const;
  void SendText(const char* text, std::uint16_t code);
  void BlastText(const char* text, std::uint16_t code);
  void SignOff(std::int32_t index);

  bool IsAlive() const;

 private:
  friend class CVyxServer;
  CVyxKeyedList m_members;
  CVyxLibrary& m_root;
  CVyxServer& m_server;
  std::uint32_t m_id;
  CVyxConnection* m_master = nullptr;
  std::string m_name;
  CVyxSession* m_next = nullptr;
};
