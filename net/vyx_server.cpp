/*
 * Runs the server side of the protocol: it accepts players, groups them into sessions, relays
 * their texts and datagrams, and reports changes as events. A server owns its connections and
 * sessions in linked lists, while each connection and session also keeps a table of the other, and
 * both tables must change together. Stream input goes from Poll through HandleMessage to sessions
 * or events; output waits in each connection's queue until its Poll drains it. Events run
 * callbacks that can remove the very object at work, so after a dispatch the code asks IsAlive
 * before going on, and a Poll answer of 0 means the object is finished.
 */
#include "net/vyx_server.h"

#include <cstring>
#include <new>

#include "net/vyx_player.h"

namespace {

using vyx::Frame;

// A text field of a message: its bytes up to the first NUL, as the receivers' copies keep them.
std::string TextAt(const CVyxBuffer& buffer, std::int32_t offset, std::uint32_t n) {
  // strnlen stops at n, so a field without a NUL is not read past its end.
  const char* start = reinterpret_cast<const char*>(buffer.Data() + offset);
  return std::string(start, strnlen(start, n));
}

// Keeps NUL bytes. The copy also stays valid when the input buffer is cut or refilled while an
// event is being handled.
std::string BytesAt(const CVyxBuffer& buffer, std::int32_t offset, std::uint32_t n) {
  return std::string(reinterpret_cast<const char*>(buffer.Data() + offset), n);
}

// Needs a non-null text, unlike the builders' own length helper, which counts null as 0.
std::int32_t TextLength(const char* text) { return static_cast<std::int32_t>(std::strlen(text)); }

}  // namespace

// Server -----------------------------------------------------------------------------------------

CVyxServer::CVyxServer(std::int32_t port, CVyxContext& context)
    : m_context(context), m_port(port), m_sockets(new CVyxSocketPair) {
  // Streams use port and datagrams port + 1, so a server on 5000 also needs 5001.
  m_sockets->ListenTcp(port);
  m_sockets->TcpLocalAddressText(m_localAddress);
  m_sockets->BindUdp(port + 1);
  // tail points at the link to fill, so an empty list needs no special case, and servers keep
  // their order of creation.
  CVyxServer** tail = &context.m_servers;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
}

// Each destructor takes its object off the head of the list, which is what moves these loops
// forward. Sessions go first, so their leave events still find the connections in place.
CVyxServer::~CVyxServer() {
  while (m_sessions != nullptr) delete m_sessions;
  while (m_connections != nullptr) delete m_connections;
  // Unlinking waits until the children are gone. Their destructors test IsAlive by walking down
  // from the root through this server; were it already unlinked, they would skip their own
  // unlinking and the loops above would meet the same pointer again.
  for (CVyxServer** link = &m_context.m_servers; *link != nullptr; link = &(*link)->m_next) {
    if (*link != this) continue;
    *link = m_next;
    break;
  }
  delete m_sockets;
  RunDestroyCallback();
}

// Searches by address through the server lists of all contexts, so the answer is false as soon as
// the server is unlinked.
bool CVyxServer::IsAlive() const {
  for (const CVyxContext* c = Root().FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxServer* s = c->FirstServer(); s != nullptr; s = s->m_next)
      if (s == this) return true;
  return false;
}

// One round takes at most one new stream and up to kMaxDatagramsPerRound datagrams, so a flood of
// datagrams cannot hold up the round for ever.
std::int32_t CVyxServer::Poll() {
  if (m_sockets->IsTcpReadable() == 1) Accept();
  const bool backedUp = Root().EventsBackedUp();
  char sender[32];
  for (std::int32_t i = 0; i < vyx::kMaxDatagramsPerRound; ++i) {
    const std::int32_t n = m_sockets->ReceiveUdpFrom(m_receive, sizeof m_receive, sender);
    if (n <= 0) break;
    m_stats.AddIn(n);
    m_context.Stats().AddIn(n);
    // When events are backed up, datagrams are still read and counted but then dropped, which
    // keeps the socket from filling with old ones.
    if (backedUp) continue;
    // 0 means that the server left the lists during an event, so the round ends without touching
    // its members again.
    if (HandleDatagram(m_receive, n, sender) == 0) return 0;
  }
  return 1;
}

void CVyxServer::Accept() {
  auto* sockets = new (std::nothrow) CVyxSocketPair;
  if (sockets == nullptr) return;
  // A failed accept (descriptors running out, a stream reset before it was taken) makes nothing.
  if (m_sockets->Accept(*sockets) != 1) {
    delete sockets;
    return;
  }
  // The pointer is not kept, because the constructor enters the connection in the server's list.
  // From here on the connection owns sockets and deletes them in its destructor.
  new (std::nothrow) CVyxConnection(sockets, *this);
}

std::int32_t CVyxServer::ConnectionCount() const {
  std::int32_t n = 0;
  for (const CVyxConnection* c = m_connections; c != nullptr; c = c->m_next) ++n;
  return n;
}

// Index 2 follows two links to the third connection. A negative index, or one past the end, gives
// null.
CVyxConnection* CVyxServer::ConnectionAt(std::int32_t index) const {
  CVyxConnection* c = index >= 0 ? m_connections : nullptr;
  for (; c != nullptr && index > 0; --index) c = c->m_next;
  return c;
}

CVyxConnection* CVyxServer::FindConnection(std::uint32_t userId) const {
  for (CVyxConnection* c = m_connections; c != nullptr; c = c->m_next)
    if (c->m_userId == userId) return c;
  return nullptr;
}

std::int32_t CVyxServer::SessionCount() const {
  std::int32_t n = 0;
  for (const CVyxSession* s = m_sessions; s != nullptr; s = s->m_next) ++n;
  return n;
}

CVyxSession* CVyxServer::SessionAt(std::int32_t index) const {
  CVyxSession* s = index >= 0 ? m_sessions : nullptr;
  for (; s != nullptr && index > 0; --index) s = s->m_next;
  return s;
}

CVyxSession* CVyxServer::FindSession(std::uint32_t id) const {
  for (CVyxSession* s = m_sessions; s != nullptr; s = s->m_next)
    if (s->m_id == id) return s;
  return nullptr;
}

// Names are compared byte for byte, so "Lobby" and "lobby" are two sessions.
CVyxSession* CVyxServer::FindSession(const std::string& name) const {
  for (CVyxSession* s = m_sessions; s != nullptr; s = s->m_next)
    if (s->m_name == name) return s;
  return nullptr;
}

// Session 0 and sender 0 mark a text that comes from the server itself and belongs to no session.
void CVyxServer::SendTextToAll(const char* text, std::uint16_t code) {
  CVyxBuffer message;
  vyx::BuildText(message, code, 0, 0, text, TextLength(text));
  for (CVyxConnection* c = m_connections; c != nullptr; c = c->m_next) c->Queue(message);
}

void CVyxServer::BlastTextToAll(const char* text, std::uint16_t code) {
  for (CVyxConnection* c = m_connections; c != nullptr;) {
    // Taken before the send, because delivery to a player in this program runs that player's code,
    // which may remove c. c is used afterwards only if bytes went out, and local delivery answers
    // 0.
    CVyxConnection* next = c->m_next;
    const std::int32_t sent = SendDatagram(code, 0, 0, c->m_userId, text, TextLength(text), c->m_address);
    if (sent > 0) c->CountOut(sent);
    c = next;
  }
}

std::int32_t CVyxServer::SendDatagram(std::uint16_t code, std::uint32_t session, std::uint32_t from, std::uint32_t to,
                                      const void* data, std::int32_t n, const char* address) {
  CVyxBuffer datagram;
  vyx::BuildAddressedBlast(datagram, code, session, from, to, data, n);
  // A player of the same context gets the datagram by a direct call, without the network. The null
  // sender says that there is no address to compare, and the answer 0 keeps callers from counting
  // traffic that never left.
  if (CVyxPlayer* player = to != 0 ? m_context.FindPlayer(to) : nullptr) {
    player->HandleDatagram(datagram.Data(), datagram.Size(), nullptr);
    return 0;
  }
  return vyx::SendDatagram(*m_sockets, datagram.Data(), datagram.Size(), address);
}

// Answers 0 only when the server is no longer alive; a malformed, unknown or refused datagram is
// dropped with 1. A null sender skips the address comparisons.
std::int32_t CVyxServer::HandleDatagram(const std::uint8_t* bytes, std::int32_t n, const char* sender) {
  if (n < 1 || !m_datagram.Assign(bytes, n)) return 1;
  const CVyxBuffer& d = m_datagram;
  const std::uint32_t type = d.ReadU8(0);
  if (type == vyx::kBlastToServer && n >= vyx::kBlastToServerHeader) {
    const std::uint16_t code = static_cast<std::uint16_t>(d.ReadU16(1));
    CVyxConnection* connection = FindConnection(d.ReadU32(3));
    // The user id in the datagram counts only if it comes from the address of that user's stream.
    // The port is not compared.
    if (connection == nullptr || (sender != nullptr && std::strcmp(sender, connection->m_address) != 0)) return 1;
    // The header is 7 bytes, so a datagram of 12 carries 5 bytes of data. They are copied because
    // a datagram handled during the event would overwrite m_datagram.
    const std::string data = BytesAt(d, vyx::kBlastToServerHeader, static_cast<std::uint32_t>(n - vyx::kBlastToServerHeader));
    vyx::TextRecord record{static_cast<std::int32_t>(data.size()), reinterpret_cast<const std::uint8_t*>(data.data())};
    std::uint16_t delivered = code;
    Root().DispatchEvent(vyx::kEventMsgFromClient, connection, &record, &delivered);
    return IsAlive() ? 1 : 0;
  }
  if (type != vyx::kAddressedBlast || n < vyx::kAddressedBlastHeader) return 1;
  const std::uint16_t code = static_cast<std::uint16_t>(d.ReadU16(1));
  const std::uint32_t sessionId = d.ReadU32(3);
  const std::uint32_t from = d.ReadU32(7);
  const std::uint32_t to = d.ReadU32(11);
  // A non-zero receiver is looked up among this context's players and gets the original bytes,
  // header included. An unknown id is ignored.
  if (to != 0) {
    if (CVyxPlayer* player = m_context.FindPlayer(to)) player->HandleDatagram(bytes, n, sender);
    return IsAlive() ? 1 : 0;
  }
  // Receiver 0 means the whole session. The sender must be a member writing from its own stream's
  // address; each other member then gets a separate datagram with its own id as receiver.
  CVyxSession* session = FindSession(sessionId);
  CVyxConnection* member = session != nullptr ? session->FindMember(from) : nullptr;
  if (member == nullptr || (sender != nullptr && std::strcmp(sender, member->m_address) != 0)) return 1;
  const std::string data = BytesAt(d, vyx::kAddressedBlastHeader, static_cast<std::uint32_t>(n - vyx::kAddressedBlastHeader));
  for (std::int32_t i = 0; i < session->MemberCount(); ++i) {
    CVyxConnection* other = session->MemberAt(i);
    if (other == nullptr || other->m_userId == from) continue;
    const std::int32_t sent = SendDatagram(code, sessionId, from, other->m_userId, data.data(),
                                           static_cast<std::int32_t>(data.size()), other->m_address);
    if (sent > 0) other->CountOut(sent);
  }
  return IsAlive() ? 1 : 0;
}

// Connection -------------------------------------------------------------------------------------

CVyxConnection::CVyxConnection(CVyxSocketPair* sockets, CVyxServer& server)
    : m_root(server.Root()), m_server(server), m_sockets(sockets), m_userId(server.m_context.NextId()) {
  // This text is later the target of datagrams to the player and the value that arriving
  // datagrams' senders are compared with.
  m_sockets->TcpPeerAddressText(m_address);
  CVyxConnection** tail = &server.m_connections;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
}

CVyxConnection::~CVyxConnection() {
  CVyxLibrary& root = m_server.Root();
  // Sent while the connection is still listed and still in its sessions, so the callback can look
  // at both. The root is fetched beforehand, so it can be used without going through the server
  // again.
  root.DispatchEvent(vyx::kEventDeadConnection, &m_server, this);
  if (IsAlive()) {
    for (CVyxConnection** link = &m_server.m_connections; *link != nullptr; link = &(*link)->m_next) {
      if (*link != this) continue;
      *link = m_next;
      break;
    }
    while (m_sessions.Count() > 0) {
      // The id is read first because the session may be deleted two lines on. RemoveMember also
      // removes this entry from m_sessions; removing by id again makes sure the loop gets on to
      // the next one.
      const std::uint32_t id = m_sessions.KeyAt(0);
      auto* session = static_cast<CVyxSession*>(m_sessions.ObjectAt(0));
      session->RemoveMember(*this);
      // A session does not outlive its last member.
      if (session->IsAlive() && session->MemberCount() == 0) delete session;
      m_sessions.RemoveKey(id);
    }
  }
  delete m_sockets;
  RunDestroyCallback();
}

bool CVyxConnection::IsAlive() const {
  for (const CVyxContext* c = m_root.FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxServer* s = c->FirstServer(); s != nullptr; s = s->Next())
      for (const CVyxConnection* k = s->m_connections; k != nullptr; k = k->m_next)
        if (k == this) return true;
  return false;
}

// The limit is 8 MiB, or 8,388,608 bytes: with 8,388,600 unsent, a message of 8 bytes still fits
// and one of 9 sets m_overflow. After that all further messages are discarded.
void CVyxConnection::Queue(const CVyxBuffer& message) {
  if (m_overflow) return;
  if (m_queuedBytes + message.Size() > vyx::kMaxSendQueue || !m_queue.Push(message.Data(), message.Size())) {
    m_overflow = true;  // a reader this slow is dropped in its next round
    return;
  }
  m_queuedBytes += message.Size();
}

// Counted at three levels, connection, server and context, just as TakeBytes does for input.
void CVyxConnection::CountOut(std::int32_t n) {
  m_stats.AddOut(n);
  m_server.m_stats.AddOut(n);
  m_server.m_context.Stats().AddOut(n);
}

// Answers 1 to keep the connection and 0 to end it. The order is liveness, input, then output, so
// replies queued by a message can leave in the same round.
std::int32_t CVyxConnection::Poll() {
  if (m_overflow) return 0;
  if (m_greeted) {
    if (m_sockets->IsTcpClosedOrFailed() == 1) {
      m_greeted = false;
      return 0;
    }
  } else {
    // Whole seconds are compared, so a connection not yet greeted is given up from 61,000 ms after
    // startTime; 60,999 ms still divides to 60.
    if ((CVyxStats::Now() - m_stats.startTime) / 1000 > 60) return 0;
    // The first round in which the stream is open queues the greeting, message of the day first
    // and then the welcome with the player's id. m_greeted makes sure it goes out once.
    if (m_sockets->IsTcpWritableAndOpen() == 1) {
      m_greeted = true;
      vyx::BuildMotd(m_scratch, m_server.m_motd.c_str());
      Queue(m_scratch);
      vyx::BuildWelcome(m_scratch, m_userId);
      Queue(m_scratch);
    }
  }
  // With events backed up, input waits where it is, but the queue below is still drained.
  if (!m_server.Root().EventsBackedUp()) {
    // Reading pauses at kMaxMessage buffered bytes. This cannot stall, because with that much
    // present the front message is either complete or bad, never incomplete.
    if (m_input.Size() < vyx::kMaxMessage) {
      const std::int32_t n = m_sockets->ReceiveTcp(m_receive, sizeof m_receive);
      if (n > 0 && !TakeBytes(m_receive, n)) return 0;
    }
    // Handles one message per round; further ones stay in m_input for later rounds.
    if (m_input.Size() > 0 && HandleMessage() != 1) return 0;
  }
  DrainSendQueue(
      m_queue, m_writeOffset, [this](const void* bytes, std::int32_t n) { return m_sockets->SendTcp(bytes, n); },
      [this](std::int32_t n) {
        // Lowered as bytes are written, so m_queuedBytes measures what is still unsent, not what
        // was ever queued.
        m_queuedBytes -= n;
        CountOut(n);
      });
  // Checked again because messages queued during this round may have passed the limit.
  return m_overflow ? 0 : 1;
}

bool CVyxConnection::TakeBytes(const void* bytes, std::int32_t n) {
  if (!m_input.AppendBytes(bytes, n)) return false;
  m_stats.AddIn(n);
  m_server.m_stats.AddIn(n);
  m_server.m_context.Stats().AddIn(n);
  return true;
}

// Answers 1 to go on, 0 when the connection is gone and -1 on a protocol error. Cases that can
// raise events copy their fields and cut the message first, since the connection may not survive
// the callback. The pure relays cut last, because they build from bytes still in m_input.
std::int32_t CVyxConnection::HandleMessage() {
  const Frame frame = vyx::FrameFromPlayer(m_input);
  if (frame.state == Frame::kIncomplete) return 1;
  if (frame.state == Frame::kBad) return -1;
  const CVyxBuffer& in = m_input;
  const std::uint32_t type = in.ReadU8(0);
  switch (type) {
    case vyx::kHello: {
      m_version = static_cast<std::uint16_t>(in.ReadU16(1));
      // The offsets follow the layout: type at 0, version at 1, count at 3, name from 7.
      m_name = TextAt(in, 7, in.ReadU32(3));
      m_input.Cut(0, frame.total);
      m_server.Root().DispatchEvent(vyx::kEventNewConnection, &m_server, this);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kJoin: {
      const std::string name = TextAt(in, 5, in.ReadU32(1));
      m_input.Cut(0, frame.total);
      Join(name);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kLeave: {
      const std::uint32_t id = in.ReadU32(1);
      m_input.Cut(0, frame.total);
      Leave(id);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kText: {
      const std::uint16_t code = static_cast<std::uint16_t>(in.ReadU16(1));
      const std::uint32_t id = in.ReadU32(3);
      const std::uint32_t n = in.ReadU32(7);
      // Looked up among this connection's own sessions, so a text to a session it has not joined
      // is dropped without an error.
      if (auto* session = static_cast<CVyxSession*>(m_sessions.Find(id))) {
        vyx::BuildText(m_scratch, code, id, m_userId, in.Data() + 11, static_cast<std::int32_t>(n));
        for (std::int32_t i = 0; i < session->MemberCount(); ++i) {
          CVyxConnection* member = session->MemberAt(i);
          // The sender gets no copy of its own text.
          if (member != nullptr && member->m_userId != m_userId) member->Queue(m_scratch);
        }
      }
      m_input.Cut(0, frame.total);
      return 1;
    }
    case vyx::kTextToMember: {
      const std::uint16_t code = static_cast<std::uint16_t>(in.ReadU16(1));
      const std::uint32_t id = in.ReadU32(3);
      const std::uint32_t target = in.ReadU32(7);
      const std::uint32_t n = in.ReadU32(11);
      auto* session = static_cast<CVyxSession*>(m_sessions.Find(id));
      // The receiver must be in the same session; otherwise the text is dropped and the stream
      // goes on.
      if (CVyxConnection* member = session != nullptr ? session->FindMember(target) : nullptr) {
        vyx::BuildText(m_scratch, code, id, m_userId, in.Data() + 15, static_cast<std::int32_t>(n));
        member->Queue(m_scratch);
      }
      m_input.Cut(0, frame.total);
      return 1;
    }
    case vyx::kTextToServer: {
      std::uint16_t code = static_cast<std::uint16_t>(in.ReadU16(1));
      // Copied with its NUL bytes, as the record carries a length. The cut below would otherwise
      // take the bytes away before the event reads them.
      const std::string data = BytesAt(in, 7, in.ReadU32(3));
      m_input.Cut(0, frame.total);
      vyx::TextRecord record{static_cast<std::int32_t>(data.size()), reinterpret_cast<const std::uint8_t*>(data.data())};
      m_server.Root().DispatchEvent(vyx::kEventMsgFromClient, this, &record, &code);
      return IsAlive() ? 1 : 0;
    }
    case vyx::kRename: {
      m_name = TextAt(in, 5, in.ReadU32(1));
      m_input.Cut(0, frame.total);
      vyx::BuildNameChanged(m_scratch, m_userId, m_name.c_str());
      for (std::int32_t s = 0; s < m_sessions.Count(); ++s) {
        auto* session = static_cast<CVyxSession*>(m_sessions.ObjectAt(s));
        // The renamed player is told as well, and a member who shares two sessions with it gets
        // the message twice.
        for (std::int32_t i = 0; i < session->MemberCount(); ++i) session->MemberAt(i)->Queue(m_scratch);
      }
      return 1;
    }
    default:
      return -1;
  }
}

// Joins the session of that name or creates it. The session enters m_sessions only after the
// constructor or AddMember returns, so during the joined event the connection does not list it
// yet.
void CVyxConnection::Join(const std::string& name) {
  CVyxSession* session = m_server.FindSession(name);
  if (session == nullptr) {
    session = new (std::nothrow) CVyxSession(name, *this);
    // The constructor has already added this connection as first member. The test covers callbacks
    // that removed the session meanwhile.
    if (session != nullptr && session->IsAlive()) m_sessions.Add(session, session->Id());
    return;
  }
  // A second join of a session this connection belongs to changes nothing.
  if (m_sessions.Find(session->Id()) != nullptr) return;
  if (session->AddMember(*this) == 1) m_sessions.Add(session, session->Id());
}

void CVyxConnection::Leave(std::uint32_t id) {
  // Id 0 stands for "no session" in messages and is never looked up.
  auto* session = id != 0 ? static_cast<CVyxSession*>(m_sessions.Find(id)) : nullptr;
  if (session == nullptr) return;
  session->RemoveMember(*this);
  if (session->IsAlive() && session->MemberCount() == 0) delete session;
  // Uses the id, not the session, which may have been deleted on the line above.
  m_sessions.RemoveKey(id);
}

CVyxSession* CVyxConnection::SessionAt(std::int32_t index) const {
  return static_cast<CVyxSession*>(m_sessions.ObjectAt(index));
}

std::int32_t CVyxConnection::IndexOf(const CVyxSession* session) const {
  for (std::int32_t i = 0; i < m_sessions.Count(); ++i)
    if (m_sessions.ObjectAt(i) == session) return i;
  return -1;
}

void CVyxConnection::SendText(const char* text, std::uint16_t code) {
  vyx::BuildText(m_scratch, code, 0, 0, text, TextLength(text));
  Queue(m_scratch);
}

void CVyxConnection::BlastText(const char* text, std::uint16_t code) {
  const std::int32_t sent = m_server.SendDatagram(code, 0, 0, m_userId, text, TextLength(text), m_address);
  if (sent > 0) CountOut(sent);
}

// Leaves by position in this connection's table. If it was the last member, the session is deleted
// too.
void CVyxConnection::SignOff(std::int32_t index) {
  CVyxSession* session = SessionAt(index);
  if (session == nullptr) return;
  Leave(session->Id());
}

// Session ----------------------------------------------------------------------------------------

CVyxSession::CVyxSession(const std::string& name, CVyxConnection& first)
    : m_root(first.m_root), m_server(first.m_server), m_id(first.m_server.m_context.NextId()), m_master(&first), m_name(name) {
  CVyxSession** tail = &m_server.m_sessions;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = this;
  // Raised when the session is listed but still has no members. A callback that removes the
  // session here prevents the first join.
  m_server.Root().DispatchEvent(vyx::kEventSessionCreated, &m_server, this);
  if (IsAlive()) AddMember(first);
}

// Members leave one at a time while the session is still listed, each with its message and event,
// and RemoveMember clears the session from their tables, so no connection keeps a pointer to it.
// Only then come the destroyed event and the unlinking.
CVyxSession::~CVyxSession() {
  bool alive = true;
  while (m_members.Count() > 0) {
    RemoveMember(*MemberAt(0));
    if (!IsAlive()) {
      alive = false;
      break;
    }
  }
  if (alive) {
    m_server.Root().DispatchEvent(vyx::kEventSessionDestroyed, &m_server, this);
    for (CVyxSession** link = &m_server.m_sessions; *link != nullptr; link = &(*link)->m_next) {
      if (*link != this) continue;
      *link = m_next;
      break;
    }
  }
  RunDestroyCallback();
}

bool CVyxSession::IsAlive() const {
  for (const CVyxContext* c = m_root.FirstContext(); c != nullptr; c = c->Next())
    for (const CVyxServer* s = c->FirstServer(); s != nullptr; s = s->Next())
      for (const CVyxSession* k = s->m_sessions; k != nullptr; k = k->m_next)
        if (k == this) return true;
  return false;
}

CVyxConnection* CVyxSession::MemberAt(std::int32_t index) const {
  return static_cast<CVyxConnection*>(m_members.ObjectAt(index));
}

CVyxConnection* CVyxSession::FindMember(std::uint32_t userId) const {
  return static_cast<CVyxConnection*>(m_members.Find(userId));
}

// Tells both sides about a join. If user 8 joins a session holding user 5, then 8 gets kYouJoined,
// 5 gets kMemberJoined for 8, and 8 gets kMemberThere for 5, each naming 5 as master. The answer
// is 0 if the session was removed during the event.
std::int32_t CVyxSession::AddMember(CVyxConnection& c) {
  m_members.Add(&c, c.m_userId);
  // The master is the first in the member table, so a newcomer becomes master only of an empty
  // session.
  m_master = MemberAt(0);
  const std::uint32_t master = m_master != nullptr ? m_master->m_userId : 0;
  CVyxBuffer message;
  vyx::BuildYouJoined(message, c.m_userId, m_id, master, c.m_name.c_str(), c.m_address, m_name.c_str());
  // Queued before the kMemberThere messages, so the player knows of the session before it hears
  // who is in it.
  c.Queue(message);
  vyx::BuildMember(message, vyx::kMemberJoined, c.m_userId, m_id, master, c.m_name.c_str(), c.m_address);
  for (std::int32_t i = 0; i < m_members.Count(); ++i)
    if (MemberAt(i) != &c) MemberAt(i)->Queue(message);
  for (std::int32_t i = 0; i < m_members.Count(); ++i) {
    CVyxConnection* m = MemberAt(i);
    if (m == &c) continue;
    vyx::BuildMember(message, vyx::kMemberThere, m->m_userId, m_id, master, m->m_name.c_str(), m->m_address);
    c.Queue(message);
  }
  m_server.Root().DispatchEvent(vyx::kEventSessionJoined, &c, this);
  return IsAlive() ? 1 : 0;
}

std::int32_t CVyxSession::RemoveMember(CVyxConnection& c) {
  // Finds the coming master before the removal, since the message must name it. With members 5, 8
  // and 9, the leaving of 5 gives 8, the leaving of 9 gives 5, and the last one to leave gives 0.
  CVyxConnection* next = nullptr;
  for (std::int32_t i = 0; i < m_members.Count() && next == nullptr; ++i)
    if (MemberAt(i) != &c) next = MemberAt(i);
  CVyxBuffer message;
  vyx::BuildMemberLeft(message, c.m_userId, m_id, next != nullptr ? next->m_userId : 0);
  // Sent before the member is removed, so the one leaving gets the message too.
  for (std::int32_t i = 0; i < m_members.Count(); ++i) MemberAt(i)->Queue(message);
  // Both tables are updated before the event, so the callback sees neither side listing the other.
  m_members.RemoveKey(c.m_userId);
  c.m_sessions.RemoveKey(m_id);
  m_master = MemberAt(0);
  m_server.Root().DispatchEvent(vyx::kEventSessionLeft, &c, this);
  return IsAlive() ? 1 : 0;
}

// Sender 0 marks the text as the server's own, while the session id tells players where it
// belongs.
void CVyxSession::SendText(const char* text, std::uint16_t code) {
  CVyxBuffer message;
  vyx::BuildText(message, code, m_id, 0, text, TextLength(text));
  for (std::int32_t i = 0; i < m_members.Count(); ++i) MemberAt(i)->Queue(message);
}

void CVyxSession::BlastText(const char* text, std::uint16_t code) {
  for (std::int32_t i = 0; i < m_members.Count(); ++i) {
    CVyxConnection* m = MemberAt(i);
    // Built per member because the receiver's id is part of the header.
    const std::int32_t sent = m_server.SendDatagram(code, m_id, 0, m->m_userId, text, TextLength(text), m->m_address);
    if (sent > 0) m->CountOut(sent);
  }
}

// Goes through the member's own SignOff, so an emptied session is deleted in the same way as when
// a player leaves. The session may therefore be gone when this returns.
void CVyxSession::SignOff(std::int32_t index) {
  CVyxConnection* member = MemberAt(index);
  if (member == nullptr) return;
  const std::int32_t position = member->IndexOf(this);
  if (position >= 0) member->SignOff(position);
}
