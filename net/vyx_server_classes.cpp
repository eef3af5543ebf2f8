/*
 * Binds the script-visible Vyx objects to the native ones. A member call arrives in CallMember as
 * a numeric id; the small argument helpers read its arguments, the native object behind m_native
 * does the work, and the answer goes into the interpreter's result cell. Native objects travel
 * back to script through the WrapNative functions. Private data and event handlers belong to the
 * wrapper and work without a native object, while other members answer with a zero or empty value
 * once m_native is null. RegisterVyxClasses supplies the factories through which the interpreter
 * creates these wrappers by class id.
 */
#include "net/vyx_server_classes.h"

#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/vyx_members.h"
#include "net/vyx_library.h"
#include "net/vyx_player.h"
#include "net/vyx_player_classes.h"
#include "net/vyx_server.h"
#include "net/vyx_stats_class.h"

// Yields an interpreter only while the context has a user pointer, so callers must be ready for
// null and then have nowhere to deliver script work.
CInterpretor* VyxOwnerRun(CVyxContext& context) {
  if (context.GetUserPointer() == nullptr) return nullptr;  // no Vyx object
  return context.Root().Interpreter();
}

const ClassDescriptor* VyxDescriptor(CInterpretor& run, std::int32_t classId) { return run.GetClassDescriptor(classId); }

// An omitted argument, a null string and an empty string all come back as null, so callers need a
// single test but cannot tell these cases apart. SetMOTD with empty text therefore leaves the
// current text in place, and SendText with empty text sends nothing.
const char* VyxTextArgument(CInterpretor& run, std::int32_t index) {
  if (run.GetArgumentCount() <= index || run.IsArgumentMissing(index)) return nullptr;
  const char* text = run.GetStringArgument(index);
  return text != nullptr && text[0] != '\0' ? text : nullptr;
}

// The code is optional and defaults to 0. The cast keeps the low 16 bits, so 65537 becomes 1 and
// -1 becomes 65535; no range error is raised.
std::uint16_t VyxCodeArgument(CInterpretor& run, std::int32_t index) {
  if (run.GetArgumentCount() <= index || run.IsArgumentMissing(index)) return 0;
  return static_cast<std::uint16_t>(run.GetIntArgument(index));
}

// A missing index means 0, so GetConnection and SignOff without an argument act on index 0.
// Negative or too large values are passed on unchanged, which leaves the range check to the native
// lookup.
std::int32_t VyxIndexArgument(CInterpretor& run, std::int32_t index) {
  if (run.GetArgumentCount() <= index || run.IsArgumentMissing(index)) return 0;
  return run.GetIntArgument(index);
}

namespace {

// The top is 65534 and not 65535 because a server also takes datagrams on the next port: 65534 + 1
// = 65535 is the last number that fits in 16 bits. Connect applies the same limit, since it has to
// name a port a server could have.
bool ValidPort(std::int32_t port) { return port >= 1 && port <= 65534; }

// Gives each wrapper class a plain function of one common signature, so that they fit in the
// registration table. When memory runs out the result is null instead of a C++ exception from the
// allocation.
template <class T>
CIBaseClassImpl* Make(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) T(interpreter, descriptor);
}

}  // namespace

// Vyx --------------------------------------------------------------------------------------------

void CIVyx::Construct() {
  CVyxLibrary* root = GetVyxLibrary(Run());
  // Leaving here keeps m_native null, the state CallMember tests before it touches the context.
  if (root == nullptr) return;  // not valid: error 38
  // The callbacks go in before the context exists, so they are in place for anything that later
  // happens in it.
  InstallVyxEventCallbacks(*root);
  m_native = root->CreateContext();
  if (m_native == nullptr) Run().RaiseError(ScriptError::NO_MEMORY);
  // Has to follow the assignment of m_native: Create links only a context it can see, and with a
  // null m_native it would skip that step.
  Create();
}

std::int32_t CIVyx::Create() {
  const std::int32_t serial = CIVYXClassImpl::Create();
  // Links only a context that has no user pointer yet, so a further call to Create leaves an
  // existing link alone. The serial of the base class is returned either way.
  if (m_native != nullptr && m_native->GetUserPointer() == nullptr) LinkNative(m_native, false);
  return serial;
}

void CIVyx::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxMember>(member_id);
  // Private data is handled ahead of the m_native test because it needs no context.
  if (member == VyxMember::SetPrivateData) return SetPrivateData();
  if (member == VyxMember::GetPrivateData) return GetPrivateData();
  if (m_native == nullptr) {
    result->SetInt(0);
    return;
  }
  CVyxContext& context = *m_native;
  switch (member) {
    case VyxMember::Connect: {
      const char* host = VyxTextArgument(run, 0);
      // Host and port are required, and a missing one gives 0 rather than a script error. The
      // argument count is tested before argument 1 is looked at.
      if (host == nullptr || run.GetArgumentCount() < 2 || run.IsArgumentMissing(1)) {
        result->SetInt(0);
        return;
      }
      const std::int32_t port = run.GetIntArgument(1);
      if (!ValidPort(port)) {
        result->SetInt(0);
        return;
      }
      const char* name = VyxTextArgument(run, 2);
      // Built only after host and port have passed, so a refused call leaves no native object
      // behind. The name is optional and goes in as empty text when absent.
      auto* player = new (std::nothrow) CVyxPlayer(host, port, name != nullptr ? name : "", context);
      if (player == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
      result->SetObject(CIVyxPlayer::WrapNative(player));
      return;
    }
    case VyxMember::HostServer: {
      // The order of the tests matters: the port is read only once the argument is known to be
      // there. Port 65535 is refused with 0, as its datagram port would be 65536.
      if (run.GetArgumentCount() < 1 || run.IsArgumentMissing(0) || !ValidPort(run.GetIntArgument(0))) {
        result->SetInt(0);
        return;
      }
      auto* server = new (std::nothrow) CVyxServer(run.GetIntArgument(0), context);
      if (server == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
      result->SetObject(CIVyxServer::WrapNative(server));
      return;
    }
    case VyxMember::GetPlayerCount: result->SetInt(context.PlayerCount()); return;
    case VyxMember::GetServerCount: result->SetInt(context.ServerCount()); return;
    case VyxMember::GetPlayer:
      result->SetObject(CIVyxPlayer::WrapNative(context.PlayerAt(VyxIndexArgument(run, 0))));
      return;
    case VyxMember::GetServer:
      // An index for which ServerAt returns null gives a null object, as WrapNative passes null
      // through.
      result->SetObject(CIVyxServer::WrapNative(context.ServerAt(VyxIndexArgument(run, 0))));
      return;
    case VyxMember::GetStats: result->SetObject(CIVyxStats::Make(run, context.Stats())); return;
    default: return;
  }
}

// VyxServer --------------------------------------------------------------------------------------

CIVyxServer* CIVyxServer::WrapNative(CVyxServer* server) {
  // The null test must come first, because the context is fetched from the server itself.
  return server != nullptr ? WrapVyxObject<CIVyxServer>(server, server->Context(), kClassVyxServer) : nullptr;
}

void CIVyxServer::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxServerMember>(member_id);
  // The first of two switches takes the members that touch only the wrapper, so a script can
  // assign handlers even when no server is attached. Everything else breaks out to the m_native
  // test and the second switch.
  switch (member) {
    case VyxServerMember::OnNewConnection: onNewConnection = run.ReadHandlerAssignment(); return;
    case VyxServerMember::OnDeadConnection: onDeadConnection = run.ReadHandlerAssignment(); return;
    case VyxServerMember::OnSessionCreated: onSessionCreated = run.ReadHandlerAssignment(); return;
    case VyxServerMember::OnSessionDestroyed: onSessionDestroyed = run.ReadHandlerAssignment(); return;
    case VyxServerMember::SetPrivateData: SetPrivateData(); return;
    case VyxServerMember::GetPrivateData: GetPrivateData(); return;
    default: break;
  }
  if (m_native == nullptr) {
    result->SetInt(0);
    return;
  }
  CVyxServer& server = *m_native;
  switch (member) {
    case VyxServerMember::GetConnectionCount: result->SetInt(server.ConnectionCount()); return;
    case VyxServerMember::GetConnection:
      result->SetObject(CIVyxConnection::WrapNative(server.ConnectionAt(VyxIndexArgument(run, 0))));
      return;
    case VyxServerMember::GetServerIP: result->SetString(server.LocalAddress()); return;
    case VyxServerMember::GetPort: result->SetInt(server.Port()); return;
    case VyxServerMember::SetMOTD:
      if (const char* text = VyxTextArgument(run, 0)) server.SetMotd(text);
      return;
    case VyxServerMember::SendText:
      if (const char* text = VyxTextArgument(run, 0)) server.SendTextToAll(text, VyxCodeArgument(run, 1));
      return;
    case VyxServerMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) server.BlastTextToAll(text, VyxCodeArgument(run, 1));
      return;
    case VyxServerMember::GetSession:
      result->SetObject(CIVyxSession::WrapNative(server.SessionAt(VyxIndexArgument(run, 0))));
      return;
    case VyxServerMember::GetSessionCount: result->SetInt(server.SessionCount()); return;
    case VyxServerMember::Disconnect:
      // The wrapper keeps its handlers while the server ends, so OnDeadConnection and the
      // session events still reach it; the destroy callback then detaches it.
      delete m_native;
      // The reference named server is dangling from here on, so the case returns at once without
      // using it or setting a result from it.
      return;
    // Reached only with a server attached; a detached wrapper has already answered 0 above.
    // Scripts can therefore ask IsValid at any time, also after Disconnect.
    case VyxServerMember::IsValid: result->SetInt(server.IsAlive() ? 1 : 0); return;
    case VyxServerMember::GetStats: result->SetObject(CIVyxStats::Make(run, server.Stats())); return;
    default: return;
  }
}

// VyxConnection ----------------------------------------------------------------------------------

CIVyxConnection* CIVyxConnection::WrapNative(CVyxConnection* connection) {
  // Guards the chain below, which goes through the connection to its server and on to the context.
  if (connection == nullptr) return nullptr;
  return WrapVyxObject<CIVyxConnection>(connection, connection->Server().Context(), kClassVyxConnection);
}

void CIVyxConnection::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxConnectionMember>(member_id);
  // Handlers and private data again come before the m_native test, so they stay usable on a
  // wrapper whose connection has ended.
  switch (member) {
    case VyxConnectionMember::OnMsgFromClient: onMsgFromClient = run.ReadHandlerAssignment(); return;
    case VyxConnectionMember::OnSessionLeft: onSessionLeft = run.ReadHandlerAssignment(); return;
    case VyxConnectionMember::OnSessionJoined: onSessionJoined = run.ReadHandlerAssignment(); return;
    case VyxConnectionMember::SetPrivateData: SetPrivateData(); return;
    case VyxConnectionMember::GetPrivateData: GetPrivateData(); return;
    default: break;
  }
  if (m_native == nullptr) {
    // The two text members keep their string type without a connection, so script code that joins
    // or compares the result gets empty text and not the number 0.
    if (member == VyxConnectionMember::GetName || member == VyxConnectionMember::GetClientIP) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  CVyxConnection& connection = *m_native;
  switch (member) {
    case VyxConnectionMember::GetSessionCount: result->SetInt(connection.SessionCount()); return;
    case VyxConnectionMember::GetSession:
      result->SetObject(CIVyxSession::WrapNative(connection.SessionAt(VyxIndexArgument(run, 0))));
      return;
    case VyxConnectionMember::GetName: result->SetString(connection.Name().c_str()); return;
    case VyxConnectionMember::GetClientIP: result->SetString(connection.Address()); return;
    case VyxConnectionMember::GetVersion: result->SetInt(connection.Version()); return;
    case VyxConnectionMember::GetServer: result->SetObject(CIVyxServer::WrapNative(&connection.Server())); return;
    case VyxConnectionMember::SignOff: connection.SignOff(VyxIndexArgument(run, 0)); return;
    case VyxConnectionMember::SendText:
      if (const char* text = VyxTextArgument(run, 0)) connection.SendText(text, VyxCodeArgument(run, 1));
      return;
    case VyxConnectionMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) connection.BlastText(text, VyxCodeArgument(run, 1));
      return;
    case VyxConnectionMember::IsValid: result->SetInt(connection.IsAlive() ? 1 : 0); return;
    // Ids are unsigned 32-bit values but script integers are signed, so an id above 2147483647
    // shows as negative: 4294967295 becomes -1. The bits are kept, and casting back restores the
    // id.
    case VyxConnectionMember::GetId: result->SetInt(static_cast<std::int32_t>(connection.UserId())); return;
    case VyxConnectionMember::GetStats: result->SetObject(CIVyxStats::Make(run, connection.Stats())); return;
    default: return;
  }
}

// VyxSession -------------------------------------------------------------------------------------

CIVyxSession* CIVyxSession::WrapNative(CVyxSession* session) {
  if (session == nullptr) return nullptr;
  return WrapVyxObject<CIVyxSession>(session, session->Server().Context(), kClassVyxSession);
}

void CIVyxSession::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxSessionMember>(member_id);
  // A session has no event handlers to assign, so these two tests replace the first switch used by
  // the server and connection wrappers.
  if (member == VyxSessionMember::SetPrivateData) return SetPrivateData();
  if (member == VyxSessionMember::GetPrivateData) return GetPrivateData();
  if (m_native == nullptr) {
    // GetName stays a string for a session that is gone; other members, IsValid among them, answer
    // 0.
    if (member == VyxSessionMember::GetName) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  CVyxSession& session = *m_native;
  switch (member) {
    case VyxSessionMember::GetConnectionCount: result->SetInt(session.MemberCount()); return;
    case VyxSessionMember::GetConnection:
      result->SetObject(CIVyxConnection::WrapNative(session.MemberAt(VyxIndexArgument(run, 0))));
      return;
    case VyxSessionMember::SignOff: session.SignOff(VyxIndexArgument(run, 0)); return;
    case VyxSessionMember::SendText:
      if (const char* text = VyxTextArgument(run, 0)) session.SendText(text, VyxCodeArgument(run, 1));
      return;
    case VyxSessionMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) session.BlastText(text, VyxCodeArgument(run, 1));
      return;
    case VyxSessionMember::GetName: result->SetString(session.Name().c_str()); return;
    case VyxSessionMember::IsValid: result->SetInt(session.IsAlive() ? 1 : 0); return;
    // Same signed view of an unsigned id as for a connection, so large ids come out negative.
    case VyxSessionMember::GetId: result->SetInt(static_cast<std::int32_t>(session.Id())); return;
    default: return;
  }
}

// Pairs each class id with its factory. A new script-creatable wrapper needs a row here; the stats
// objects have none, because the GetStats members make them directly.
void RegisterVyxClasses() {
  const std::pair<std::int32_t, CIBaseClassImpl* (*)(CInterpretor&, const ClassDescriptor*)> classes[] = {
      {kClassVyx, &Make<CIVyx>},
      {kClassVyxServer, &Make<CIVyxServer>},
      {kClassVyxConnection, &Make<CIVyxConnection>},
      {kClassVyxSession, &Make<CIVyxSession>},
      {kClassVyxPlayer, &Make<CIVyxPlayer>},
      {kClassVyxChannel, &Make<CIVyxChannel>},
      {kClassVyxUser, &Make<CIVyxUser>},
  };
  for (const auto& [id, make] : classes) {
    // A fresh entry on each pass keeps all fields but create at their defaults, so nothing carries
    // over from the class before.
    ScriptClassEntry entry;
    entry.create = make;
    RegisterScriptClass(id, entry);
  }
}
