/*
 * Drives the socket layer against a loopback peer and checks the bytes exchanged, the return
 * values and the events raised. The fixture registers a recorder for four events on a library
 * root; its tests then call sockets directly or run PollAll and count what was recorded for a
 * given socket. In mode 1 an operation finishes inside the call, while in mode 0 sends and connect
 * results wait for a PollAll round. Separate tests cover the lower net socket, event dispatch
 * without callbacks and the assembly of lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "net/line_assembly.h"
#include "net/tests/net_test_support.h"
#include "net/vyx_library.h"
#include "net/vyx_net_socket.h"
#include "net/vyx_raw_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Records the socket events of a root.
struct EventLog {
  // Static because the callbacks are plain functions with no object of their own. The list
  // therefore outlives a test, and the fixture's constructor has to empty it.
  static inline std::vector<std::pair<int, void*>> events;
  // The event index is a template argument, so each callback slot gets its own function that knows
  // its number. The first argument is the one Count later compares with the socket's address.
  template <int Index>
  static void Record(void* a, void*, void*, void*) {
    events.emplace_back(Index, a);
  }
  static int Count(int index, void* socket) {
    int n = 0;
    for (const auto& e : events) n += e.first == index && e.second == socket ? 1 : 0;
    return n;
  }
};

class RawSocketTest : public ::testing::Test {
 protected:
  // As the tests below use them, 18 reports a connection made, 19 a connection lost, 20 bytes
  // waiting to be read and 21 a connection waiting to be accepted.
  RawSocketTest() {
    EventLog::events.clear();
    root_.SetCallback(18, &EventLog::Record<18>);
    root_.SetCallback(19, &EventLog::Record<19>);
    root_.SetCallback(20, &EventLog::Record<20>);
    root_.SetCallback(21, &EventLog::Record<21>);
  }
  // A blocking client connected to the peer, whose stream the peer took.
  CVyxSocket* Connected() {
    auto* s = new CVyxSocket(root_);
    s->Connect("127.0.0.1", peer_.port());
    EXPECT_EQ(s->IsConnected(), 1);
    // Taking the stream after Connect works because the system completes a TCP handshake for a
    // listening port before the program accepts it.
    EXPECT_TRUE(peer_.AcceptStream());
    return s;
  }

  // Members are constructed in this order and destroyed in reverse, so this one is in place before
  // the root and the peer and goes away after both.
  StartedSockets started_;
  CVyxLibrary root_;
  TestPeer peer_;
};

TEST_F(RawSocketTest, SendsAndLinesAreByteExact) {
  CVyxSocket* s = Connected();
  EXPECT_EQ(EventLog::Count(18, s), 1);
  s->SendLine("abc", 3);
  EXPECT_EQ(peer_.Read(5), "abc\r\n");
  s->SendLine("", 0);
  EXPECT_EQ(peer_.Read(2), "\r\n");
  peer_.Write(std::string("\r\nabc\r\nde"));
  // The stream starts with an empty line, which is skipped rather than returned as an empty
  // string.
  EXPECT_EQ(s->ReceiveLine(), "abc");
  s->SetTimeOut(100);
  EXPECT_EQ(s->ReceiveLine(), "de");  // the time ran out: what came
  // Nine bytes were written, but only "abc" and "de" count, 3 + 2 = 5, without the line ends.
  // Outgoing bytes do include them: 5 for "abc" with its line end plus 2 for the empty line make
  // 7.
  EXPECT_EQ(s->Stats().inBytes, 5);
  EXPECT_EQ(s->Stats().outBytes, 7);
  delete s;
  EXPECT_EQ(root_.RawSocketCount(), 0);
}

TEST_F(RawSocketTest, ReceiveReturnsWhatCameOrNothingWhenIdle) {
  CVyxSocket* s = Connected();
  peer_.Write("wxyz");
  char buffer[10];
  const auto start = Clock::now();
  // Four bytes satisfy a request for ten: a blocking receive returns what is there and does not
  // wait to fill the buffer.
  EXPECT_EQ(s->Receive(buffer, 10), 4);
  EXPECT_LT(MsSince(start), 1000);
  s->SetMode(0);
  EXPECT_EQ(s->Receive(buffer, 4096 > 10 ? 10 : 10), 0);  // queued, idle
  s->SetMode(1);
  s->SetTimeOut(150);
  const auto idle = Clock::now();
  EXPECT_EQ(s->Receive(buffer, 10), 0);
  // The bound is a little under the 150 ms time-out to allow for timer rounding.
  EXPECT_GE(MsSince(idle), 140);
  // A closed peer answers 0 at once, and the next round reports the loss.
  peer_.CloseStream();
  // With a time-out this long, an answer within a second can only come from the closed stream, not
  // from time running out.
  s->SetTimeOut(5000);
  const auto closed = Clock::now();
  EXPECT_EQ(s->Receive(buffer, 10), 0);
  EXPECT_LT(MsSince(closed), 1000);
  root_.PollAll();
  EXPECT_EQ(s->IsConnected(), 0);
  EXPECT_EQ(EventLog::Count(19, s), 1);
  // A second round must not report the same loss again.
  root_.PollAll();
  EXPECT_EQ(EventLog::Count(19, s), 1);
}

TEST_F(RawSocketTest, BlockingConnectToAClosedPortEndsAtOnce) {
  const int port = peer_.port();
  // Closing the listener leaves a port number that was valid a moment ago but has nothing
  // listening on it.
  peer_.CloseListener();
  CVyxSocket s(root_);
  const auto start = Clock::now();
  s.Connect("127.0.0.1", port);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(s.IsConnected(), 0);
  EXPECT_EQ(EventLog::Count(18, &s), 0);
  // These lie just outside the valid range of 1 to 65535, on both sides, plus a negative value;
  // each must leave the socket unconnected.
  for (int port_value : {0, -1, 65536}) {
    s.Connect("127.0.0.1", port_value);
    EXPECT_EQ(s.IsConnected(), 0);
  }
}

TEST_F(RawSocketTest, QueuedConnectIsReportedByThePoll) {
  CVyxSocket s(root_);
  s.SetMode(0);
  s.Connect("127.0.0.1", peer_.port());
  // The connect is only noticed during a poll, so the loop polls until it shows up; the limit of
  // 200 rounds turns a missing event into a failure instead of a hang.
  for (int i = 0; i < 200 && s.IsConnected() == 0; ++i) {
    root_.PollAll();
    TestPeer::Wait(0, 0, 0);
  }
  EXPECT_EQ(s.IsConnected(), 1);
  EXPECT_EQ(EventLog::Count(18, &s), 1);
  ASSERT_TRUE(peer_.AcceptStream());
  s.Send("queued", 6);
  EXPECT_EQ(s.Stats().outBytes, 0);  // waits for the round
  root_.PollAll();
  EXPECT_EQ(peer_.Read(6), "queued");
  peer_.Write("z");
  for (int i = 0; i < 200 && EventLog::Count(20, &s) == 0; ++i) root_.PollAll();
  root_.PollAll();
  EXPECT_GE(EventLog::Count(20, &s), 2);  // again in every round while the byte waits
}

TEST_F(RawSocketTest, OtherModesAreQueuedAndWritten) {
  CVyxSocket* s = Connected();
  // Any value besides 0 and 1 would do here; 7 shows that such a mode holds the bytes back until
  // PollAll, as mode 0 does.
  s->SetMode(7);
  s->Send("ab", 2);
  root_.PollAll();
  EXPECT_EQ(peer_.Read(2), "ab");
  delete s;
}

TEST_F(RawSocketTest, AcceptWithNothingWaitingGivesASocketThatIsLost) {
  CVyxSocket listener(root_);
  listener.SetMode(0);
  ASSERT_EQ(listener.Listen(0 + 1 > 0 ? 0 : 0), -1);  // port 0 is outside 1-65535
  // The probe is used just to obtain a free port number; its listener must close before the socket
  // under test can listen there.
  TestPeer probe;
  const int port = probe.port();
  probe.CloseListener();
  ASSERT_EQ(listener.Listen(port), 1);
  CVyxSocket* none = listener.Accept();
  ASSERT_NE(none, nullptr);
  // Accept returns a socket that claims to be connected even though nobody called; the next poll
  // finds out and raises the loss event.
  EXPECT_EQ(none->IsConnected(), 1);
  EXPECT_EQ(none->GetRole(), CVyxSocket::kAccepted);
  root_.PollAll();
  EXPECT_EQ(none->IsConnected(), 0);
  EXPECT_EQ(EventLog::Count(19, none), 1);
  // A waiting connection raises OnAccepted until it is taken.
  CVyxSocket client(root_);
  client.Connect("127.0.0.1", port);
  EXPECT_EQ(client.IsConnected(), 1);
  for (int i = 0; i < 200 && EventLog::Count(21, &listener) == 0; ++i) root_.PollAll();
  root_.PollAll();
  EXPECT_GE(EventLog::Count(21, &listener), 2);
  listener.SetMode(1);
  CVyxSocket* taken = listener.Accept();
  // The bytes are sent after the connection is taken, and the accepted socket's blocking receive
  // waits for them.
  client.Send("hi", 2);
  char b[4];
  EXPECT_EQ(taken->Receive(b, 4), 2);
  EXPECT_STREQ(taken->RemoteAddress(), "127.0.0.1");
  EXPECT_STREQ(taken->LocalAddress(), "127.0.0.1");
  delete taken;
  delete none;
}

TEST_F(RawSocketTest, BlockingSendLargerThanTheStreamContinues) {
  CVyxSocket* s = Connected();
  std::string block(8 << 20, '\0');
  // The product alone repeats every 256 bytes. Adding i >> 12 shifts the pattern by one for each
  // 4096 bytes, so a block that is lost, doubled or out of order changes the result.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + (i >> 12));
  std::string got;
  // The peer has to read while Send runs: 8 MiB exceeds what the stream buffers, so a blocking
  // send could not finish without a reader.
  std::thread reader([&] { got = peer_.Read(block.size()); });
  EXPECT_EQ(s->Send(block.data(), static_cast<std::int32_t>(block.size())), static_cast<std::int32_t>(block.size()));
  reader.join();
  // Compared as a bool so that a mismatch does not print both 8 MiB strings.
  EXPECT_TRUE(got == block);
  delete s;
}

TEST(VyxSocketLayer, EdgeCases) {
  StartedSockets started;
  EXPECT_EQ(VyxResolveHost(""), 0u);
  // This valid address has the same value that inet_addr uses for failure, so it must come through
  // as an address; a failed lookup gives 0 here.
  EXPECT_EQ(VyxResolveHost("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(VyxResolveHost("127.0.0.1"), win::inet_addr("127.0.0.1"));
  EXPECT_EQ(VyxResolveHost("no-such-host.invalid"), 0u);
  CVyxNetSocket never;
  EXPECT_EQ(never.Close(), 1);
  char buffer[4];
  // A socket that was never opened answers -1, distinct from the 0 that an idle or closed stream
  // gives.
  EXPECT_EQ(never.Receive(buffer, 4), -1);
  EXPECT_EQ(never.IsWritableAndOpen(), 0);
  // A connect still in progress is not writable yet, and a closed peer reads as idle.
  TestPeer peer;
  CVyxNetSocket client;
  client.ConnectTcp("127.0.0.1", peer.port());
  ASSERT_TRUE(TestPeer::Wait(client.Handle(), 1, 2000));
  EXPECT_EQ(client.IsWritableAndOpen(), 1);
  ASSERT_TRUE(peer.AcceptStream());
  EXPECT_EQ(client.Receive(buffer, 4), 0);
  peer.CloseStream();
  TestPeer::Wait(client.Handle(), 0, 2000);
  EXPECT_EQ(client.Receive(buffer, 4), 0);
  // Receive gives 0 both before and after the peer closes, so this call is what tells the two
  // states apart.
  EXPECT_EQ(client.IsWritableAndOpen(), 0);
  EXPECT_EQ(client.Close(), 1);
  EXPECT_EQ(client.Close(), 1);  // once closed, the kept handle is never closed again
}

TEST(VyxLibrary, NullCallbacksSwallowEvents) {
  CVyxLibrary root;
  // No callback is set for 20, and -1 and 22 are tried as indexes beyond the ones used above; the
  // test passes if none of the three calls fails.
  root.DispatchEvent(20, nullptr);
  root.DispatchEvent(-1, nullptr);
  root.DispatchEvent(22, nullptr);
  CVyxContext* a = root.CreateContext();
  CVyxContext* b = root.CreateContext();
  EXPECT_EQ(root.ContextCount(), 2);
  EXPECT_EQ(a->NextId(), 1u);
  EXPECT_EQ(a->NextId(), 2u);
  delete a;
  EXPECT_TRUE(root.IsLinked(b));
  EXPECT_FALSE(root.IsLinked(a));
  // The root ends what it still holds.
  new CVyxSocket(root);
}

TEST(LineAssembly, CutsAtOneMebibyte) {
  CLineAssembly line;
  std::string big(CLineAssembly::kMaxLineBytes + 10, 'q');
  big += "\r\n";
  const std::size_t used = line.Feed(reinterpret_cast<const std::uint8_t*>(big.data()), big.size());
  EXPECT_TRUE(line.Complete());
  // The input is the limit plus 12 bytes. Feed stops at the limit and calls the line complete
  // without having seen a line end, leaving those 12 bytes for the caller to feed again.
  EXPECT_EQ(used, CLineAssembly::kMaxLineBytes);
  EXPECT_EQ(line.Line().size(), CLineAssembly::kMaxLineBytes);
  line.Reset();
  const std::uint8_t lf[] = {'\n', '\n', '\r'};
  // Line ends with no text before them are consumed but complete nothing, so empty lines vanish.
  EXPECT_EQ(line.Feed(lf, 3), 3u);
  EXPECT_FALSE(line.Complete());
}

}  // namespace
