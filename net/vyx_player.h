// The client side of the Vyx protocol: a player (CVyxPlayer) with one stream to its server and a
// datagram socket on port P + 1, a channel (CVyxChannel) for every session it signed on to, and in
// every channel a user record (CVyxUser) for each member the server announced, itself included.
#pragma once

#include <cstdint>
#include <string>

#include "net/vyx_buffer.h"
#include "net/vyx_library.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_object.h"
#include "net/vyx_stats.h"

class CVyxChannel;
class CVyxUser;

class CVyxPlayer : public CVyxObject {
 public:
  CVyxPlayer(const char* host, std::int32_t port, const char* name, CVyxContext& context);
  ~CVyxPlayer() override;

  // One round. 0 asks the polling round to destroy the player.
  std::int32_t Poll();

  CVyxContext& Context() const { return m_context; }
  CVyxLibrary& Root() const { return m_context.Root(); }
  CVyxPlayer* Next() const { return m_next; }
  std::uint32_t UserId() const { return m_userId; }
  const std::string& Name() const { return m_name; }
  const std::string& Motd() const { return m_motd; }
  std::int32_t Port() const { return m_port; }
  bool Connected() const { return m_connected; }
  std::uint16_t Version() const { return m_version; }
  CVyxStats& Stats() { return m_stats; }
  // The stream's own and peer addresses, read the first time they are asked once connected;
  // null before.
  const char* LocalAddress();
  const char* ServerAddress();

  CVyxChannel* SignOn(const char* session);
  void SendText(const char* text, std::uint16_t code);
  void BlastText(const char* text, std::uint16_t code);
  // kind 2: blast to the server; else type 1. In-process destinations get it directly (answer 0).
  std::int32_t SendDatagram(int kind, std::uint16_t code, std::uint32_t session, std::uint32_t from, std::uint32_t to,
                            const void* data, std::int32_t n, const char* address);
  // A type 1 datagram; sender is the address it came from, or null in-process. 0 when the
  // player is gone afterwards.
  std::int32_t HandleDatagram(const std::uint8_t* bytes, std::int32_t n, const char* sender);

  std::int32_t ChannelCount() const;
  CVyxChannel* ChannelAt(std::int32_t index) const;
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
  friend class CVyxChannel;
  friend class CVyxUser;
  // 1 handled (or waiting), 0 the player is gone, -1 a protocol error.
  std::int32_t HandleMessage();
  std::int32_t MemberLeft(std::uint32_t user, std::uint32_t session, std::uint32_t master);

  CVyxContext& m_context;
  bool m_connected = false;
  bool m_overflow = false;
  std::uint16_t m_version = 0;
  std::string m_motd = " ";
  bool m_haveLocal = false;
  bool m_haveServer = false;
  char m_localAddress[17] = {};
  char m_serverAddress[17] = {};
  std::uint32_t m_userId = 0;
  std::string m_name;
  std::int32_t m_port;
  CVyxChannel* m_channels = nullptr;
  CVyxPlayer* m_next = nullptr;
  CVyxSocketPair* m_sockets;
  CVyxSendQueue m_queue;
  std::int64_t m_queuedBytes = 0;
  CVyxBuffer m_input;
  std::int32_t m_writeOffset = 0;
  CVyxBuffer m_datagram;
  std::uint8_t m_receive[4096];
  CVyxBuffer m_scratch;
  CVyxStats m_stats;
};

class CVyxChannel : public CVyxObject {
 public:
  CVyxChannel(const char* session, CVyxPlayer& player);
  ~CVyxChannel() override;

  CVyxPlayer& Player() const { return m_player; }
  CVyxChannel* Next() const { return m_next; }
  std::uint32_t SessionId() const { return m_sessionId; }
  const std::string& Name() const { return m_name; }
  CVyxUser* Master() const { return m_master; }

  void SendText(const char* text, std::uint16_t code);
  void BlastText(const char* text, std::uint16_t code);
  std::int32_t UserCount() const;
  CVyxUser* UserAt(std::int32_t index) const;
  CVyxUser* FindUser(std::uint32_t id) const;
  bool IsMaster() const;

  bool IsAlive() const;

 private:
  friend class CVyxPlayer;
  friend class CVyxUser;
  CVyxLibrary& m_root;
  CVyxPlayer& m_player;
  std::uint32_t m_sessionId = 0;
  std::string m_name;
  CVyxChannel* m_next = nullptr;
  CVyxUser* m_master = nullptr;
  CVyxUser* m_users = nullptr;
};

class CVyxUser : public CVyxObject {
 public:
  CVyxUser(std::uint32_t id, const std::string& name, const std::string& address, CVyxChannel& channel);
  ~CVyxUser() override;

  CVyxChannel& Channel() const { return m_channel; }
  CVyxUser* Next() const { return m_next; }
  std::uint32_t UserId() const { return m_userId; }
  const std::string& Name() const { return m_name; }
  // The member's dotted address; empty when the server gave none that can be used.
  const std::string& Address() const { return m_address; }
  void SetName(const std::string& name) { m_name = name; }

  void SendText(const char* text, std::uint16_t code);
  void BlastText(const char* text, std::uint16_t code);

  bool IsAlive() const;

 private:
  friend class CVyxChannel;
  friend class CVyxPlayer;
  CVyxLibrary& m_root;
  CVyxChannel& m_channel;
  CVyxUser* m_next = nullptr;
  std::string m_address;
  std::uint32_t m_userId;
  std::string m_name;
};
