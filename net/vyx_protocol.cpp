/*
 * Measures incoming stream messages, builds outgoing messages and datagrams, and sends the
 * datagrams. A receiver passes its input buffer to the framing function of its direction and acts
 * on the front message only once the state is kComplete, then removes `total` bytes. The builders
 * write fields at the offsets that framing counts on, so a changed layout has to change in the
 * builder, in the framing table and in the code that reads the fields. The one piece of shared
 * state is the replaceable datagram sender, which SendDatagram consults before it uses a socket.
 */
#include "net/vyx_protocol.h"

#include <cstring>
#include <utility>

#include "net/vyx_net_socket.h"

namespace vyx {

namespace {

// A message is head bytes of fixed fields, then `counts` counted fields, one after the other.
Frame Measure(const CVyxBuffer& input, std::int64_t head, int counts) {
  // Starts as kIncomplete, so each early return below means "wait for more bytes" unless the state
  // was set first.
  Frame frame;
  std::int64_t position = head;
  for (int i = 0; i < counts; ++i) {
    // The four count bytes must have arrived before they are read. The narrowing cast on the next
    // line holds because position is still the small head or has passed the kMaxMessage test.
    if (input.Size() < position + 4) return frame;
    // A player's kText with the text "hi" has head 7 and a count of 2, so position becomes 7 + 4 +
    // 2 = 13. With 12 bytes buffered it is incomplete, with 13 or more it is complete and total is
    // 13.
    position += 4 + static_cast<std::int64_t>(input.ReadU32(static_cast<std::int32_t>(position)));
    // Tested as soon as the count is known, before the text itself arrives, so an oversized
    // message is refused without being buffered. A size of exactly kMaxMessage still passes.
    if (position > kMaxMessage) {
      frame.state = Frame::kBad;
      return frame;
    }
  }
  if (input.Size() < position) return frame;
  frame.state = Frame::kComplete;
  frame.total = static_cast<std::int32_t>(position);
  return frame;
}

Frame Bad() {
  Frame frame;
  frame.state = Frame::kBad;
  return frame;
}

// A null text counts as 0 bytes, so its field is still present and the fields after it keep their
// places.
std::uint32_t Length(const char* text) {
  return text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
}

void AppendCounted(CVyxBuffer& out, const void* data, std::int32_t n) {
  out.AppendU32(static_cast<std::uint32_t>(n));
  out.AppendBytes(data, n);
}

void AppendCountedText(CVyxBuffer& out, const char* text) {
  out.AppendU32(Length(text));
  out.AppendText(text);
}

// Clearing first lets callers reuse one scratch buffer for message after message. It also means
// that the data given to a builder must not lie inside out itself.
void Start(CVyxBuffer& out, std::uint8_t type) {
  out.Clear();
  out.AppendU8(type);
}

// Created on first use and empty until a test sets it; an empty std::function tests false, which
// selects the real socket.
DatagramSender& TestSender() {
  static DatagramSender sender;
  return sender;
}

}  // namespace

// The head includes the type byte: kText is 1 + 2 (code) + 4 (session) = 7, and kTextToMember adds
// a 4-byte user for 11. An empty buffer is incomplete, not bad.
Frame FrameFromPlayer(const CVyxBuffer& input) {
  if (input.Size() < 1) return Frame{};
  switch (input.ReadU8(0)) {
    case kHello: return Measure(input, 3, 1);
    case kJoin: return Measure(input, 1, 1);
    case kLeave: return Measure(input, 5, 0);
    case kText: return Measure(input, 7, 1);
    case kTextToMember: return Measure(input, 11, 1);
    case kTextToServer: return Measure(input, 3, 1);
    case kRename: return Measure(input, 1, 1);
    default: return Bad();
  }
}

// The same type number can have another layout in this direction: kHello is a fixed 7 bytes here
// but 3 bytes and a text from a player. Using the wrong framing function would therefore cut the
// stream in the wrong places.
Frame FrameFromServer(const CVyxBuffer& input) {
  if (input.Size() < 1) return Frame{};
  switch (input.ReadU8(0)) {
    case kMotd: return Measure(input, 1, 1);
    case kHello: return Measure(input, 7, 0);
    case kText: return Measure(input, 11, 1);
    case kYouJoined: return Measure(input, 13, 3);
    case kMemberThere:
    case kMemberJoined: return Measure(input, 13, 2);
    case kLeave: return Measure(input, 13, 0);
    case kRename: return Measure(input, 5, 1);
    default: return Bad();
  }
}

void BuildHello(CVyxBuffer& out, const char* name) {
  Start(out, kHello);
  out.AppendU16(kProtocolVersion);
  AppendCountedText(out, name);
}

void BuildJoin(CVyxBuffer& out, const char* session) {
  Start(out, kJoin);
  AppendCountedText(out, session);
}

void BuildLeave(CVyxBuffer& out, std::uint32_t session) {
  Start(out, kLeave);
  out.AppendU32(session);
}

void BuildTextToSession(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, const char* text) {
  Start(out, kText);
  out.AppendU16(code);
  out.AppendU32(session);
  AppendCountedText(out, text);
}

void BuildTextToMember(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t user,
                       const char* text) {
  Start(out, kTextToMember);
  out.AppendU16(code);
  out.AppendU32(session);
  out.AppendU32(user);
  AppendCountedText(out, text);
}

void BuildTextToServer(CVyxBuffer& out, std::uint16_t code, const char* text) {
  Start(out, kTextToServer);
  out.AppendU16(code);
  AppendCountedText(out, text);
}

void BuildRename(CVyxBuffer& out, const char* name) {
  Start(out, kRename);
  AppendCountedText(out, name);
}

void BuildMotd(CVyxBuffer& out, const char* text) {
  Start(out, kMotd);
  AppendCountedText(out, text);
}

void BuildWelcome(CVyxBuffer& out, std::uint32_t user) {
  Start(out, kHello);
  out.AppendU16(kProtocolVersion);
  out.AppendU32(user);
}

// Takes an explicit length instead of a C string, so relayed data may contain NUL bytes.
void BuildText(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t sender, const void* data,
               std::int32_t n) {
  Start(out, kText);
  out.AppendU16(code);
  out.AppendU32(session);
  out.AppendU32(sender);
  AppendCounted(out, data, n);
}

void BuildYouJoined(CVyxBuffer& out, std::uint32_t user, std::uint32_t session, std::uint32_t master,
                    const char* name, const char* address, const char* sessionName) {
  Start(out, kYouJoined);
  out.AppendU32(user);
  out.AppendU32(session);
  out.AppendU32(master);
  AppendCountedText(out, name);
  AppendCountedText(out, address);
  AppendCountedText(out, sessionName);
}

// type has to be kMemberJoined or kMemberThere, the two types that FrameFromServer measures as 13
// fixed bytes and two texts.
void BuildMember(CVyxBuffer& out, std::uint8_t type, std::uint32_t user, std::uint32_t session,
                 std::uint32_t master, const char* name, const char* address) {
  Start(out, type);
  out.AppendU32(user);
  out.AppendU32(session);
  out.AppendU32(master);
  AppendCountedText(out, name);
  AppendCountedText(out, address);
}

void BuildMemberLeft(CVyxBuffer& out, std::uint32_t user, std::uint32_t session, std::uint32_t master) {
  Start(out, kLeave);
  out.AppendU32(user);
  out.AppendU32(session);
  out.AppendU32(master);
}

void BuildNameChanged(CVyxBuffer& out, std::uint32_t user, const char* name) {
  Start(out, kRename);
  out.AppendU32(user);
  AppendCountedText(out, name);
}

// The data carries no count, since the datagram's own size ends it: the receiver takes what
// follows the 1 + 2 + 4 + 4 + 4 = 15 header bytes.
void BuildAddressedBlast(CVyxBuffer& out, std::uint16_t code, std::uint32_t session, std::uint32_t from,
                         std::uint32_t to, const void* data, std::int32_t n) {
  Start(out, kAddressedBlast);
  out.AppendU16(code);
  out.AppendU32(session);
  out.AppendU32(from);
  out.AppendU32(to);
  out.AppendBytes(data, n);
}

void BuildBlastToServer(CVyxBuffer& out, std::uint16_t code, std::uint32_t from, const void* data, std::int32_t n) {
  Start(out, kBlastToServer);
  out.AppendU16(code);
  out.AppendU32(from);
  out.AppendBytes(data, n);
}

bool IsDottedIPv4(const char* text) {
  if (text == nullptr) return false;
  int parts = 0;
  const char* p = text;
  while (true) {
    int digits = 0;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (++digits > 3 || value > 255) return false;
      ++p;
    }
    if (digits == 0) return false;
    ++parts;
    if (*p == '\0') return parts == 4;
    if (*p != '.' || parts == 4) return false;
    ++p;
  }
}

// The address test comes before the test sender, so a replacement sees the same refusals as the
// real socket.
std::int32_t SendDatagram(CVyxSocketPair& sockets, const void* bytes, std::int32_t n, const char* host) {
  if (!IsDottedIPv4(host)) return -1;
  if (TestSender()) return TestSender()(bytes, n, host);
  return sockets.SendUdpTo(bytes, n, host);
}

void SetDatagramSenderForTest(DatagramSender sender) { TestSender() = std::move(sender); }

}  // namespace vyx
