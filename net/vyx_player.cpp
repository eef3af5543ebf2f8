/*
 * Runs the client side of the protocol: a player owns a socket pair, its channels and, in those,
 * the records of their members. Poll gathers stream bytes in m_input, HandleMessage turns one
 * message into changes of that tree and an event, and outgoing messages are built in the player's
 * m_scratch, queued and drained by Poll, while datagrams bypass the queue. Objects link themselves
 * in when built and out when destroyed, and being alive means being found in these lists. Handlers
 * may delete the player, so after dispatching, the polling methods test for it and answer 0.
 */
#include "net/vyx_player.h"

#include <cstring>
#include <new>

#include "net/vyx_protocol.h"
#include "net/vyx_server.h"

namespace {

using vyx::Frame;

std::string TextAt(const CVyxBuffer& buffer, std::int32_t offset, std::uint32_t n) {
  const char* start = reinterpret_cast<const char*>(buffer.Data() + offset);
  return std::string(start, strnlen(start, n));
}

std::int32_t TextLength(const char* text) { return static_cast<std::int32_t>(std::strlen(text)); }

bool SameAddress(const char* sender, const std::string& address) {
  return !address.empty() && address == sender;
}

}  // namespace

// Player -----------------------------------------------------------------------------------------

CVyxPlayer::CVyxPlayer(const char* host, std::int32_t port, const char* name, CVyxContext& context)
    : m_context(context), m_name(name != nullptr ? name : ""), m_port(port), m_sockets(new CVyxSocketPair) {
  // Datagrams use the port after the stream's: with port 5000, TCP connects to 5000 and UDP binds
  // 5001. Connecting is not finished here; Poll notices when the stream becomes writable.
  m_sockets->BindUdp(port + 1);
  m_sockets->ConnectTcp(host, port);
  CVyxPlayer** tail = &context.m_players;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
}

CVyxPlayer::~CVyxPlayer() {
  // Reported first, before the channels are deleted, so a handler can still look at them.
  Root().DispatchEvent(vyx::kEventDisconnected, this);
  if (IsAlive()) {
    // The channels go while the player is still linked, so each finds itself alive and unlinks;
    // their leaves are discarded with the queue.
    while (m_channels != nullptr) delete m_channels;
    for (CVyxPlayer** link = &m_context.m_players; *link != nullptr; link = &(*link)->m_next) {
      if (*link != this) continue;
      *link = m_next;
      break;
    }
  }
  delete m_sockets;
  RunDestroyCallback();
}

bool CVyxPlayer::IsAlive() const {
  for (const CVyxContext* c = Root().FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxPlayer* p = c->FirstPlayer(); p != nullptr; p = p->m_next)
      if (p == this) return true;
  return false;
}

const char* CVyxPlayer::LocalAddress() {
  // Asked of the socket while the stream is connected and then kept, so the text outlives the
  // connection.
  if (!m_haveLocal && m_connected) m_haveLocal = m_sockets->TcpLocalAddressText(m_localAddress) == 1;
  return m_haveLocal ? m_localAddress : nullptr;
}

const char* CVyxPlayer::ServerAddress() {
  if (!m_haveServer && m_connected) m_haveServer = m_sockets->TcpPeerAddressText(m_serverAddress) == 1;
  return m_haveServer ? m_serverAddress : nullptr;
}

// Answers 1 to go on and 0 when the context must drop the player. The order matters: replies that
// HandleMessage queues can leave with the drain of the same round, and an overflow they cause is
// seen right after it.
std::int32_t CVyxPlayer::Poll() {
  if (m_overflow) return 0;
  if (m_connected) {
    if (m_sockets->IsTcpClosedOrFailed() == 1) {
      m_connected = false;
      return 0;
    }
  } else if (m_sockets->IsTcpWritableAndOpen() == 1) {
    m_connected = true;
  }
  const bool backedUp = Root().EventsBackedUp();
  if (!backedUp) {
    // With kMaxMessage bytes or more waiting nothing is read, so TCP's own flow control holds the
    // server back until messages are handled, at most one per round. While events are backed up,
    // reading and handling both pause.
    if (m_input.Size() < vyx::kMaxMessage) {
      const std::int32_t n = m_sockets->ReceiveTcp(m_receive, sizeof m_receive);
      if (n > 0 && !TakeBytes(m_receive, n)) return 0;
    }
    if (m_input.Size() > 0 && HandleMessage() != 1) return 0;
  }
  // The stream may take part of a block. Of 100 bytes with 60 taken, m_writeOffset becomes 60 and
  // m_queuedBytes falls by 60; the next round offers the other 40 and removes the block once they
  // are gone.
  DrainSendQueue(
      m_queue, m_writeOffset, [this](const void* bytes, std::int32_t n) { return m_sockets->SendTcp(bytes, n); },
      [this](std::int32_t n) {
        m_queuedBytes -= n;
        CountOut(n);
      });
  if (m_overflow) return 0;
  char sender[32];
  for (std::int32_t i = 0; i < vyx::kMaxDatagramsPerRound; ++i) {
    const std::int32_t n = m_sockets->ReceiveUdpFrom(m_receive, sizeof m_receive, sender);
    if (n <= 0) break;
    m_stats.AddIn(n);
    m_context.Stats().AddIn(n);
    // Unlike stream data, datagrams are still read and counted while events are backed up, but
    // they are then dropped.
    if (backedUp || m_receive[0] != vyx::kAddressedBlast) continue;
    if (HandleDatagram(m_receive, n, sender) == 0) return 0;
  }
  return 1;
}

void CVyxPlayer::Queue(const CVyxBuffer& message) {
  if (m_overflow) return;
  // The limit covers unsent bytes, and reaching it exactly is allowed. Beyond it, or without
  // memory, the player is marked and later messages are ignored; Poll then answers 0, so the
  // stream ends instead of going on with a gap. Push copies the bytes, which frees m_scratch for
  // the next message.
  if (m_queuedBytes + message.Size() > vyx::kMaxSendQueue || !m_queue.Push(message.Data(), message.Size())) {
    m_overflow = true;
    return;
  }
  m_queuedBytes += message.Size();
}

void CVyxPlayer::CountOut(std::int32_t n) {
  m_stats.AddOut(n);
  m_context.Stats().AddOut(n);
}

std::int32_t CVyxPlayer::ChannelCount() const {
  std::int32_t n = 0;
  for (const CVyxChannel* c = m_channels; c != nullptr; c = c->m_next) ++n;
  return n;
}

CVyxChannel* CVyxPlayer::ChannelAt(std::int32_t index) const {
  CVyxChannel* c = index >= 0 ? m_channels : nullptr;
  for (; c != nullptr && index > 0; --index) c = c->m_next;
  return c;
}

// The channel is returned before the server has confirmed it: its session id stays 0 until
// kYouJoined arrives.
CVyxChannel* CVyxPlayer::SignOn(const char* session) { return new (std::nothrow) CVyxChannel(session, *this); }

void CVyxPlayer::SendText(const char* text, std::uint16_t code) {
  vyx::BuildTextToServer(m_scratch, code, text);
  Queue(m_scratch);
}

void CVyxPlayer::BlastText(const char* text, std::uint16_t code) {
  const std::int32_t sent = SendDatagram(2, code, 0, m_userId, 0, text, TextLength(text), ServerAddress());
  // A datagram delivered inside the context answers 0 and so does not count as traffic.
  if (sent > 0) CountOut(sent);
}

std::int32_t CVyxPlayer::SendDatagram(int kind, std::uint16_t code, std::uint32_t session, std::uint32_t from,
                                      std::uint32_t to, const void* data, std::int32_t n, const char* address) {
  CVyxBuffer datagram;
  if (kind == 2) {
    vyx::BuildBlastToServer(datagram, code, from, data, n);
  } else {
    vyx::BuildAddressedBlast(datagram, code, session, from, to, data, n);
  }
  // A receiver in the same context is reached by a direct call, with a null sender to mark it as
  // local. If users 7 and 9 are both players here, a blast from 7 to 9 runs HandleDatagram of 9 at
  // once and nothing is sent. With to 0 the receiver is the server that holds this player.
  if (to != 0) {
    if (CVyxPlayer* player = m_context.FindPlayer(to)) {
      player->HandleDatagram(datagram.Data(), datagram.Size(), nullptr);
      return 0;
    }
  } else if (CVyxServer* server = m_context.ServerHolding(m_userId)) {
    server->HandleDatagram(datagram.Data(), datagram.Size(), nullptr);
    return 0;
  }
  return vyx::SendDatagram(*m_sockets, datagram.Data(), datagram.Size(), address);
}

std::int32_t CVyxPlayer::HandleDatagram(const std::uint8_t* bytes, std::int32_t n, const char* sender) {
  if (n < vyx::kAddressedBlastHeader || bytes[0] != vyx::kAddressedBlast || !m_datagram.Assign(bytes, n)) return 1;
  const CVyxBuffer& d = m_datagram;
  std::uint16_t code = static_cast<std::uint16_t>(d.ReadU16(1));
  const std::uint32_t session = d.ReadU32(3);
  const std::uint32_t from = d.ReadU32(7);
  const std::uint32_t to = d.ReadU32(11);
  if (to == 0) {
    if (CVyxServer* server = m_context.ServerHolding(m_userId)) server->HandleDatagram(bytes, n, sender);
    return IsAlive() ? 1 : 0;
  }
  // Sockets bound with SO_REUSEADDR can share a port, so a datagram for another player of the
  // context may arrive here; it is passed on by user id.
  if (to != m_userId) {
    if (CVyxPlayer* player = m_context.FindPlayer(to)) player->HandleDatagram(bytes, n, sender);
    return IsAlive() ? 1 : 0;
  }
  // The handler gets a separate copy, because it may send a local blast that comes back into this
  // method and overwrites m_datagram.
  const std::string data(reinterpret_cast<const char*>(d.Data()) + vyx::kAddressedBlastHeader,
                         static_cast<std::size_t>(n - vyx::kAddressedBlastHeader));
  vyx::TextRecord record{static_cast<std::int32_t>(data.size()), reinterpret_cast<const std::uint8_t*>(data.data())};
  const char* server = ServerAddress();
  // A local call counts as coming from the server. Otherwise the sender must be the stream's peer
  // address, which is unknown until the stream is connected.
  const bool fromServer = sender == nullptr || (server != nullptr && std::strcmp(sender, server) == 0);
  if (from == 0) {
    if (!fromServer) return 1;
    Root().DispatchEvent(vyx::kEventMsgFromServer, this, &record, &code);
    return IsAlive() ? 1 : 0;
  }
  for (CVyxChannel* c = m_channels; c != nullptr; c = c->m_next) {
    if (c->m_sessionId != session) continue;
    CVyxUser* user = c->FindUser(from);
    if (user == nullptr) continue;
    // A member's blast is accepted when it came through the server or straight from the address
    // stored for that member.
    if (!fromServer && !SameAddress(sender, user->m_address)) return 1;
    Root().DispatchEvent(vyx::kEventMessage, this, user, &record, &code);
    return IsAlive() ? 1 : 0;
  }
  return 1;
}

bool CVyxPlayer::TakeBytes(const void* bytes, std::int32_t n) {
  if (!m_input.AppendBytes(bytes, n)) return false;
  m_stats.AddIn(n);
  m_context.Stats().AddIn(n);
  return true;
}

// Takes at most one message: 1 when it was handled or is not yet complete, 0 when a handler ended
// the player, -1 when the message is bad. Fields are copied out before Cut removes them, and Cut
// comes before the event, so a handler finds m_input already moved on.
std::int32_t CVyxPlayer::HandleMessage() {
  const Frame frame = vyx::FrameFromServer(m_input);
  if (frame.state == Frame::kIncomplete) return 1;
  if (frame.state == Frame::kBad) return -1;
  const CVyxBuffer& in = m_input;
  switch (in.ReadU8(0)) {
    case vyx::kHello: {
      const std::uint32_t id = in.ReadU32(3);
      if (id == 0) return -1;  // 0 names the server, never a player
      m_version = static_cast<std::uint16_t>(in.ReadU16(1));
      m_userId = id;
      m_input.Cut(0, frame.total);
      vyx::BuildHello(m_scratch, m_name.c_str());
      Queue(m_scratch);
      Root().DispatchEvent(vyx::kEventConnected, this);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kMotd:
      m_motd = TextAt(in, 5, in.ReadU32(1));
      m_input.Cut(0, frame.total);
      return 1;
    case vyx::kText: {
      std::uint16_t code = static_cast<std::uint16_t>(in.ReadU16(1));
      const std::uint32_t session = in.ReadU32(3);
      const std::uint32_t from = in.ReadU32(7);
      // The text starts after 15 bytes: type 1, code 2, session 4, sender 4 and length 4.
      const std::string data(reinterpret_cast<const char*>(in.Data()) + 15, in.ReadU32(11));
      m_input.Cut(0, frame.total);
      vyx::TextRecord record{static_cast<std::int32_t>(data.size()), reinterpret_cast<const std::uint8_t*>(data.data())};
      if (from == 0) {
        Root().DispatchEvent(vyx::kEventMsgFromServer, this, &record, &code);
        return IsAlive() ? 1 : 0;
      }
      for (CVyxChannel* c = m_channels; c != nullptr; c = c->m_next) {
        if (c->m_sessionId != session) continue;
        if (CVyxUser* user = c->FindUser(from)) {
          Root().DispatchEvent(vyx::kEventMessage, this, user, &record, &code);
          return IsAlive() ? 1 : 0;
        }
      }
      return 1;
    }
    case vyx::kYouJoined: {
      const std::uint32_t id = in.ReadU32(1);
      const std::uint32_t session = in.ReadU32(5);
      const std::uint32_t master = in.ReadU32(9);
      const std::uint32_t n = in.ReadU32(13);
      // Three texts follow each other, so later offsets add up the earlier lengths. With a 3-byte
      // name and a 9-byte address, the name is at 17, the address length at 20, the address at 24,
      // the length of the session name at 33 and that name at 37.
      const std::string name = TextAt(in, 17, n);
      const std::uint32_t m = in.ReadU32(17 + static_cast<std::int32_t>(n));
      const std::string address = TextAt(in, 21 + static_cast<std::int32_t>(n), m);
      const std::uint32_t k = in.ReadU32(21 + static_cast<std::int32_t>(n + m));
      const std::string sessionName = TextAt(in, 25 + static_cast<std::int32_t>(n + m), k);
      m_input.Cut(0, frame.total);
      // The confirmation names the session by text, so it goes to the first channel of that name
      // still without an id; two waiting under one name are served in the order they signed on.
      CVyxChannel* channel = m_channels;
      while (channel != nullptr && (channel->m_sessionId != 0 || channel->m_name != sessionName)) channel = channel->m_next;
      if (channel == nullptr) {
        // Its channel was closed before the join was confirmed: leave at once.
        if (session != 0) {
          vyx::BuildLeave(m_scratch, session);
          Queue(m_scratch);
        }
        return 1;
      }
      channel->m_sessionId = session;
      new (std::nothrow) CVyxUser(id, name, address, *channel);
      // The master may be a member who is not listed yet. The member messages carry a master id
      // too and set m_master once that user is found.
      if (CVyxUser* user = channel->FindUser(master)) channel->m_master = user;
      Root().DispatchEvent(vyx::kEventSignedOn, this, channel);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kMemberThere:
    case vyx::kMemberJoined: {
      const bool there = in.ReadU8(0) == vyx::kMemberThere;
      const std::uint32_t id = in.ReadU32(1);
      const std::uint32_t session = in.ReadU32(5);
      const std::uint32_t master = in.ReadU32(9);
      const std::uint32_t n = in.ReadU32(13);
      const std::string name = TextAt(in, 17, n);
      const std::uint32_t m = in.ReadU32(17 + static_cast<std::int32_t>(n));
      const std::string address = TextAt(in, 21 + static_cast<std::int32_t>(n), m);
      m_input.Cut(0, frame.total);
      // Session 0 is refused, as it would match a channel whose join is not confirmed.
      CVyxChannel* channel = m_channels;
      while (channel != nullptr && (session == 0 || channel->m_sessionId != session)) channel = channel->m_next;
      if (channel == nullptr) return 1;
      auto* user = new (std::nothrow) CVyxUser(id, name, address, *channel);
      if (CVyxUser* chief = channel->FindUser(master)) channel->m_master = chief;
      if (user == nullptr) return 1;
      Root().DispatchEvent(there ? vyx::kEventUserIsOn : vyx::kEventUserJoined, channel, user);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kLeave: {
      const std::uint32_t id = in.ReadU32(1);
      const std::uint32_t session = in.ReadU32(5);
      const std::uint32_t master = in.ReadU32(9);
      m_input.Cut(0, frame.total);
      return MemberLeft(id, session, master);
    }
    case vyx::kRename: {
      const std::uint32_t id = in.ReadU32(1);
      const std::string name = TextAt(in, 9, in.ReadU32(5));
      m_input.Cut(0, frame.total);
      // A user met in several channels has a record in each, so the rename is applied and reported
      // once per channel. The old name passed to the handler is a local copy that lasts for the
      // call.
      for (CVyxChannel* c = m_channels; c != nullptr;) {
        CVyxChannel* nextChannel = c->m_next;
        for (CVyxUser* u = c->m_users; u != nullptr;) {
          CVyxUser* nextUser = u->m_next;
          if (u->m_userId == id) {
            const std::string old = u->m_name;
            u->m_name = name;
            Root().DispatchEvent(vyx::kEventNameChanged, c, u, const_cast<char*>(old.c_str()));
            if (!IsAlive()) return 0;
          }
          u = nextUser;
        }
        c = nextChannel;
      }
      return 1;
    }
    default:
      return -1;
  }
}

std::int32_t CVyxPlayer::MemberLeft(std::uint32_t user, std::uint32_t session, std::uint32_t master) {
  if (session == 0) return 1;
  for (CVyxChannel* c = m_channels; c != nullptr;) {
    CVyxChannel* next = c->m_next;
    if (c->m_sessionId != session) {
      c = next;
      continue;
    }
    // Set before the event, so a handler already sees the new master; null when that id is not
    // listed.
    c->m_master = c->FindUser(master);
    CVyxUser* record = c->FindUser(user);
    if (record != nullptr) {
      // The player's own leave raises no user-left event; deleting the channel reports the
      // sign-off instead.
      if (user != m_userId) {
        Root().DispatchEvent(vyx::kEventUserLeft, c, record);
        if (!IsAlive()) return 0;
      }
      if (record->IsAlive()) delete record;
      if (user == m_userId && c->IsAlive()) delete c;
      return IsAlive() ? 1 : 0;
    }
    // The player's own leave closes the channel even without a user record for it, as after a
    // failed allocation in kYouJoined.
    if (user == m_userId) {
      delete c;
      return IsAlive() ? 1 : 0;
    }
    c = next;
  }
  return 1;
}

// Channel ----------------------------------------------------------------------------------------

CVyxChannel::CVyxChannel(const char* session, CVyxPlayer& player)
    : m_root(player.Root()), m_player(player), m_name(session != nullptr ? session : "") {
  vyx::BuildJoin(player.m_scratch, m_name.c_str());
  player.Queue(player.m_scratch);
  CVyxChannel** tail = &player.m_channels;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
}

CVyxChannel::~CVyxChannel() {
  // Reported before anything is taken apart, so a handler still finds the session id and the
  // users.
  m_player.Root().DispatchEvent(vyx::kEventSignedOff, &m_player, this);
  if (IsAlive()) {
    // Before the join is confirmed there is no session to leave; the confirmation is answered
    // with a leave when it comes.
    if (m_sessionId != 0) {
      vyx::BuildLeave(m_player.m_scratch, m_sessionId);
      m_player.Queue(m_player.m_scratch);
    }
    // Unlinked before the users are deleted, so the channel and its users already count as not
    // alive when the users' destroy callbacks run.
    for (CVyxChannel** link = &m_player.m_channels; *link != nullptr; link = &(*link)->m_next) {
      if (*link != this) continue;
      *link = m_next;
      break;
    }
    while (m_users != nullptr) delete m_users;
  }
  RunDestroyCallback();
}

bool CVyxChannel::IsAlive() const {
  for (const CVyxContext* c = m_root.FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxPlayer* p = c->FirstPlayer(); p != nullptr; p = p->Next())
      for (const CVyxChannel* k = p->m_channels; k != nullptr; k = k->m_next)
        if (k == this) return true;
  return false;
}

void CVyxChannel::SendText(const char* text, std::uint16_t code) {
  vyx::BuildTextToSession(m_player.m_scratch, code, m_sessionId, text);
  m_player.Queue(m_player.m_scratch);
}

void CVyxChannel::BlastText(const char* text, std::uint16_t code) {
  const std::int32_t sent = m_player.SendDatagram(1, code, m_sessionId, m_player.m_userId, 0, text, TextLength(text),
                                                  m_player.ServerAddress());
  if (sent > 0) m_player.CountOut(sent);
}

std::int32_t CVyxChannel::UserCount() const {
  std::int32_t n = 0;
  for (const CVyxUser* u = m_users; u != nullptr; u = u->m_next) ++n;
  return n;
}

CVyxUser* CVyxChannel::UserAt(std::int32_t index) const {
  CVyxUser* u = index >= 0 ? m_users : nullptr;
  for (; u != nullptr && index > 0; --index) u = u->m_next;
  return u;
}

CVyxUser* CVyxChannel::FindUser(std::uint32_t id) const {
  for (CVyxUser* u = m_users; u != nullptr; u = u->m_next)
    if (u->m_userId == id) return u;
  return nullptr;
}

bool CVyxChannel::IsMaster() const { return m_master != nullptr && m_master->m_userId == m_player.m_userId; }

// User -------------------------------------------------------------------------------------------

CVyxUser::CVyxUser(std::uint32_t id, const std::string& name, const std::string& address, CVyxChannel& channel)
    : m_root(channel.m_root), m_channel(channel), m_userId(id), m_name(name) {
  if (address == "127.0.0.1") {
    const char* server = channel.m_player.ServerAddress();
    m_address = server != nullptr ? server : "";
  } else if (vyx::IsDottedIPv4(address.c_str())) {
    m_address = address;
  }
  CVyxUser** tail = &channel.m_users;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
}

CVyxUser::~CVyxUser() {
  for (CVyxUser** link = &m_channel.m_users; *link != nullptr; link = &(*link)->m_next) {
    if (*link != this) continue;
    *link = m_next;
    break;
  }
  // Without this, IsMaster would follow a pointer to a deleted record.
  if (m_channel.m_master == this) m_channel.m_master = nullptr;
  RunDestroyCallback();
}

bool CVyxUser::IsAlive() const {
  for (const CVyxContext* c = m_root.FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxPlayer* p = c->FirstPlayer(); p != nullptr; p = p->Next())
      for (const CVyxChannel* k = p->m_channels; k != nullptr; k = k->m_next)
        for (const CVyxUser* u = k->m_users; u != nullptr; u = u->m_next)
          if (u == this) return true;
  return false;
}

void CVyxUser::SendText(const char* text, std::uint16_t code) {
  CVyxPlayer& player = m_channel.m_player;
  // This goes to the server over the stream, which passes it on by session and user id, while
  // BlastText aims at the member's own address.
  vyx::BuildTextToMember(player.m_scratch, code, m_channel.m_sessionId, m_userId, text);
  player.Queue(player.m_scratch);
}

void CVyxUser::BlastText(const char* text, std::uint16_t code) {
  CVyxPlayer& player = m_channel.m_player;
  const std::int32_t sent = player.SendDatagram(1, code, m_channel.m_sessionId, player.m_userId, m_userId, text,
                                                TextLength(text), m_address.empty() ? nullptr : m_address.c_str());
  if (sent > 0) player.CountOut(sent);
}
