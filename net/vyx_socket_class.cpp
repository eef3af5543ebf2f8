/*
 * Ties raw sockets to script objects in both directions. Calls go down through CallMember, which
 * reads arguments from the interpreter, drives the native socket and leaves the answer in the
 * result cell. Events come up through four plain callbacks into QueueSocketEvent, which finds the
 * script object behind the native socket and hands its handler to the interpreter. A script-made
 * object gets its native socket in Construct, an accepted one in WrapNative; the pointer can also
 * be null, so CallMember tests it before use.
 */
#include "net/vyx_socket_class.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/vyxsocket_members.h"
#include "net/vyx_library.h"
#include "net/vyx_raw_socket.h"
#include "net/vyx_stats_class.h"
#include "system/binary_class.h"

// Declared at global scope because the class names this very function as a friend; one of the same
// name inside the unnamed namespace could not read the private handlers.
void QueueSocketEvent(int index, void* native);

namespace {

CIBaseClassImpl* MakeVyxSocketObject(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIVyxSocket(interpreter, descriptor);
}

// The first argument alone tells which socket an event belongs to, so these four functions serve
// every socket of a library.
void OnSocketConnected(void* socket, void*, void*, void*) { QueueSocketEvent(kVyxEventSocketConnected, socket); }
void OnSocketDisconnected(void* socket, void*, void*, void*) { QueueSocketEvent(kVyxEventSocketDisconnected, socket); }
void OnSocketReceived(void* socket, void*, void*, void*) { QueueSocketEvent(kVyxEventSocketReceived, socket); }
void OnSocketAccepted(void* socket, void*, void*, void*) { QueueSocketEvent(kVyxEventSocketAccepted, socket); }

}  // namespace

// The socket events become script events of the socket's object. OnReceived and OnAccepted come
// again in every round while their condition holds, so they are posted: one pending event per
// socket and handler, however long a handler runs.
void QueueSocketEvent(int index, void* native) {
  // A socket without a script object yields null and its event is dropped. The downcast relies on
  // raw sockets being linked to CIVyxSocket objects and to no other class.
  auto* wrapper = static_cast<CIVyxSocket*>(CIVYXClassImpl::WrapperOf(static_cast<CVyxSocket*>(native)));
  if (wrapper == nullptr) return;
  const BlockRecord* handler = index == kVyxEventSocketConnected      ? wrapper->m_onConnected
                               : index == kVyxEventSocketDisconnected ? wrapper->m_onDisconnected
                               : index == kVyxEventSocketReceived     ? wrapper->m_onReceived
                                                                      : wrapper->m_onAccepted;
  if (handler == nullptr) return;
  CInterpretor& run = wrapper->Run();
  CValue sender(wrapper);
  if (index == kVyxEventSocketReceived || index == kVyxEventSocketAccepted) {
    run.PostEvent(handler, wrapper, &sender);
  } else {
    run.QueueEvent(handler, &sender);
  }
}

CIVyxSocket::CIVyxSocket(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIVYXClassImpl(interpreter, descriptor) {}

CVyxObject* CIVyxSocket::Native() const { return m_socket; }

// Hands the library the same four functions for each new socket. Create comes last because it
// links m_socket, which has to exist by then.
void CIVyxSocket::Construct() {
  CVyxLibrary* root = GetVyxLibrary(Run());
  if (root == nullptr) return;  // not valid: error 38
  root->SetCallback(kVyxEventSocketConnected, &OnSocketConnected);
  root->SetCallback(kVyxEventSocketDisconnected, &OnSocketDisconnected);
  root->SetCallback(kVyxEventSocketReceived, &OnSocketReceived);
  root->SetCallback(kVyxEventSocketAccepted, &OnSocketAccepted);
  m_socket = new (std::nothrow) CVyxSocket(*root);
  if (m_socket == nullptr) Run().RaiseError(ScriptError::NO_MEMORY);
  Create();
}

// Links only a socket whose user pointer is still null, so one that already carries a pointer is
// left as it is. Without a native socket the object still gets its serial.
std::int32_t CIVyxSocket::Create() {
  const std::int32_t serial = CIVYXClassImpl::Create();
  if (m_socket != nullptr && m_socket->GetUserPointer() == nullptr) LinkNative(m_socket, false);
  return serial;
}

CIVyxSocket* CIVyxSocket::WrapNative(CInterpretor& interpreter, CVyxSocket* socket) {
  if (socket == nullptr) return nullptr;
  if (auto* existing = static_cast<CIVyxSocket*>(WrapperOf(socket))) return existing;
  auto* wrapper = new (std::nothrow) CIVyxSocket(interpreter, interpreter.GetClassDescriptor(kClassVyxSocket));
  if (wrapper == nullptr) return nullptr;
  wrapper->m_socket = socket;
  // The base Create is named outright: the override would find m_socket already set and link it
  // with false, where an object made on demand links with true.
  wrapper->CIVYXClassImpl::Create();
  wrapper->LinkNative(socket, true);
  return wrapper;
}

void CIVyxSocket::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxSocketMember>(member_id);
  // Handlers and private data work with or without a native socket.
  switch (member) {
    case VyxSocketMember::OnConnected: m_onConnected = run.ReadHandlerAssignment(); return;
    case VyxSocketMember::OnDisconnected: m_onDisconnected = run.ReadHandlerAssignment(); return;
    case VyxSocketMember::OnAccepted: m_onAccepted = run.ReadHandlerAssignment(); return;
    case VyxSocketMember::OnReceived: m_onReceived = run.ReadHandlerAssignment(); return;
    case VyxSocketMember::SetPrivateData: SetPrivateData(); return;
    case VyxSocketMember::GetPrivateData: GetPrivateData(); return;
    default: break;
  }
  // Without a native socket the three text members answer with a text and the others with 0, even
  // Accept and GetStats, which otherwise answer with objects.
  if (m_socket == nullptr) {
    if (member == VyxSocketMember::GetLocalIP || member == VyxSocketMember::GetRemoteIP ||
        member == VyxSocketMember::RecvLine) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  switch (member) {
    case VyxSocketMember::SetMode:
      m_socket->SetMode(run.IsArgumentMissing(0) ? 0 : run.GetIntArgument(0));
      return;
    case VyxSocketMember::Connect: {
      if (run.IsArgumentMissing(0) || run.IsArgumentMissing(1)) return;
      const char* host = run.GetStringArgument(0);
      // A null or empty host ends the call without an error and without touching the socket, as
      // missing arguments do.
      if (host == nullptr || host[0] == '\0') return;
      m_socket->Connect(host, run.GetIntArgument(1));
      return;
    }
    case VyxSocketMember::Disconnect:
      m_socket->Disconnect();
      return;
    case VyxSocketMember::Listen:
      if (run.IsArgumentMissing(0)) return;
      m_socket->Listen(run.GetIntArgument(0));
      return;
    case VyxSocketMember::Accept: {
      CVyxSocket* accepted = m_socket->Accept();
      if (accepted == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
      CIVyxSocket* wrapper = WrapNative(run, accepted);
      if (wrapper == nullptr) {
        // WrapNative failed before linking, so the accepted socket still belongs to this code. It
        // is deleted before the error is raised because the lines after a RaiseError count on it
        // not returning.
        delete accepted;
        run.RaiseError(ScriptError::NO_MEMORY);
      }
      result->SetObject(wrapper);
      return;
    }
    case VyxSocketMember::GetLocalIP:
      result->SetString(m_socket->LocalAddress());
      return;
    case VyxSocketMember::GetRemoteIP:
      result->SetString(m_socket->RemoteAddress());
      return;
    case VyxSocketMember::Send:
      Send();
      return;
    case VyxSocketMember::Recv:
      Receive();
      return;
    case VyxSocketMember::SendLine: {
      if (run.IsArgumentMissing(0)) return;
      const char* text = run.GetStringArgument(0);
      // The length leaves out the terminating zero, unlike Send: "abc" counts 3 here and 4 there.
      m_socket->SendLine(text, text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
      return;
    }
    case VyxSocketMember::RecvLine: {
      const std::string line = m_socket->ReceiveLine();
      result->SetString(line.c_str());
      return;
    }
    case VyxSocketMember::IsConnected:
      result->SetInt(m_socket->IsConnected());
      return;
    case VyxSocketMember::SetTimeOut:
      m_socket->SetTimeOut(run.IsArgumentMissing(0) ? 5000 : run.GetIntArgument(0));
      return;
    case VyxSocketMember::GetStats:
      result->SetObject(CIVyxStats::Make(run, m_socket->Stats()));
      return;
    default:
      return;
  }
}

// The kind of the value decides which bytes go out. Other kinds, and objects that are not a
// CIBinary, leave the switch and reach the BAD_ARGUMENT at the end.
void CIVyxSocket::Send() {
  CInterpretor& run = Run();
  if (run.GetArgumentCount() != 1) run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  if (run.IsArgumentMissing(0)) run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* value = run.GetArgument(0);
  switch (value->GetKind()) {
    case ValueKind::Integer:
    case ValueKind::Real: {
      const std::int32_t n = value->GetKind() == ValueKind::Integer ? value->GetInt() : TruncateRealToInt(value->GetFloat());
      // The low byte goes first whatever the byte order of the host: 258 is sent as 2, 1, 0, 0 and
      // -1 as four bytes of 255.
      const std::uint32_t u = static_cast<std::uint32_t>(n);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                     static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
      m_socket->Send(bytes, 4);
      return;
    }
    case ValueKind::String: {
      const char* text = value->GetStringOrEmpty();
      m_socket->Send(text, static_cast<std::int32_t>(std::strlen(text)) + 1);
      return;
    }
    case ValueKind::Object:
      if (auto* binary = dynamic_cast<CIBinary*>(value->GetObject())) {
        m_socket->Send(binary->GetData(), binary->GetSize());
        return;
      }
      break;
    default:
      break;
  }
  run.RaiseError(ScriptError::BAD_ARGUMENT);
}

void CIVyxSocket::Receive() {
  CInterpretor& run = Run();
  std::int32_t size = run.IsArgumentMissing(0) ? 4096 : run.GetIntArgument(0);
  std::int32_t trim = 0;
  if (!run.IsArgumentMissing(1)) {
    trim = run.GetIntArgument(1);
    if (trim != 0 && trim != 1) run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  CIBinary* binary = CIBinary::Make(run);
  if (binary == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
  CValue holder(binary);
  // A size of 0 or less answers with the new Binary as it is and never asks the socket.
  if (size < 1) {
    run.ResultCell()->Assign(holder);
    return;
  }
  // Bounds the allocation at 16 << 20 = 16,777,216 bytes, however large the script's number is.
  size = std::min(size, kMaxReceive);
  std::string block;
  try {
    block.assign(static_cast<std::size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    run.RaiseError(ScriptError::NO_MEMORY);
  }
  const std::int32_t received = m_socket->Receive(block.data(), size);
  // The block began filled with zeros. With size 10 and 3 bytes received, trim 0 keeps all 10
  // bytes, the last 7 still zero, and trim 1 keeps 3. A negative result counts as 0, so trimming
  // then leaves nothing.
  if (trim == 1) block.resize(static_cast<std::size_t>(std::max(received, 0)));
  if (!binary->Assign(block)) run.RaiseError(ScriptError::NO_MEMORY);
  run.ResultCell()->Assign(holder);
}

// The factory makes an object without a native socket; that comes with Construct.
void RegisterVyxSocketClass() {
  ScriptClassEntry entry;
  entry.create = &MakeVyxSocketObject;
  RegisterScriptClass(kClassVyxSocket, entry);
}
