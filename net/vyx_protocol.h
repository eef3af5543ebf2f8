// The Vyx wire protocol: message types, the framing rules of both directions of the stream, the
// builders of every message and datagram, and the one path through which datagrams leave.
//
// A stream message is a type byte, fixed little-endian fields and counted texts, with no overall
// length. Sizes are computed in 64 bits from the counts as they arrive; a message that would pass
// kMaxMessage, or a type the receiving side does not handle, is a protocol error that ends the
// peer, since the framing gives no way to skip it.
#pragma once

#include <cstdint>
#include <functional>

#include "net/vyx_buffer.h"

class CVyxSocketPair;

namespace vyx {

inline constexpr std::uint16_t kProtocolVersion = 3;
inline constexpr const char* kDefaultMotd = "VyxAPI Version 1.22";
// Largest stream message either side accepts.
inline constexpr std::int64_t kMaxMessage = std::int64_t{1} << 20;
// Largest amount of queued output of one connection or player; a peer beyond it is dropped.
inline constexpr std::int64_t kMaxSendQueue = std::int64_t{8} << 20;
// Datagrams taken from one socket in one polling round.
inline constexpr std::int32_t kMaxDatagramsPerRound = 64;
// While the interpreter holds more queued events than this, rounds leave stream messages waiting
// and drop arriving datagrams.
inline constexpr std::int32_t kEventBackPressure = 9000;
inline constexpr std::int32_t kReceiveSize = 4096;

enum MessageType : std::uint8_t {
  kText = 1,          // player: text to session; server: text
  kTextToServer = 2,  // player to server
  kTextToMember = 3,  // player to server
  kJoin = 4,          // player to server
  kLeave = 5,         // player: leave; server: member left
  kMemberJoined = 6,  // server to player
  kMemberThere = 7,   // server to player
  kYouJoined = 8,     // server to player
  kMotd = 10,         // server to player
  kRename = 11,       // player: rename; server: name changed
  kHello = 12,        // player: hello; server: welcome
};

// The library's events (arguments in the order the callbacks receive them).
enum Event : int {
  kEventMessage = 1,           // player, user, text record, code
  kEventUserIsOn = 2,          // channel, user
  kEventUserJoined = 3,        // channel, user
  kEventUserLeft = 4,          // channel, user
  kEventConnected = 5,         // player
  kEventDisconnected = 6,      // player
  kEventSignedOn = 7,          // player, channel
  kEventSignedOff = 8,         // player, channel
  kEventNewConnection = 9,     // server, connection
  kEventDeadConnection = 10,   // server, connection
  kEventSessionJoined = 11,    // connection, session
  kEventSessionLeft = 12,      // connection, session
  kEventMsgFromClient = 13,    // connection, text record, code
  kEventNameChanged = 14,      // channel, user, old name
  kEventMsgFromServer = 15,    // player, text record, code
  kEventSessionCreated = 16,   // server, session
  kEventSessionDestroyed = 17, // server, session
};

enum DatagramType : std::uint8_t { kAddressedBlast = 1, kBlastToServer = 2 };
inline constexpr std::int32_t kAddressedBlastHeader = 15;
inline constexpr std::int32_t kBlastToServerHeader = 7;

// What the front of an input buffer holds.
struct Frame {
  enum State { kIncomplete, kComplete, kBad } state = kIncomplete;
  std::int32_t total = 0;  // the message's size when complete
};

// Framing of what a player sends (read by the server) and of what the server sends (read by a
// player).
Frame FrameFromPlayer(const CVyxBuffer& input);
Frame FrameFromServer(const CVyxBuffer& input);

// A received text: its bytes are not NUL-terminated.
struct TextRecord {
  std::int32_t length;
  const std::uint8_t* bytes;
};

// The message builders: each clears out and writes one whole message.
void BuildHello(CVyxBuffer& out, const char* name);
void BuildJoin(CVyxBuffer& out, const char* session);
void BuildLeave(CVyxBuffer& out, std::uint32_t session);
void BuildTextToSession(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, const char* text);
void BuildTextToMember(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t user,
                       const char* text);
void BuildTextToServer(CVyxBuffer& out, std::uint16_t code, const char* text);
void BuildRename(CVyxBuffer& out, const char* name);
void BuildMotd(CVyxBuffer& out, const char* text);
void BuildWelcome(CVyxBuffer& out, std::uint32_t user);
void BuildText(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t sender, const void* data,
               std::int32_t n);
void BuildYouJoined(CVyxBuffer& out, std::uint32_t user, std::uint32_t session, std::uint32_t master,
                    const char* name, const char* address, const char* sessionName);
void BuildMember(CVyxBuffer& out, std::uint8_t type, std::uint32_t user, std::uint32_t session,
                 std::uint32_t master, const char* name, const char* address);
void BuildMemberLeft(CVyxBuffer& out, std::uint32_t user, std::uint32_t session, std::uint32_t master);
void BuildNameChanged(CVyxBuffer& out, std::uint32_t user, const char* name);
void BuildAddressedBlast(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t from,
                         std::uint32_t to, const void* data, std::int32_t n);
void BuildBlastToServer(CVyxBuffer& out, std::uint16_t code, std::uint32_t from, const void* data, std::int32_t n);

// Whether text is a dotted IPv4 address (four decimal parts of 0 to 255).
bool IsDottedIPv4(const char* text);

// Sends a datagram to host on the socket's port; without an address (null or not dotted IPv4)
// nothing is sent and the answer is -1. Tests may replace the sender.
std::int32_t SendDatagram(CVyxSocketPair& sockets, const void* bytes, std::int32_t n, const char* host);
using DatagramSender = std::function<std::int32_t(const void* bytes, std::int32_t n, const char* host)>;
void SetDatagramSenderForTest(DatagramSender sender);

}  // namespace vyx
