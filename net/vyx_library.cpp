/*
 * Drives the network library in polling rounds: PollAll visits the contexts, then the raw sockets,
 * and a context visits its players, then its servers with their connections. A Poll result of 1
 * keeps an object and updates its statistics; after another result the object is deleted if it is
 * still listed. Event handlers run inside these rounds and may delete objects, so the successor is
 * read before an object is polled and list membership is tested afterwards.
 */
#include "net/vyx_library.h"

#include <new>

#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_player.h"
#include "net/vyx_protocol.h"
#include "net/vyx_raw_socket.h"
#include "net/vyx_server.h"

CVyxContext::CVyxContext(CVyxLibrary& root) : m_root(root) { root.LinkContext(this); }

CVyxContext::~CVyxContext() {
  while (m_players != nullptr) delete m_players;
  while (m_servers != nullptr) delete m_servers;
  // The context stays linked until its players are gone, because CVyxPlayer::IsAlive searches from
  // the root's contexts. Unlinked earlier, a player would count as dead, skip taking itself out of
  // m_players and still be at the head of the list after its deletion.
  m_root.UnlinkContext(this);
  RunDestroyCallback();
}

std::uint32_t CVyxContext::NextId() {
  const std::uint32_t id = m_nextId++;
  // After 0xFFFFFFFF the counter wraps to 0, which is skipped: the id returned next is 1.
  if (m_nextId == 0) m_nextId = 1;
  return id;
}

void CVyxContext::Poll() {
  for (CVyxPlayer* player = m_players; player != nullptr;) {
    CVyxPlayer* next = player->Next();
    if (player->Poll() == 1) {
      if (player->IsAlive()) player->Stats().Update();
    } else if (player->IsAlive()) {
      delete player;
    }
    // A handler may have ended the successor; the others wait for the next round.
    if (next != nullptr && !next->IsAlive()) break;
    player = next;
  }
  for (CVyxServer* server = m_servers; server != nullptr;) {
    CVyxServer* next = server->Next();
    // Unlike a player, a server that ends closes the server pass of this round; the servers behind
    // it are polled in the next one.
    if (server->Poll() != 1) {
      if (server->IsAlive()) delete server;
      break;
    }
    if (!server->IsAlive()) break;
    server->Stats().Update();
    for (CVyxConnection* connection = server->FirstConnection(); connection != nullptr;) {
      CVyxConnection* after = connection->Next();
      if (connection->Poll() == 1) {
        if (connection->IsAlive()) connection->Stats().Update();
      } else if (connection->IsAlive()) {
        delete connection;
      }
      // The connection pass stops when a handler has ended the server that owns the list, or the
      // saved successor.
      if (!server->IsAlive() || (after != nullptr && !after->IsAlive())) break;
      connection = after;
    }
    if (next != nullptr && !next->IsAlive()) break;
    server = next;
  }
  m_stats.Update();
}

std::int32_t CVyxContext::ServerCount() const {
  std::int32_t n = 0;
  for (const CVyxServer* s = m_servers; s != nullptr; s = s->Next()) ++n;
  return n;
}

std::int32_t CVyxContext::PlayerCount() const {
  std::int32_t n = 0;
  for (const CVyxPlayer* p = m_players; p != nullptr; p = p->Next()) ++n;
  return n;
}

CVyxServer* CVyxContext::ServerAt(std::int32_t index) const {
  // A negative index starts at null and an index past the end runs off the list, so both answer
  // null.
  CVyxServer* s = index >= 0 ? m_servers : nullptr;
  for (; s != nullptr && index > 0; --index) s = s->Next();
  return s;
}

CVyxPlayer* CVyxContext::PlayerAt(std::int32_t index) const {
  CVyxPlayer* p = index >= 0 ? m_players : nullptr;
  for (; p != nullptr && index > 0; --index) p = p->Next();
  return p;
}

CVyxPlayer* CVyxContext::FindPlayer(std::uint32_t userId) const {
  if (userId == 0) return nullptr;
  for (CVyxPlayer* p = m_players; p != nullptr; p = p->Next())
    if (p->UserId() == userId) return p;
  return nullptr;
}

CVyxServer* CVyxContext::ServerHolding(std::uint32_t userId) const {
  if (userId == 0) return nullptr;
  for (CVyxServer* s = m_servers; s != nullptr; s = s->Next())
    if (s->FindConnection(userId) != nullptr) return s;
  return nullptr;
}

CVyxLibrary::CVyxLibrary(CInterpretor* interpreter) : m_interpreter(interpreter) { VyxStartup(); }

CVyxLibrary::~CVyxLibrary() {
  while (m_contexts != nullptr) delete m_contexts;
  while (m_rawSockets != nullptr) delete m_rawSockets;
  // Winsock is released after the contexts, since destroying them still closes the players'
  // sockets.
  VyxCleanup();
  RunDestroyCallback();
}

bool CVyxLibrary::StopRequested() const {
  if (m_interpreter == nullptr) return false;
  const InterpreterThreadRecord* record = m_interpreter->GetThreadRecord();
  return record != nullptr && record->stopRequest != 0;
}

bool CVyxLibrary::EventsBackedUp() const {
  return m_interpreter != nullptr && m_interpreter->GetQueuedEventCount() > vyx::kEventBackPressure;
}

void CVyxLibrary::SetCallback(int index, VyxEventCallback callback) {
  // An index outside the table is ignored. A null callback switches the event off, as
  // DispatchEvent skips empty entries.
  if (index >= 0 && index < kVyxEventCount) m_callbacks[index] = callback;
}

void CVyxLibrary::DispatchEvent(int index, void* a, void* b, void* c, void* d) const {
  if (index < 0 || index >= kVyxEventCount || m_callbacks[index] == nullptr) return;
  m_callbacks[index](a, b, c, d);
}

CVyxContext* CVyxLibrary::CreateContext() { return new (std::nothrow) CVyxContext(*this); }

void CVyxLibrary::PollAll() {
  for (CVyxContext* context = m_contexts; context != nullptr;) {
    CVyxContext* next = context->m_next;
    context->Poll();
    context = next;
  }
  for (CVyxSocket* socket = m_rawSockets; socket != nullptr;) {
    CVyxSocket* next = socket->m_next;
    if (socket->Poll() == 1) {
      // Poll may run a handler that destroys this very socket, so its address is looked up in the
      // list before it is touched again.
      if (IsLinked(socket)) socket->Stats().Update();
    } else if (IsLinked(socket)) {
      delete socket;
    }
    // A handler may have destroyed the successor; start again from a linked one.
    if (next != nullptr && !IsLinked(next)) break;
    socket = next;
  }
}

bool CVyxLibrary::IsLinked(const CVyxContext* context) const {
  for (const CVyxContext* c = m_contexts; c != nullptr; c = c->m_next)
    if (c == context) return true;
  return false;
}

bool CVyxLibrary::IsLinked(const CVyxSocket* socket) const {
  for (const CVyxSocket* s = m_rawSockets; s != nullptr; s = s->m_next)
    if (s == socket) return true;
  return false;
}

std::int32_t CVyxLibrary::RawSocketCount() const {
  std::int32_t n = 0;
  for (const CVyxSocket* s = m_rawSockets; s != nullptr; s = s->m_next) ++n;
  return n;
}

std::int32_t CVyxLibrary::ContextCount() const {
  std::int32_t n = 0;
  for (const CVyxContext* c = m_contexts; c != nullptr; c = c->m_next) ++n;
  return n;
}

void CVyxLibrary::LinkContext(CVyxContext* context) {
  CVyxContext** tail = &m_contexts;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = context;
}

void CVyxLibrary::UnlinkContext(CVyxContext* context) {
  // link points at the pointer that leads to the current context, so removing the head and
  // removing a later one are the same assignment. A context that is not in the list changes
  // nothing.
  for (CVyxContext** link = &m_contexts; *link != nullptr; link = &(*link)->m_next) {
    if (*link != context) continue;
    *link = context->m_next;
    return;
  }
}

void CVyxLibrary::LinkSocket(CVyxSocket* socket) {
  CVyxSocket** tail = &m_rawSockets;
  while (*tail != nullptr) tail = &(*tail)->m_next;
  *tail = socket;
}

void CVyxLibrary::UnlinkSocket(CVyxSocket* socket) {
  for (CVyxSocket** link = &m_rawSockets; *link != nullptr; link = &(*link)->m_next) {
    if (*link != socket) continue;
    *link = socket->m_next;
    return;
  }
}

namespace {

CNetworkRoot* MakeVyxLibrary(CInterpretor& interpreter) { return new (std::nothrow) CVyxLibrary(&interpreter); }

}  // namespace

CVyxLibrary* GetVyxLibrary(CInterpretor& interpreter) {
  // The cast gives null both when there is no root and when the root is of another class.
  return dynamic_cast<CVyxLibrary*>(interpreter.GetNetworkRoot().Get(interpreter));
}

void InstallVyxLibrary() { SetNetworkRootFactory(&MakeVyxLibrary); }
