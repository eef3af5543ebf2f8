// The player side of the protocol against a server peer written from the byte layouts: the
// hand-shake, channels and their users, texts, renames, leaving, and servers that misbehave.
#include <gtest/gtest.h>

#include "net/tests/vyx_protocol_test_support.h"
#include "net/vyx_player.h"
#include "net/vyx_server.h"

namespace {

using wire::Text;
using wire::U16;
using wire::U32;
using wire::U8;

// The test plays the server: listener holds the far end of a real loopback stream, and the player
// moves only while root.PollAll runs on this same thread. Reading without polling would therefore
// wait for bytes that are never sent.
class VyxPlayerWire : public ::testing::Test {
 protected:
  void SetUp() override {
    wire::Events().clear();
    // The recorded events live in one static list shared by the tests, so it is cleared first. The
    // sequence 0 to 16 installs callbacks 1 to 17, and those numbers are what Indices answers.
    wire::InstallAll(root, std::make_integer_sequence<int, 17>{});
    context = root.CreateContext();
    player = new CVyxPlayer("127.0.0.1", listener.port(), "ann", *context);
  }
  // The replaced sender is global and may refer to locals of the finished test, so it is taken out
  // after each one.
  void TearDown() override { vyx::SetDatagramSenderForTest(nullptr); }

  // Accepts the player's stream (polling so that its connect goes on).
  void Accept() { ASSERT_TRUE(listener.AcceptStream()); }
  // Takes at most n bytes and leaves the rest in the socket for the next read. A closed stream or
  // the time limit of RunUntil gives a shorter result, which then fails the caller's comparison.
  std::string Read(std::size_t n) {
    std::string got;
    wire::RunUntil(root, [&] {
      while (got.size() < n && TestPeer::Wait(StreamHandle(), 0, 0)) {
        char b[4096];
        const int r = win::recv(StreamHandle(), b, static_cast<int>(std::min<std::size_t>(sizeof b, n - got.size())), 0);
        if (r <= 0) return true;
        got.append(b, static_cast<std::size_t>(r));
      }
      return got.size() >= n;
    });
    return got;
  }
  // Polls for 30 rounds of about 2 ms and answers whatever came. It serves both to show that
  // nothing was sent and to discard bytes before a later check.
  std::string Quiet() {
    std::string got;
    for (int i = 0; i < 30; ++i) {
      root.PollAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      while (TestPeer::Wait(StreamHandle(), 0, 0)) {
        char b[4096];
        const int r = win::recv(StreamHandle(), b, sizeof b, 0);
        if (r <= 0) return got;
        got.append(b, static_cast<std::size_t>(r));
      }
    }
    return got;
  }
  // Sends bytes and runs rounds until n more events came.
  void Deliver(const std::string& bytes, std::size_t n) {
    const std::size_t before = wire::Events().size();
    listener.Write(bytes);
    EXPECT_TRUE(wire::RunUntil(root, [&] { return wire::Events().size() >= before + n; }));
    // Ten further rounds let surplus events arrive, so that the exact comparisons after a delivery
    // also catch an event too many.
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      root.PollAll();
    }
  }
  // The message of the day raises no event, so one event is awaited for the two messages. The
  // player's hello stays unread in the stream; a test that checks bytes must take it first.
  void Welcome(std::uint32_t id) {
    Accept();
    listener.Write(U8(10) + Text("motd"));
    Deliver(U8(12) + U16(3) + U32(id), 1);
  }
  // Types 6 and 7 share this layout. Type 8, built by YouJoined, adds the channel's name at the
  // end.
  std::string Member(std::uint8_t type, std::uint32_t id, std::uint32_t master, const std::string& name,
                     const std::string& address = "127.0.0.1") {
    return U8(type) + U32(id) + U32(kSession) + U32(master) + Text(name) + Text(address);
  }
  std::string YouJoined(std::uint32_t master) {
    return U8(8) + U32(kId) + U32(kSession) + U32(master) + Text("ann") + Text("127.0.0.1") + Text("room");
  }
  win::SOCKET StreamHandle() const { return listener.StreamHandle(); }

  static constexpr std::uint32_t kId = 5;
  static constexpr std::uint32_t kSession = 9;
  StartedSockets started;
  TestPeer listener;
  CVyxLibrary root{nullptr};
  CVyxContext* context = nullptr;
  CVyxPlayer* player = nullptr;
};

// The channel is requested before the stream is even accepted. Its join must wait for the
// connection but not for the welcome, hence the 9 bytes (1 + 4 + 4) are read before the welcome is
// written.
TEST_F(VyxPlayerWire, ASignOnBeforeTheWelcomeReachesTheServerBeforeTheHello) {
  CVyxChannel* channel = player->SignOn("room");
  EXPECT_EQ(player->UserId(), 0u);
  Accept();
  EXPECT_EQ(Read(9), U8(4) + Text("room"));
  EXPECT_TRUE(player->Connected());
  EXPECT_EQ(player->Motd(), " ");
  listener.Write(U8(10) + Text("motd"));
  Deliver(U8(12) + U16(3) + U32(kId), 1);
  EXPECT_EQ(wire::Indices(), (std::vector<int>{5}));
  EXPECT_EQ(player->Motd(), "motd");
  EXPECT_EQ(player->UserId(), kId);
  EXPECT_EQ(player->Version(), 3);
  // The hello answers the welcome and follows the join: 1 + 2 + 4 + 3 = 10 bytes.
  EXPECT_EQ(Read(10), U8(12) + U16(3) + Text("ann"));
  // A welcome does not confirm a join; until a type 8 message comes, the channel has no users and
  // session 0.
  EXPECT_EQ(channel->UserCount(), 0);
  EXPECT_EQ(channel->SessionId(), 0u);
}

TEST_F(VyxPlayerWire, ChannelsTakeTheirUsersMastersTextsAndRenames) {
  Welcome(kId);
  CVyxChannel* channel = player->SignOn("room");
  EXPECT_FALSE(channel->IsMaster());
  wire::Events().clear();
  // The confirmation names user 6 as master before any message has described that user. The
  // channel has to keep the id, and Master answers null until the member arrives below.
  Deliver(YouJoined(6), 1);
  EXPECT_EQ(wire::Indices(), (std::vector<int>{7}));
  EXPECT_EQ(channel->SessionId(), kSession);
  ASSERT_EQ(channel->UserCount(), 1);  // the player itself
  EXPECT_EQ(channel->UserAt(0)->UserId(), kId);
  EXPECT_EQ(channel->UserAt(0)->Address(), "127.0.0.1");
  EXPECT_EQ(channel->Master(), nullptr);  // the master is not known yet
  Deliver(Member(7, 6, 6, "bob") + Member(6, 7, 6, "cy", "not.an.address"), 2);
  // Type 7 raises event 2 and type 6 raises event 3; the 7 in front is the earlier join, since the
  // list was not cleared.
  EXPECT_EQ(wire::Indices(), (std::vector<int>{7, 2, 3}));
  ASSERT_EQ(channel->UserCount(), 3);
  CVyxUser* bob = channel->UserAt(1);
  EXPECT_EQ(channel->Master(), bob);
  EXPECT_FALSE(channel->IsMaster());
  EXPECT_EQ(channel->UserAt(2)->Address(), "");  // no usable address
  struct Case {
    const char* name;
    std::string bytes;
    int index;
    std::string text;
    int code;
  };
  // Index 0 means that no event may come. Code 65535 is 0xFFFF and reads as -1 in 16 signed bits.
  // Sender 0 with session 0 is the server itself, which has its own event 15, while user 77 and
  // session 8 are unknown to this player.
  const std::vector<Case> cases = {
      {"from a member", U8(1) + U16(65535) + U32(kSession) + U32(6) + Text("hi"), 1, "hi", -1},
      {"from the server", U8(1) + U16(3) + U32(0) + U32(0) + Text("srv"), 15, "srv", 3},
      {"an empty text", U8(1) + U16(0) + U32(kSession) + U32(6) + U32(0), 1, "", 0},
      {"from a stranger", U8(1) + U16(0) + U32(kSession) + U32(77) + Text("x"), 0, "", 0},
      {"to another session", U8(1) + U16(0) + U32(8) + U32(6) + Text("x"), 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Events().clear();
    // A text from the server follows as a mark: once it is handled, so is the case's message.
    Deliver(c.bytes + U8(1) + U16(0) + U32(0) + U32(0) + Text("mark"), c.index == 0 ? 1 : 2);
    ASSERT_FALSE(wire::Events().empty());
    EXPECT_EQ(wire::Events().back().text, "mark");
    wire::Events().pop_back();
    if (c.index == 0) {
      EXPECT_TRUE(wire::Events().empty());
      continue;
    }
    ASSERT_EQ(wire::Events().size(), 1u);
    EXPECT_EQ(wire::Events()[0].index, c.index);
    EXPECT_EQ(wire::Events()[0].text, c.text);
    EXPECT_EQ(wire::Events()[0].code, c.code);
    if (c.index == 1) {
      EXPECT_EQ(wire::Events()[0].b, bob);
    }
  }
  wire::Events().clear();
  // The event carries the old name while the user object already has the new one. The object is
  // kept, so the pointer taken earlier still serves.
  Deliver(U8(11) + U32(6) + Text("rob"), 1);
  ASSERT_EQ(wire::Indices(), (std::vector<int>{14}));
  EXPECT_EQ(wire::Events()[0].text, "bob");
  EXPECT_EQ(bob->Name(), "rob");
  // The master leaves, naming the player: OnUserLeft, and the player is master.
  wire::Events().clear();
  Deliver(U8(5) + U32(6) + U32(kSession) + U32(kId), 1);
  EXPECT_EQ(wire::Indices(), (std::vector<int>{4}));
  EXPECT_EQ(channel->UserCount(), 2);
  EXPECT_TRUE(channel->IsMaster());
  // Its own leave closes the channel (OnSignedOff) and answers with one more leave.
  Quiet();
  wire::Events().clear();
  Deliver(U8(5) + U32(kId) + U32(kSession) + U32(7), 1);
  EXPECT_EQ(wire::Indices(), (std::vector<int>{8}));
  EXPECT_EQ(player->ChannelCount(), 0);
  // The drain before the leave took the hello and the join, so these 5 bytes are the answer alone.
  // A player's leave names just the session; the server's form has 13 bytes.
  EXPECT_EQ(Quiet(), U8(5) + U32(kSession));
}

TEST_F(VyxPlayerWire, AChannelClosedBeforeItsJoinWasConfirmedLeavesWhenTheConfirmationComes) {
  Welcome(kId);
  Read(10);
  // The join is already on its way, but without a session id no leave can be written yet. The
  // player must remember the closed channel and leave once the confirmation supplies the id.
  delete player->SignOn("room");
  EXPECT_EQ(Read(9), U8(4) + Text("room"));
  EXPECT_EQ(Quiet(), "");  // no leave of session 0
  listener.Write(YouJoined(kId));
  EXPECT_EQ(Read(5), U8(5) + U32(kSession));
  // Two sign-ons to one name: the confirmation goes to the first not yet confirmed.
  CVyxChannel* first = player->SignOn("room");
  CVyxChannel* second = player->SignOn("room");
  listener.Write(YouJoined(kId));
  Deliver(YouJoined(kId), 2);
  // Had both confirmations gone to the first channel, the second would still show session 0.
  EXPECT_EQ(first->SessionId(), kSession);
  EXPECT_EQ(second->SessionId(), kSession);
  EXPECT_EQ(first->UserCount(), 1);
  EXPECT_EQ(second->UserCount(), 1);
}

TEST_F(VyxPlayerWire, AServerThatMisbehavesEndsThePlayerStream) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The two oversized messages test different counts: one gives 0xFFFFFFFF for its only text, the
  // other has a complete name of 1000 bytes and an absurd count for the address after it. So every
  // count needs checking, not just the first.
  const std::vector<Case> cases = {
      {"a welcome naming user 0", U8(12) + U16(3) + U32(0)},
      {"an unknown type", U8(42)},
      {"a type only servers read", U8(4) + Text("x")},
      {"a count near 2^32", U8(1) + U16(0) + U32(1) + U32(2) + U32(0xFFFFFFFFu)},
      {"a joined message over the cap", U8(8) + U32(1) + U32(1) + U32(1) + U32(1000) + std::string(1000, 'a') +
                                            U32(0x7FFFFFFFu)},
      {"the stream closed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Events().clear();
    listener.CloseStream();
    // The first case uses the player from SetUp. Each later one needs a new player, since the case
    // before it ended with none in the context.
    if (context->PlayerCount() == 0) player = new CVyxPlayer("127.0.0.1", listener.port(), "ann", *context);
    Accept();
    // Without this wait the case could strike while the connect is still going on, instead of on
    // an established stream.
    wire::RunUntil(root, [&] { return player->Connected(); });
    if (c.bytes.empty()) {
      listener.CloseStream();
    } else {
      listener.Write(c.bytes);
    }
    EXPECT_TRUE(wire::RunUntil(root, [&] { return context->PlayerCount() == 0; }));
    EXPECT_EQ(wire::Indices(), (std::vector<int>{6}));
    player = nullptr;
  }
}

TEST_F(VyxPlayerWire, DatagramsAreBelievedOnlyFromTheServerOrTheMembersOwnAddress) {
  std::vector<std::string> sent;
  // Records the bytes instead of sending them, and answers n so that the caller sees a complete
  // send.
  vyx::SetDatagramSenderForTest([&](const void* b, std::int32_t n, const char*) {
    sent.emplace_back(static_cast<const char*>(b), static_cast<std::size_t>(n));
    return n;
  });
  Welcome(kId);
  CVyxChannel* channel = player->SignOn("room");
  Deliver(YouJoined(6), 1);
  Deliver(Member(7, 6, 6, "bob"), 1);
  // The header takes 1 + 2 + 4 + 4 + 4 = 15 bytes and the rest of the datagram is the text, with
  // no count before it. The 14-byte case below is thus one byte short of an empty blast.
  const auto blast = [](std::uint32_t from, std::uint32_t to) {
    return U8(1) + U16(2) + U32(kSession) + U32(from) + U32(to) + "data";
  };
  struct Case {
    const char* name;
    std::string datagram;
    const char* sender;
    int index;
  };
  const std::vector<Case> cases = {
      {"a member from its address", blast(6, kId), "127.0.0.1", 1},
      {"a member from elsewhere", blast(6, kId), "10.9.9.9", 0},
      {"the server from its address", blast(0, kId), "127.0.0.1", 15},
      {"the server from elsewhere", blast(0, kId), "10.9.9.9", 0},
      {"a stranger", blast(55, kId), "127.0.0.1", 0},
      {"too short", blast(6, kId).substr(0, 14), "127.0.0.1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Events().clear();
    // The sender's address is passed in directly, so a foreign one can be tried without a network.
    player->HandleDatagram(reinterpret_cast<const std::uint8_t*>(c.datagram.data()),
                           static_cast<std::int32_t>(c.datagram.size()), c.sender);
    EXPECT_EQ(static_cast<int>(wire::Events().size()), c.index == 0 ? 0 : 1);
    if (c.index != 0 && !wire::Events().empty()) {
      EXPECT_EQ(wire::Events()[0].index, c.index);
      EXPECT_EQ(wire::Events()[0].text, "data");
    }
  }
  // Blasts: to a member at its address, through the server, to the server.
  sent.clear();
  channel->UserAt(1)->BlastText("one", 1);
  channel->BlastText("all", 2);
  player->BlastText("up", 3);
  ASSERT_EQ(sent.size(), 3u);
  // The last id is the target: 6 for bob alone, 0 for the whole session. A blast to the server has
  // type 2 and carries only the code and the player's own id.
  EXPECT_EQ(sent[0], U8(1) + U16(1) + U32(kSession) + U32(kId) + U32(6) + "one");
  EXPECT_EQ(sent[1], U8(1) + U16(2) + U32(kSession) + U32(kId) + U32(0) + "all");
  EXPECT_EQ(sent[2], U8(2) + U16(3) + U32(kId) + "up");
}

// A blast to a user whose player lives in the same context is handed over without a datagram.
TEST(VyxInProcess, ABlastToAUserOfTheSameContextSendsNoDatagram) {
  StartedSockets started;
  wire::Events().clear();
  int datagrams = 0;
  vyx::SetDatagramSenderForTest([&](const void*, std::int32_t n, const char*) {
    ++datagrams;
    return n;
  });
  CVyxLibrary root{nullptr};
  wire::InstallAll(root, std::make_integer_sequence<int, 17>{});
  CVyxContext* context = root.CreateContext();
  const int port = wire::FreePortPair();
  auto* server = new CVyxServer(port, *context);
  auto* a = new CVyxPlayer("127.0.0.1", port, "a", *context);
  auto* b = new CVyxPlayer("127.0.0.1", port, "b", *context);
  CVyxChannel* ca = a->SignOn("room");
  // Player a must be in the room before b signs on; this fixes the order of users, so that
  // UserAt(1) of ca is b.
  ASSERT_TRUE(wire::RunUntil(root, [&] { return a->UserId() != 0 && b->UserId() != 0 && ca->UserCount() == 1; }));
  CVyxChannel* cb = b->SignOn("room");
  ASSERT_TRUE(wire::RunUntil(root, [&] { return cb->UserCount() == 2 && ca->UserCount() == 2; }));
  wire::Events().clear();
  ca->UserAt(1)->BlastText("x", 1);
  cb->BlastText("y", 2);
  EXPECT_EQ(datagrams, 0);
  // No round runs between the blasts and this check, so both were handed over during the calls.
  // The channel blast gives one event, for a; the sender b gets none.
  ASSERT_EQ(wire::Indices(), (std::vector<int>{1, 1}));
  EXPECT_EQ(wire::Events()[0].a, b);
  EXPECT_EQ(wire::Events()[1].a, a);
  EXPECT_EQ(server->SessionCount(), 1);
  // The sender captured a local counter and must not outlast it.
  vyx::SetDatagramSenderForTest(nullptr);
}

}  // namespace
