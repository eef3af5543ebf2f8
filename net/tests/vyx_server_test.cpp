// The server side of the protocol against peers written from the byte layouts: the hand-shake,
// sessions and the master rule, texts, renames, framing across receives, the greeting limit and
// peers that misbehave, each leaving the other peers unaffected.
#include <gtest/gtest.h>

#include <memory>

#include "net/tests/vyx_protocol_test_support.h"
#include "net/vyx_player.h"
#include "net/vyx_server.h"
#include "platform/base/clock.h"

namespace {

using wire::Peer;
using wire::Text;
using wire::U16;
using wire::U32;
using wire::U8;

// The greeting a new connection receives while the default text is in force: 1 type byte, a 4-byte
// count and 19 characters, 24 bytes in all.
const std::string kMotd = U8(10) + Text("VyxAPI Version 1.22");

// The test plays the players over real loopback streams while the server runs on the same thread
// and moves only in root.PollAll. Each helper that waits for bytes therefore polls as it reads.
class VyxServerWire : public ::testing::Test {
 protected:
  void SetUp() override {
    wire::Events().clear();
    wire::InstallAll(root, std::make_integer_sequence<int, 17>{});
    context = root.CreateContext();
    port = wire::FreePortPair();
    server = new CVyxServer(port, *context);
  }
  // The replaced datagram sender is global and may refer to a finished test's locals.
  void TearDown() override { vyx::SetDatagramSenderForTest(nullptr); }

  // A player peer that has been greeted and, with a name, said hello. Answers its user id.
  struct Client {
    Peer peer;
    // Bytes that arrived beyond those asked for. Take and Quiet both use this store, so messages
    // that come together are not lost between two checks.
    std::string pending;
    std::uint32_t id = 0;
  };
  // Reads the message of the day and the 7-byte welcome (type, version 3, id). With a null name no
  // hello is sent and no event awaited; an empty name still sends a hello, with count 0.
  std::uint32_t Greet(Client& c, const std::string* name) {
    EXPECT_TRUE(c.peer.Connect(port));
    const std::string got = wire::Take(root, c.peer, kMotd.size() + 7, &c.pending);
    EXPECT_EQ(got.substr(0, kMotd.size()), kMotd);
    EXPECT_EQ(got.substr(kMotd.size(), 3), U8(12) + U16(3));
    // Puts together the two low bytes of the little-endian id, which is enough while ids stay
    // below 65536. A greeting cut short gives 0, an id no user has.
    c.id = got.size() >= kMotd.size() + 7 ? static_cast<std::uint8_t>(got[kMotd.size() + 3]) |
                                                (static_cast<std::uint8_t>(got[kMotd.size() + 4]) << 8)
                                          : 0;
    if (name != nullptr) {
      // Counting from here lets the wait notice the hello's own event although earlier clients
      // have left events in the list.
      const std::size_t before = wire::Events().size();
      c.peer.Send(U8(12) + U16(3) + Text(*name));
      EXPECT_TRUE(wire::RunUntil(root, [&] { return wire::Events().size() > before; }));
    }
    return c.id;
  }
  std::uint32_t Greet(Client& c, const std::string& name) { return Greet(c, &name); }
  // Bytes that reach c within a few rounds (and nothing more).
  std::string Expect(Client& c, std::size_t n) { return wire::Take(root, c.peer, n, &c.pending); }
  // About 60 ms of rounds; then it empties the store, so bytes left over from earlier reads are
  // part of the answer too.
  std::string Quiet(Client& c) {
    for (int i = 0; i < 30; ++i) {
      root.PollAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      c.pending += c.peer.Available();
    }
    std::string got;
    got.swap(c.pending);
    return got;
  }
  CVyxConnection* ConnectionOf(const Client& c) const { return server->FindConnection(c.id); }
  // Rounds until the server's first session has n members.
  void Members(std::int32_t n, std::int32_t sessions = 1) {
    EXPECT_TRUE(wire::RunUntil(root, [&] {
      // The number of sessions must match exactly, and then each of them must have exactly n
      // members.
      if (server->SessionCount() != sessions) return false;
      for (std::int32_t i = 0; i < sessions; ++i)
        if (server->SessionAt(i)->MemberCount() != n) return false;
      return true;
    }));
  }
  // The fixed part is 21 bytes: the type, three ids and two counts. With "ann" and the 9
  // characters of the address that makes 33.
  std::string Member(std::uint8_t type, const Client& m, std::uint32_t session, std::uint32_t master,
                     const std::string& name) {
    return U8(type) + U32(m.id) + U32(session) + U32(master) + Text(name) + Text("127.0.0.1");
  }

  StartedSockets started;
  CVyxLibrary root{nullptr};
  CVyxContext* context = nullptr;
  CVyxServer* server = nullptr;
  int port = 0;
};

TEST_F(VyxServerWire, TheHandShakeGreetsWithTheMessageOfTheDayAndTheIdAndTakesTheHello) {
  Client a;
  ASSERT_NE(Greet(a, "ann"), 0u);
  ASSERT_EQ(wire::Indices(), (std::vector<int>{9}));
  CVyxConnection* c = ConnectionOf(a);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name(), "ann");
  EXPECT_EQ(c->Version(), 3);
  EXPECT_EQ(wire::Events()[0].a, server);
  EXPECT_EQ(wire::Events()[0].b, c);
  // A message of the day set later reaches only later connections; an empty hello gives "".
  server->SetMotd("new");
  Client b;
  ASSERT_TRUE(b.peer.Connect(port));
  // 1 + 4 + 3 = 8 bytes for the changed text; the 7 of the welcome follow.
  EXPECT_EQ(Expect(b, 8), U8(10) + Text("new"));
  EXPECT_EQ(Expect(b, 7).substr(0, 3), U8(12) + U16(3));
  b.peer.Send(U8(12) + U16(3) + U32(0));
  ASSERT_TRUE(wire::RunUntil(root, [&] { return wire::Events().size() == 2; }));
  EXPECT_EQ(server->ConnectionAt(1)->Name(), "");
  // The arrival of another connection is not announced to those already there.
  EXPECT_EQ(Quiet(a), "");
}

TEST_F(VyxServerWire, JoiningAnnouncesMembersInJoiningOrderAndTheMasterHandsOver) {
  Client a, b, c;
  Greet(a, "ann");
  Greet(b, "bob");
  Greet(c, "cy");
  wire::Events().clear();
  a.peer.Send(U8(4) + Text("room"));
  // Waiting for the session before b joins makes a its first member and so its master.
  ASSERT_TRUE(wire::RunUntil(root, [&] { return server->SessionCount() == 1; }));
  const std::uint32_t sid = server->SessionAt(0)->Id();
  // 25 is the type, three ids and three counts; name, address and session name add 3 + 9 + 4.
  EXPECT_EQ(Expect(a, 25 + 3 + 9 + 4),
            U8(8) + U32(a.id) + U32(sid) + U32(a.id) + Text("ann") + Text("127.0.0.1") + Text("room"));
  EXPECT_EQ(Quiet(a), "");  // no message 7 for the first member
  EXPECT_EQ(wire::Indices(), (std::vector<int>{16, 11}));
  b.peer.Send(U8(4) + Text("room"));
  EXPECT_EQ(Expect(b, 25 + 3 + 9 + 4),
            U8(8) + U32(b.id) + U32(sid) + U32(a.id) + Text("bob") + Text("127.0.0.1") + Text("room"));
  // The newcomer gets one type 7 for each member already present, after its own confirmation, and
  // those members get a type 6 about the newcomer.
  EXPECT_EQ(Expect(b, 21 + 3 + 9), Member(7, a, sid, a.id, "ann"));
  EXPECT_EQ(Expect(a, 21 + 3 + 9), Member(6, b, sid, a.id, "bob"));
  c.peer.Send(U8(4) + Text("room"));
  EXPECT_EQ(Expect(c, 25 + 2 + 9 + 4),
            U8(8) + U32(c.id) + U32(sid) + U32(a.id) + Text("cy") + Text("127.0.0.1") + Text("room"));
  EXPECT_EQ(Expect(c, 2 * (21 + 3 + 9)), Member(7, a, sid, a.id, "ann") + Member(7, b, sid, a.id, "bob"));
  EXPECT_EQ(Expect(a, 21 + 2 + 9), Member(6, c, sid, a.id, "cy"));
  EXPECT_EQ(Expect(b, 21 + 2 + 9), Member(6, c, sid, a.id, "cy"));
  // Joining twice from one connection changes nothing.
  c.peer.Send(U8(4) + Text("room"));
  EXPECT_EQ(Quiet(c), "");
  EXPECT_EQ(server->SessionAt(0)->MemberCount(), 3);
  // The master leaves: everyone, the leaver included, learns the next master.
  a.peer.Send(U8(5) + U32(sid));
  // The last id names the next master: b, who has been in the session longest once a is gone.
  const std::string left = U8(5) + U32(a.id) + U32(sid) + U32(b.id);
  EXPECT_EQ(Expect(a, 13), left);
  EXPECT_EQ(Expect(b, 13), left);
  EXPECT_EQ(Expect(c, 13), left);
  EXPECT_EQ(server->SessionAt(0)->Master(), ConnectionOf(b));
  // A leave of session 0 or of a session it is not in is consumed and ignored.
  a.peer.Send(U8(5) + U32(0) + U8(5) + U32(sid));
  // Checked at b, because a leave wrongly accepted would be announced to the members.
  EXPECT_EQ(Quiet(b), "");
  // The last members leave: OnSessionLeft, then OnSessionDestroyed.
  c.peer.Send(U8(5) + U32(sid));
  // Takes c's leave out of b's stream, so that the next 13 bytes are b's own. That one names
  // master 0, as nobody is left.
  Expect(b, 13);
  wire::Events().clear();
  b.peer.Send(U8(5) + U32(sid));
  EXPECT_EQ(Expect(b, 13), U8(5) + U32(b.id) + U32(sid) + U32(0));
  EXPECT_EQ(wire::Indices(), (std::vector<int>{12, 17}));
  EXPECT_EQ(server->SessionCount(), 0);
}

TEST_F(VyxServerWire, IdsOfUsersAndSessionsComeFromOneCounterAndAreNeverZero) {
  Client a, b;
  Greet(a, "a");
  a.peer.Send(U8(4) + Text("s1"));
  // Waiting for the whole confirmation (37 bytes) makes sure that the session has its id before b
  // connects. The ids are thus drawn in turn for a user, a session, a user and a session.
  Expect(a, 25 + 1 + 9 + 2);
  Greet(b, "b");
  a.peer.Send(U8(4) + Text("s2"));
  Expect(a, 25 + 1 + 9 + 2);
  const std::vector<std::uint32_t> ids = {a.id, server->SessionAt(0)->Id(), b.id, server->SessionAt(1)->Id()};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

TEST_F(VyxServerWire, RenameReachesEveryMemberOfEverySessionOnceForEachSharedSession) {
  Client a, b;
  Greet(a, "ann");
  Greet(b, "bob");
  // Both clients share two sessions, so a single rename has to come twice.
  for (const char* s : {"one", "two"}) {
    a.peer.Send(U8(4) + Text(s));
    b.peer.Send(U8(4) + Text(s));
  }
  Members(2, 2);
  Quiet(a);
  Quiet(b);
  a.peer.Send(U8(11) + Text("anna"));
  // The message carries no session id, so the two copies are identical, 13 bytes each. The renamed
  // client gets them as well.
  const std::string changed = U8(11) + U32(a.id) + Text("anna");
  EXPECT_EQ(Expect(b, 2 * changed.size()), changed + changed);
  EXPECT_EQ(Expect(a, 2 * changed.size()), changed + changed);
  EXPECT_EQ(ConnectionOf(a)->Name(), "anna");
}

TEST_F(VyxServerWire, TextsReachMembersOnlyAndCarryTheirCodes) {
  Client a, b, outsider;
  Greet(a, "ann");
  Greet(b, "bob");
  Greet(outsider, "out");
  a.peer.Send(U8(4) + Text("room"));
  Members(1);
  b.peer.Send(U8(4) + Text("room"));
  Members(2);
  Quiet(a);
  Quiet(b);
  const std::uint32_t sid = server->SessionAt(0)->Id();
  struct Case {
    const char* name;
    std::string sent;
    bool toA, toB;
    std::string expected;
  };
  // A player names the session and, with type 3, a target; the server passes both kinds on as type
  // 1 with the sender's id filled in. The zeros at the id places are replaced in the loop, as the
  // ids are not fixed beforehand.
  const std::vector<Case> cases = {
      {"to session", U8(1) + U16(7) + U32(sid) + Text("hi"), false, true,
       U8(1) + U16(7) + U32(sid) + U32(0) + Text("hi")},
      {"to member", U8(3) + U16(65535) + U32(sid) + U32(0) + Text("yo"), false, true,
       U8(1) + U16(65535) + U32(sid) + U32(0) + Text("yo")},
      {"to itself", U8(3) + U16(1) + U32(sid) + U32(0) + Text("me"), true, false,
       U8(1) + U16(1) + U32(sid) + U32(0) + Text("me")},
      {"empty text", U8(1) + U16(2) + U32(sid) + U32(0), false, true, U8(1) + U16(2) + U32(sid) + U32(0) + U32(0)},
  };
  // The case is copied because its bytes are patched below.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // The sender's and target's ids go into the bytes at their places.
    if (c.sent[0] == 3) c.sent.replace(7, 4, U32(std::string(c.name) == "to itself" ? a.id : b.id));
    // The id starts at byte 7, after the type (1), the code (2) and the session (4). In a type 3
    // message from a player the target stands at that same place.
    c.expected.replace(7, 4, U32(a.id));
    a.peer.Send(c.sent);
    Client& to = c.toB ? b : a;
    Client& other = c.toB ? a : b;
    EXPECT_EQ(Expect(to, c.expected.size()), c.expected);
    // A text to the session is not echoed to its sender, and a text to one member does not reach
    // the other.
    EXPECT_EQ(Quiet(other), "");
  }
  // An outsider's texts to the session and its members are dropped.
  outsider.peer.Send(U8(1) + U16(0) + U32(sid) + Text("x") + U8(3) + U16(0) + U32(sid) + U32(a.id) + Text("x"));
  EXPECT_EQ(Quiet(a) + Quiet(b), "");
  // A text to the server raises OnMsgFromClient with the code as a signed 16-bit value.
  wire::Events().clear();
  b.peer.Send(U8(2) + U16(65535) + Text("up"));
  ASSERT_TRUE(wire::RunUntil(root, [] { return !wire::Events().empty(); }));
  EXPECT_EQ(wire::Events()[0].index, 13);
  EXPECT_EQ(wire::Events()[0].a, ConnectionOf(b));
  EXPECT_EQ(wire::Events()[0].text, "up");
  EXPECT_EQ(wire::Events()[0].code, -1);
  // Server texts: session 0 from the server, the session's id from a session.
  server->SendTextToAll("all", 4);
  // 15 bytes of type, code, session, sender and count, and then the text. The outsider gets it
  // too: this goes to every connection, not just to members.
  EXPECT_EQ(Expect(outsider, 18), U8(1) + U16(4) + U32(0) + U32(0) + Text("all"));
  server->SessionAt(0)->SendText("sess", 5);
  // Member a receives both texts in the order they were sent, 18 bytes and then 19.
  EXPECT_EQ(Expect(a, 15 + 3 + 19), U8(1) + U16(4) + U32(0) + U32(0) + Text("all") + U8(1) + U16(5) + U32(sid) +
                                        U32(0) + Text("sess"));
}

TEST_F(VyxServerWire, FramingHandlesASplitMessageOnceAndOneMessagePerRound) {
  Client a;
  // No name, so that the hello can be sent one byte at a time below.
  Greet(a, nullptr);
  const std::string hello = U8(12) + U16(3) + Text("ann");
  for (char ch : hello) {
    // Checked before each byte, so an incomplete hello must stay silent even when just its last
    // byte is lacking. The three rounds after each byte make the server meet every partial length.
    EXPECT_TRUE(wire::Events().empty());
    a.peer.Send(std::string(1, ch));
    for (int i = 0; i < 3; ++i) root.PollAll();
  }
  wire::RunUntil(root, [] { return !wire::Events().empty(); });
  EXPECT_EQ(wire::Indices(), (std::vector<int>{9}));
  // Two messages in one receive: handled in two consecutive rounds.
  wire::Events().clear();
  a.peer.Send(U8(2) + U16(1) + Text("x") + U8(2) + U16(2) + Text("y"));
  ASSERT_TRUE(wire::RunUntil(root, [] { return !wire::Events().empty(); }));
  // RunUntil stops after the round that raised the first event, so the second message is still
  // waiting. The single round that follows must handle it from bytes already received, without new
  // input.
  EXPECT_EQ(wire::Events().size(), 1u);
  root.PollAll();
  ASSERT_EQ(wire::Events().size(), 2u);
  EXPECT_EQ(wire::Events()[1].text, "y");
}

TEST_F(VyxServerWire, AConnectionNeverGreetedIsDroppedAfterMoreThanSixtySeconds) {
  // Time moves only through Advance, so the minute costs no waiting.
  platform::ScopedManualClock clock;
  for (std::uint64_t wait : {60000u, 61000u}) {
    SCOPED_TRACE(wait);
    wire::Events().clear();
    // A connection whose stream never became writable.
    auto* never = new CVyxConnection(new CVyxSocketPair, *server);
    clock.Advance(wait);
    root.PollAll();
    // Exactly 60000 ms is still within the limit; the connection goes once the time is greater.
    EXPECT_EQ(server->ConnectionCount(), wait == 60000u ? 1 : 0);
    EXPECT_EQ(wire::Indices(), wait == 60000u ? std::vector<int>{} : std::vector<int>{10});
    if (wait == 60000u) {
      EXPECT_FALSE(never->Greeted());
      // The survivor must go before the second pass, which expects a count of 0. In that pass the
      // server has dropped the connection itself, so the pointer is not used after the poll.
      delete never;
    }
  }
}

// Every misbehaving peer is dropped (its stream closes, OnDeadConnection) or ignored, and a
// well-behaved member sees nothing of it.
TEST_F(VyxServerWire, MisbehavingPeersAreDroppedWithoutHurtingOthers) {
  Client good, buddy;
  Greet(good, "good");
  Greet(buddy, "buddy");
  good.peer.Send(U8(4) + Text("room"));
  buddy.peer.Send(U8(4) + Text("room"));
  Members(2);
  Quiet(good);
  Quiet(buddy);
  struct Case {
    const char* name;
    std::string bytes;
    bool hello;      // say hello first
    int how;         // 0 send, 1 half-close after, 2 reset after, 3 close after
    bool dropped;
  };
  // The join over the cap sends a count of 1048576 and no text at all, so the drop has to follow
  // from the count alone; waiting for the rest would never end. The half-close leaves a message
  // cut off after 3 bytes.
  const std::vector<Case> cases = {
      {"unknown type", U8(99) + "junk", true, 0, true},
      {"a type only players read", U8(8) + U32(1), true, 0, true},
      {"type 0", U8(0), true, 0, true},
      {"a count near 2^32", U8(2) + U16(0) + U32(0xFFFFFFF0u) + "abc", true, 0, true},
      {"a join over the cap", U8(4) + U32(1u << 20), true, 0, true},
      {"half-close", U8(2) + U16(0), true, 1, true},
      {"reset before the hello", "", false, 2, true},
      {"close after the hello", "", true, 3, true},
      {"reset mid-message", U8(12) + U16(3) + U32(10) + "ab", false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client bad;
    Greet(bad, c.hello ? std::string("bad") : std::string());
    if (!c.hello) wire::Events().clear();
    CVyxConnection* connection = server->FindConnection(bad.id);
    ASSERT_NE(connection, nullptr);
    // Clears the event of the hello, so that the check below finds the drop alone.
    wire::Events().clear();
    if (!c.bytes.empty()) bad.peer.Send(c.bytes);
    if (c.how == 1) bad.peer.ShutdownWrite();
    if (c.how == 2) bad.peer.Reset();
    if (c.how == 3) bad.peer.Close();
    // Looks the connection up by id each round, because a pointer to it would dangle once it is
    // dropped.
    const bool gone = wire::RunUntil(root, [&] { return server->FindConnection(bad.id) == nullptr; });
    EXPECT_EQ(gone, c.dropped);
    // One event 10 and nothing else: the incomplete messages must not be reported as texts, nor
    // the drop twice.
    EXPECT_EQ(wire::Indices(), std::vector<int>{10});
    EXPECT_EQ(Quiet(good), "");
    EXPECT_EQ(Quiet(buddy), "");
  }
  EXPECT_EQ(server->ConnectionCount(), 2);
  // The remaining two can still exchange texts after all the drops.
  good.peer.Send(U8(1) + U16(0) + U32(server->SessionAt(0)->Id()) + Text("still"));
  EXPECT_EQ(Expect(buddy, 20), U8(1) + U16(0) + U32(server->SessionAt(0)->Id()) + U32(good.id) + Text("still"));
}

TEST_F(VyxServerWire, AReaderThatNeverReadsIsDroppedAtTheQueueCap) {
  Client slow, good;
  Greet(slow, "slow");
  Greet(good, "good");
  const std::string block(60000, 'x');
  bool dropped = false;
  // At most 400 blocks of 60000 bytes, 24 million in all. Once the stream to slow takes no more,
  // its blocks pile up in the server's queue until the cap is reached.
  for (int i = 0; i < 400 && !dropped; ++i) {
    server->SendTextToAll(block.c_str(), 0);
    root.PollAll();
    // Reading and discarding keeps good's queue short; otherwise it would run into the same cap.
    good.peer.Available();
    dropped = server->FindConnection(slow.id) == nullptr;
  }
  EXPECT_TRUE(dropped);
  EXPECT_NE(server->FindConnection(good.id), nullptr);
}

// Datagrams through the recording sender: a claimed id is believed only from its recorded
// address, relays go to members only, and short or foreign datagrams are ignored.
TEST_F(VyxServerWire, DatagramsFromTheWrongAddressOrTooShortAreIgnored) {
  struct Sent {
    std::string bytes, host;
  };
  std::vector<Sent> sent;
  vyx::SetDatagramSenderForTest([&](const void* b, std::int32_t n, const char* host) {
    sent.push_back({std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)), host});
    return n;
  });
  Client a, b, outsider;
  Greet(a, "a");
  Greet(b, "b");
  Greet(outsider, "o");
  a.peer.Send(U8(4) + Text("room"));
  b.peer.Send(U8(4) + Text("room"));
  Members(2);
  Quiet(a);
  Quiet(b);
  const std::uint32_t sid = server->SessionAt(0)->Id();
  // The target 0 stands for the whole session. An empty text leaves the 15-byte header, so the 14
  // bytes cut from it are one too few.
  const auto blast = [&](std::uint32_t from, const std::string& data) {
    return U8(1) + U16(9) + U32(sid) + U32(from) + U32(0) + data;
  };
  struct Case {
    const char* name;
    std::string datagram;
    const char* from;
    std::size_t relays;
    int events;
  };
  // One relay, because the session has two members and the sender is left out. The short message
  // to the server has 6 of its 7 header bytes.
  const std::vector<Case> cases = {
      {"a member from its address", blast(a.id, "go"), "127.0.0.1", 1, 0},
      {"a member from elsewhere", blast(a.id, "go"), "10.1.2.3", 0, 0},
      {"a non-member", blast(outsider.id, "go"), "127.0.0.1", 0, 0},
      {"the server's id", blast(0, "go"), "127.0.0.1", 0, 0},
      {"one byte short", blast(a.id, "").substr(0, 14), "127.0.0.1", 0, 0},
      {"another type", U8(3) + blast(a.id, "go").substr(1), "127.0.0.1", 0, 0},
      {"to the server", U8(2) + U16(1) + U32(b.id) + "hey", "127.0.0.1", 0, 1},
      {"to the server from elsewhere", U8(2) + U16(1) + U32(b.id) + "hey", "10.1.2.3", 0, 0},
      {"to the server, short", U8(2) + U16(1) + U32(b.id).substr(0, 3), "127.0.0.1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    wire::Events().clear();
    // The answer is 1 for ignored datagrams as well, so it says nothing about acceptance; the
    // relays and events do.
    EXPECT_EQ(server->HandleDatagram(reinterpret_cast<const std::uint8_t*>(c.datagram.data()),
                                     static_cast<std::int32_t>(c.datagram.size()), c.from),
              1);
    ASSERT_EQ(sent.size(), c.relays);
    if (c.relays == 1) {
      // The server writes the receiver's id over the target 0 and leaves the rest of the datagram
      // as it was.
      EXPECT_EQ(sent[0].bytes, U8(1) + U16(9) + U32(sid) + U32(a.id) + U32(b.id) + "go");
      EXPECT_EQ(sent[0].host, "127.0.0.1");
    }
    EXPECT_EQ(static_cast<int>(wire::Events().size()), c.events);
  }
  // A member address that is no dotted address is never sent to.
  sent.clear();
  CVyxSocketPair unused;
  // The refusal comes before the replaced sender is called, so nothing is recorded.
  EXPECT_EQ(vyx::SendDatagram(unused, "x", 1, "example.org"), -1);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
