#include "net/vyx_library.h"

#include <new>

#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_raw_socket.h"

CVyxContext::CVyxContext(CVyxLibrary& root) : m_root(root) { root.LinkContext(this); }

CVyxContext::~CVyxContext() {
  m_root.UnlinkContext(this);
  RunDestroyCallback();
}

std::uint32_t CVyxContext::NextId() {
  const std::uint32_t id = m_nextId++;
  if (m_nextId == 0) m_nextId = 1;
  return id;
}

void CVyxContext::Poll() { m_stats.Update(); }

CVyxLibrary::CVyxLibrary(CInterpretor* interpreter) : m_interpreter(interpreter) { VyxStartup(); }

CVyxLibrary::~CVyxLibrary() {
  while (m_contexts != nullptr) delete m_contexts;
  while (m_rawSockets != nullptr) delete m_rawSockets;
  VyxCleanup();
  RunDestroyCallback();
}

bool CVyxLibrary::StopRequested() const {
  if (m_interpreter == nullptr) return false;
  const InterpreterThreadRecord* record = m_interpreter->GetThreadRecord();
  return record != nullptr && record->stopRequest != 0;
}

void CVyxLibrary::SetCallback(int index, VyxEventCallback callback) {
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
  return dynamic_cast<CVyxLibrary*>(interpreter.GetNetworkRoot().Get(interpreter));
}

void InstallVyxLibrary() { SetNetworkRootFactory(&MakeVyxLibrary); }
