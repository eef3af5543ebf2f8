/*
 * Bridges the native Vyx objects and the script in both directions. CallMember turns a script's
 * member number into a call on the wrapped native object and puts the answer in the interpreter's
 * result cell. The callbacks go the other way: each takes the untyped pointers of a native event,
 * wraps the objects, builds script values and queues the handler the script has assigned. Handlers
 * are stored in the wrappers, so an event finds one only if WrapNative gives back the wrapper the
 * script set it on. InstallVyxEventCallbacks ties the callbacks to their event numbers and has to
 * run before native events can reach a script.
 */
#include "net/vyx_player_classes.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/vyx_members.h"
#include "net/vyx_library.h"
#include "net/vyx_player.h"
#include "net/vyx_protocol.h"
#include "net/vyx_server.h"
#include "net/vyx_stats_class.h"

// VyxPlayer --------------------------------------------------------------------------------------

CIVyxPlayer* CIVyxPlayer::WrapNative(CVyxPlayer* player) {
  // The null test has to come first, because the context is read from the player itself. Callers
  // rely on null in giving null out.
  return player != nullptr ? WrapVyxObject<CIVyxPlayer>(player, player->Context(), kClassVyxPlayer) : nullptr;
}

// Works in three stages: members that need only the wrapper, then fixed answers when there is no
// native player, then calls on the native player. A member that reads the native object belongs in
// the last stage, below the null test.
void CIVyxPlayer::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxPlayerMember>(member_id);
  switch (member) {
    // Handlers and private data belong to the wrapper, so these cases come before the test of
    // m_native and work without a native player.
    case VyxPlayerMember::OnConnected: onConnected = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnDisconnected: onDisconnected = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnSignedOn: onSignedOn = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnSignedOff: onSignedOff = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnMsgFromServer: onMsgFromServer = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnNameChanged: onNameChanged = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::OnMessage: onMessage = run.ReadHandlerAssignment(); return;
    case VyxPlayerMember::SetName: return;  // reads nothing and changes nothing
    case VyxPlayerMember::SetPrivateData: SetPrivateData(); return;
    case VyxPlayerMember::GetPrivateData: GetPrivateData(); return;
    default: break;
  }
  if (m_native == nullptr) {
    // The answer keeps the type the script expects: an empty string for the text members, integer
    // 0 for the others. GetChannel therefore gives integer 0 here, not a null object, and IsValid
    // gives 0 without asking a player.
    if (member == VyxPlayerMember::GetName || member == VyxPlayerMember::GetIP ||
        member == VyxPlayerMember::GetServerIP || member == VyxPlayerMember::GetMOTD) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  CVyxPlayer& player = *m_native;
  switch (member) {
    case VyxPlayerMember::GetName: result->SetString(player.Name().c_str()); return;
    case VyxPlayerMember::GetChannelCount: result->SetInt(player.ChannelCount()); return;
    case VyxPlayerMember::GetChannel:
      // If ChannelAt finds no channel, its null passes through WrapNative and the script receives
      // a null object.
      result->SetObject(CIVyxChannel::WrapNative(player.ChannelAt(VyxIndexArgument(run, 0))));
      return;
    case VyxPlayerMember::GetIP: {
      const char* address = player.LocalAddress();
      // The address is null until the player has connected, and the script then sees an empty
      // string.
      result->SetString(address != nullptr ? address : "");
      return;
    }
    case VyxPlayerMember::GetPort: result->SetInt(player.Port()); return;
    case VyxPlayerMember::GetServerIP: {
      const char* address = player.ServerAddress();
      result->SetString(address != nullptr ? address : "");
      return;
    }
    case VyxPlayerMember::SignOn: {
      const char* name = VyxTextArgument(run, 0);
      // Without a text there is nothing to sign on to: the answer is integer 0 and the native
      // player is not called.
      if (name == nullptr) {
        result->SetInt(0);
        return;
      }
      CVyxChannel* channel = player.SignOn(name);
      // A null channel from SignOn is reported as lack of memory. Should RaiseError return, the
      // next line still copes, since WrapNative accepts null.
      if (channel == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
      result->SetObject(CIVyxChannel::WrapNative(channel));
      return;
    }
    case VyxPlayerMember::GetMOTD: result->SetString(player.Motd().c_str()); return;
    case VyxPlayerMember::IsValid: result->SetInt(player.IsAlive() ? 1 : 0); return;
    case VyxPlayerMember::IsConnected: result->SetInt(player.Connected() ? 1 : 0); return;
    case VyxPlayerMember::SendText:
      // The code argument is read only when there is a text, and the result cell is left as it
      // was.
      if (const char* text = VyxTextArgument(run, 0)) player.SendText(text, VyxCodeArgument(run, 1));
      return;
    case VyxPlayerMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) player.BlastText(text, VyxCodeArgument(run, 1));
      return;
    // Script integers are signed, so an id of 0x80000000 or more shows as a negative number;
    // 0xFFFFFFFF becomes -1.
    case VyxPlayerMember::GetId: result->SetInt(static_cast<std::int32_t>(player.UserId())); return;
    case VyxPlayerMember::GetStats: result->SetObject(CIVyxStats::Make(run, player.Stats())); return;
    default: return;
  }
}

// VyxChannel -------------------------------------------------------------------------------------

CIVyxChannel* CIVyxChannel::WrapNative(CVyxChannel* channel) {
  // The context is reached through the channel's player, so null has to be turned away before that
  // chain is followed.
  if (channel == nullptr) return nullptr;
  return WrapVyxObject<CIVyxChannel>(channel, channel->Player().Context(), kClassVyxChannel);
}

// Follows the same three stages as the player's CallMember: wrapper-only members, fixed answers
// without a native channel, then the native calls.
void CIVyxChannel::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxChannelMember>(member_id);
  switch (member) {
    case VyxChannelMember::OnUserIsOn: onUserIsOn = run.ReadHandlerAssignment(); return;
    case VyxChannelMember::OnUserJoined: onUserJoined = run.ReadHandlerAssignment(); return;
    case VyxChannelMember::OnUserLeft: onUserLeft = run.ReadHandlerAssignment(); return;
    case VyxChannelMember::SetPrivateData: SetPrivateData(); return;
    case VyxChannelMember::GetPrivateData: GetPrivateData(); return;
    default: break;
  }
  if (m_native == nullptr) {
    // GetName is the one member here that answers with text, so it alone needs the empty string.
    if (member == VyxChannelMember::GetName) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  CVyxChannel& channel = *m_native;
  switch (member) {
    case VyxChannelMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) channel.BlastText(text, VyxCodeArgument(run, 1));
      return;
    case VyxChannelMember::GetUserCount: result->SetInt(channel.UserCount()); return;
    case VyxChannelMember::GetUser:
      result->SetObject(CIVyxUser::WrapNative(channel.UserAt(VyxIndexArgument(run, 0))));
      return;
    case VyxChannelMember::IsMaster: result->SetInt(channel.IsMaster() ? 1 : 0); return;
    // The master starts out null in a new channel, and the script gets a null object for as long
    // as it stays so.
    case VyxChannelMember::GetMaster: result->SetObject(CIVyxUser::WrapNative(channel.Master())); return;
    case VyxChannelMember::SendText:
      if (const char* text = VyxTextArgument(run, 0)) channel.SendText(text, VyxCodeArgument(run, 1));
      return;
    // A channel holds its player by reference, so the pointer passed on here is never null.
    case VyxChannelMember::GetPlayer: result->SetObject(CIVyxPlayer::WrapNative(&channel.Player())); return;
    case VyxChannelMember::GetName: result->SetString(channel.Name().c_str()); return;
    case VyxChannelMember::IsValid: result->SetInt(channel.IsAlive() ? 1 : 0); return;
    case VyxChannelMember::GetId: result->SetInt(static_cast<std::int32_t>(channel.SessionId())); return;
    default: return;
  }
}

// VyxUser ----------------------------------------------------------------------------------------

CIVyxUser* CIVyxUser::WrapNative(CVyxUser* user) {
  // The context lies three steps away, through the user's channel and that channel's player. Both
  // are references, so the user is the only pointer to test.
  if (user == nullptr) return nullptr;
  return WrapVyxObject<CIVyxUser>(user, user->Channel().Player().Context(), kClassVyxUser);
}

// A user wrapper takes no handler assignments here, so two plain tests replace the first switch.
// Private data is again served before m_native is looked at.
void CIVyxUser::CallMember(std::int32_t member_id) {
  CInterpretor& run = Run();
  CValue* result = run.ResultCell();
  const auto member = static_cast<VyxUserMember>(member_id);
  if (member == VyxUserMember::SetPrivateData) return SetPrivateData();
  if (member == VyxUserMember::GetPrivateData) return GetPrivateData();
  if (m_native == nullptr) {
    // Name and address are the text members of a user; the others answer 0 when there is no native
    // user.
    if (member == VyxUserMember::GetName || member == VyxUserMember::GetIP) {
      result->SetString("");
    } else {
      result->SetInt(0);
    }
    return;
  }
  CVyxUser& user = *m_native;
  switch (member) {
    case VyxUserMember::BlastText:
      if (const char* text = VyxTextArgument(run, 0)) user.BlastText(text, VyxCodeArgument(run, 1));
      return;
    case VyxUserMember::GetName: result->SetString(user.Name().c_str()); return;
    case VyxUserMember::GetIP: result->SetString(user.Address().c_str()); return;
    case VyxUserMember::SendText:
      if (const char* text = VyxTextArgument(run, 0)) user.SendText(text, VyxCodeArgument(run, 1));
      return;
    case VyxUserMember::GetChannel: result->SetObject(CIVyxChannel::WrapNative(&user.Channel())); return;
    case VyxUserMember::IsValid: result->SetInt(user.IsAlive() ? 1 : 0); return;
    case VyxUserMember::GetId: result->SetInt(static_cast<std::int32_t>(user.UserId())); return;
    default: return;
  }
}

// Events -----------------------------------------------------------------------------------------

namespace {

// Queues handler with the given values; the wrappers must all exist.
void Queue(CIVYXClassImpl* owner, const BlockRecord* handler, const CValue* a, const CValue* b = nullptr,
           const CValue* c = nullptr, const CValue* d = nullptr) {
  // A null handler means there is nothing to queue. Callbacks whose values are cheap to build
  // leave that test to this line; those that copy text make it themselves first.
  if (owner == nullptr || handler == nullptr) return;
  owner->Script().QueueEvent(handler, a, b, c, d);
}

// Builds a script string from a text record. The bytes need not end in a zero, so they are first
// copied into a string that supplies one for c_str().
CValue TextValue(CInterpretor& run, const void* record) {
  const auto* text = static_cast<const vyx::TextRecord*>(record);
  const char* bytes = reinterpret_cast<const char*>(text->bytes);
  std::string copy;
  try {
    // The text ends at the first zero byte or after length bytes, whichever comes first. With
    // length 5, the bytes "ab", zero, "cd" give "ab", while "abcde" gives all five and nothing
    // past them is read.
    copy.assign(bytes, strnlen(bytes, static_cast<std::size_t>(text->length)));
  } catch (const std::bad_alloc&) {
    // The exception is turned into a script error here and does not pass through the native code
    // that raised the event. The copy is still empty at this point, so a return from RaiseError
    // would lead to an empty string.
    run.RaiseError(ScriptError::NO_MEMORY);
  }
  return CValue::InitString(run.Services(), copy.c_str(), false);
}

// The code is 16 bits wide and reaches the script as a signed number: 32767 stays as it is, 32768
// becomes -32768 and 65535 becomes -1. The pointer must lead to an unsigned 16-bit value.
CValue CodeValue(CInterpretor& run, const void* code) {
  return CValue::InitInt(run.Services(), static_cast<std::int16_t>(*static_cast<const std::uint16_t*>(code)));
}

// Receives the player, the user, a text record and a code, in that order. The casts cannot check
// this, so the code raising the event must pass exactly these pointer types.
void OnMessage(void* a, void* b, void* c, void* d) {
  CIVyxPlayer* player = CIVyxPlayer::WrapNative(static_cast<CVyxPlayer*>(a));
  CIVyxUser* user = CIVyxUser::WrapNative(static_cast<CVyxUser*>(b));
  // The handler is tested before the values are built, which saves copying the text when no script
  // listens.
  if (player == nullptr || user == nullptr || player->onMessage == nullptr) return;
  CInterpretor& run = player->Script();
  CValue p(player), u(user), text = TextValue(run, c), code = CodeValue(run, d);
  Queue(player, player->onMessage, &p, &u, &text, &code);
}

// One body for three channel events. Which is fixed at compile time and selects the handler, so
// each instance must be registered under its own number.
template <int Which>
void OnChannelUser(void* a, void* b, void*, void*) {
  CIVyxChannel* channel = CIVyxChannel::WrapNative(static_cast<CVyxChannel*>(a));
  CIVyxUser* user = CIVyxUser::WrapNative(static_cast<CVyxUser*>(b));
  if (channel == nullptr || user == nullptr) return;
  // Any number other than the first two falls through to onUserLeft. The chosen handler may be
  // null; Queue then drops the event.
  const BlockRecord* handler = Which == vyx::kEventUserIsOn     ? channel->onUserIsOn
                               : Which == vyx::kEventUserJoined ? channel->onUserJoined
                                                                : channel->onUserLeft;
  CValue ch(channel), u(user);
  Queue(channel, handler, &ch, &u);
}

// Serves connecting and disconnecting; any Which other than kEventConnected selects
// onDisconnected.
template <int Which>
void OnPlayerOnly(void* a, void*, void*, void*) {
  CIVyxPlayer* player = CIVyxPlayer::WrapNative(static_cast<CVyxPlayer*>(a));
  if (player == nullptr) return;
  CValue p(player);
  Queue(player, Which == vyx::kEventConnected ? player->onConnected : player->onDisconnected, &p);
}

// The handler comes from the player, not the channel, and receives both, player first.
template <int Which>
void OnPlayerChannel(void* a, void* b, void*, void*) {
  CIVyxPlayer* player = CIVyxPlayer::WrapNative(static_cast<CVyxPlayer*>(a));
  CIVyxChannel* channel = CIVyxChannel::WrapNative(static_cast<CVyxChannel*>(b));
  if (player == nullptr || channel == nullptr) return;
  CValue p(player), ch(channel);
  Queue(player, Which == vyx::kEventSignedOn ? player->onSignedOn : player->onSignedOff, &p, &ch);
}

// The server owns the handler; the connection is passed as its second value.
template <int Which>
void OnServerConnection(void* a, void* b, void*, void*) {
  CIVyxServer* server = CIVyxServer::WrapNative(static_cast<CVyxServer*>(a));
  CIVyxConnection* connection = CIVyxConnection::WrapNative(static_cast<CVyxConnection*>(b));
  if (server == nullptr || connection == nullptr) return;
  CValue s(server), k(connection);
  Queue(server, Which == vyx::kEventNewConnection ? server->onNewConnection : server->onDeadConnection, &s, &k);
}

// Here the connection owns the handler, so joining or leaving is reported to the script through
// it, with the session as second value.
template <int Which>
void OnConnectionSession(void* a, void* b, void*, void*) {
  CIVyxConnection* connection = CIVyxConnection::WrapNative(static_cast<CVyxConnection*>(a));
  CIVyxSession* session = CIVyxSession::WrapNative(static_cast<CVyxSession*>(b));
  if (connection == nullptr || session == nullptr) return;
  CValue k(connection), s(session);
  Queue(connection, Which == vyx::kEventSessionJoined ? connection->onSessionJoined : connection->onSessionLeft, &k,
        &s);
}

// There is no user among the arguments, so text and code sit one place earlier than in OnMessage:
// b is the text record and c the code.
void OnMsgFromClient(void* a, void* b, void* c, void*) {
  CIVyxConnection* connection = CIVyxConnection::WrapNative(static_cast<CVyxConnection*>(a));
  if (connection == nullptr || connection->onMsgFromClient == nullptr) return;
  CInterpretor& run = connection->Script();
  CValue k(connection), text = TextValue(run, b), code = CodeValue(run, c);
  Queue(connection, connection->onMsgFromClient, &k, &text, &code);
}

// The event brings the channel, the user and the old name; the player is found through the
// channel. The handler is the player's and takes another order: player, user, old name, channel.
void OnNameChanged(void* a, void* b, void* c, void*) {
  auto* native = static_cast<CVyxChannel*>(a);
  CIVyxChannel* channel = CIVyxChannel::WrapNative(native);
  CIVyxUser* user = CIVyxUser::WrapNative(static_cast<CVyxUser*>(b));
  // The player is reached through the native channel, so that pointer is tested before it is used.
  CIVyxPlayer* player = native != nullptr ? CIVyxPlayer::WrapNative(&native->Player()) : nullptr;
  if (channel == nullptr || user == nullptr || player == nullptr || player->onNameChanged == nullptr) return;
  CInterpretor& run = player->Script();
  CValue p(player), u(user), ch(channel);
  // The old name arrives as a plain zero-terminated string, not as a text record, so TextValue
  // must not be used on it.
  CValue old = CValue::InitString(run.Services(), static_cast<const char*>(c), false);
  Queue(player, player->onNameChanged, &p, &u, &old, &ch);
}

// The client's counterpart of OnMsgFromClient: text in b, code in c, and the player owns the
// handler.
void OnMsgFromServer(void* a, void* b, void* c, void*) {
  CIVyxPlayer* player = CIVyxPlayer::WrapNative(static_cast<CVyxPlayer*>(a));
  if (player == nullptr || player->onMsgFromServer == nullptr) return;
  CInterpretor& run = player->Script();
  CValue p(player), text = TextValue(run, b), code = CodeValue(run, c);
  Queue(player, player->onMsgFromServer, &p, &text, &code);
}

// Reports sessions created and destroyed through the server's handlers; s holds the server and k
// the session.
template <int Which>
void OnServerSession(void* a, void* b, void*, void*) {
  CIVyxServer* server = CIVyxServer::WrapNative(static_cast<CVyxServer*>(a));
  CIVyxSession* session = CIVyxSession::WrapNative(static_cast<CVyxSession*>(b));
  if (server == nullptr || session == nullptr) return;
  CValue s(server), k(session);
  Queue(server, Which == vyx::kEventSessionCreated ? server->onSessionCreated : server->onSessionDestroyed, &s, &k);
}

}  // namespace

// Fills the library's callback table. The number in each template argument must equal the slot it
// is stored in: OnChannelUser<kEventUserLeft> placed under kEventUserJoined would compile, yet
// queue onUserLeft when a user joins.
void InstallVyxEventCallbacks(CVyxLibrary& root) {
  // Slot 0 is explicitly given no callback.
  root.SetCallback(0, nullptr);
  root.SetCallback(vyx::kEventMessage, &OnMessage);
  root.SetCallback(vyx::kEventUserIsOn, &OnChannelUser<vyx::kEventUserIsOn>);
  root.SetCallback(vyx::kEventUserJoined, &OnChannelUser<vyx::kEventUserJoined>);
  root.SetCallback(vyx::kEventUserLeft, &OnChannelUser<vyx::kEventUserLeft>);
  root.SetCallback(vyx::kEventConnected, &OnPlayerOnly<vyx::kEventConnected>);
  root.SetCallback(vyx::kEventDisconnected, &OnPlayerOnly<vyx::kEventDisconnected>);
  root.SetCallback(vyx::kEventSignedOn, &OnPlayerChannel<vyx::kEventSignedOn>);
  root.SetCallback(vyx::kEventSignedOff, &OnPlayerChannel<vyx::kEventSignedOff>);
  root.SetCallback(vyx::kEventNewConnection, &OnServerConnection<vyx::kEventNewConnection>);
  root.SetCallback(vyx::kEventDeadConnection, &OnServerConnection<vyx::kEventDeadConnection>);
  root.SetCallback(vyx::kEventSessionJoined, &OnConnectionSession<vyx::kEventSessionJoined>);
  root.SetCallback(vyx::kEventSessionLeft, &OnConnectionSession<vyx::kEventSessionLeft>);
  root.SetCallback(vyx::kEventMsgFromClient, &OnMsgFromClient);
  root.SetCallback(vyx::kEventNameChanged, &OnNameChanged);
  root.SetCallback(vyx::kEventMsgFromServer, &OnMsgFromServer);
  root.SetCallback(vyx::kEventSessionCreated, &OnServerSession<vyx::kEventSessionCreated>);
  root.SetCallback(vyx::kEventSessionDestroyed, &OnServerSession<vyx::kEventSessionDestroyed>);
}
