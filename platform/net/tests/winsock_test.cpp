/*
 * Runs the Winsock subset on real loopback sockets and checks both results and Winsock error
 * codes. The fixture pairs one WSAStartup with one WSACleanup around each test and closes the
 * tracked sockets in between. Most tests take a free port from Listener, aim at it with Loopback,
 * and wait with Select instead of sleeping, so that a slow machine does not change the outcome.
 */
#include "platform/net/winsock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace win;

class WinsockTest : public ::testing::Test {
 protected:
  // The address is put in the environment before the start-up, so it is in place whenever the
  // library reads it. It keeps the tests' sockets on loopback.
  void SetUp() override {
    setenv("MARQUEE_NET_BIND_ADDRESS", "127.0.0.1", 1);
    ASSERT_EQ(WSAStartup(0x0101, &data_), 0);
  }
  // Sockets go first, while the library is still started.
  void TearDown() override {
    for (SOCKET s : open_) closesocket(s);
    WSACleanup();
  }
  SOCKET Track(SOCKET s) {
    open_.push_back(s);
    return s;
  }
  static sockaddr_in Loopback(u_short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
  }
  // A listening socket on an ephemeral port of the bind address; its port in port.
  SOCKET Listener(u_short* port) {
    SOCKET s = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // Address and port stay zero: the port is then picked by the system, and the any-address
    // should be replaced by the configured bind address, which the check below proves.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    EXPECT_EQ(listen(s, 3), 0);
    sockaddr_in bound{};
    int length = sizeof bound;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(bound.sin_addr.s_addr, inet_addr("127.0.0.1"));  // the bind address, not any
    *port = ntohs(bound.sin_port);
    return s;
  }
  // Puts the socket in one set only: which is 0 for read, 1 for write, 2 for exception. A timeout
  // of 0 polls without waiting.
  static bool Select(SOCKET s, int which, int timeout_ms) {
    // Qualified because the C library may declare the same name globally, which would make the
    // plain one ambiguous under the using directive.
    win::fd_set set;
    FdZero(&set);
    FdSet(s, &set);
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    win::timeval t{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int n = select(0, which == 0 ? &set : nullptr, which == 1 ? &set : nullptr, which == 2 ? &set : nullptr, &t);
    return n > 0 && FdIsSet(s, &set);
  }

  WSADATA data_{};
  std::vector<SOCKET> open_;
};

// Stays outside the fixture, whose SetUp would make the first socket call succeed. Start-ups are
// counted: after two of them, one WSACleanup leaves the library usable and the second ends it.
TEST(WinsockStartup, CallsOutsideAStartupFail) {
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  WSADATA data{};
  ASSERT_EQ(WSAStartup(0x0102, &data), 0);
  ASSERT_EQ(WSAStartup(0x0102, &data), 0);
  EXPECT_EQ(WSACleanup(), 0);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);  // still one start-up left
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(WinsockTest, AddressTexts) {
  EXPECT_EQ(inet_addr("1.2.3.4"), htonl(0x01020304));
  EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);
  EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
  in_addr a{htonl(0x7F000001)};
  EXPECT_STREQ(inet_ntoa(a), "127.0.0.1");
  hostent* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  win::u_long first = 0;
  // The list holds raw address bytes already in network order, so they are copied and compared
  // without swapping.
  std::memcpy(&first, h->h_addr_list[0], 4);
  EXPECT_EQ(first, inet_addr("127.0.0.1"));
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
}

TEST_F(WinsockTest, NonBlockingCalls) {
  u_short port = 0;
  SOCKET listener = Listener(&port);
  win::u_long on = 1;
  ASSERT_EQ(ioctlsocket(listener, FIONBIO, &on), 0);
  EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
  const int one = 1;
  EXPECT_EQ(setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one), 0);
  sockaddr_in to = Loopback(port);
  const int r = connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // A loopback connect may finish at once or still be under way; both are right.
  if (r != 0) {
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  // Writable means the connect has finished, and a readable listener means a connection is
  // waiting, so the accept below cannot fail with "would block".
  ASSERT_TRUE(Select(client, 1, 2000));
  ASSERT_TRUE(Select(listener, 0, 2000));
  sockaddr_in peer{};
  int length = sizeof peer;
  SOCKET server = Track(accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
  ASSERT_NE(server, INVALID_SOCKET);
  EXPECT_EQ(peer.sin_addr.s_addr, inet_addr("127.0.0.1"));
  char buffer[8];
  ASSERT_EQ(ioctlsocket(server, FIONBIO, &on), 0);
  EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(send(client, "abc", 3, 0), 3);
  ASSERT_TRUE(Select(server, 0, 2000));
  // The peek reads "ab" but leaves the queue whole, so the next recv gets all 3 bytes and not just
  // "c".
  EXPECT_EQ(recv(server, buffer, 2, MSG_PEEK), 2);
  EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
}

TEST_F(WinsockTest, FailedConnectShowsInTheExceptionSet) {
  u_short port = 0;
  SOCKET probe = Listener(&port);
  // Listening and then closing yields a port that nobody answers on. The list is cleared because
  // TearDown would otherwise close the number again, perhaps after a later socket had received it.
  closesocket(probe);
  open_.clear();
  SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  win::u_long on = 1;
  ioctlsocket(client, FIONBIO, &on);
  sockaddr_in to = Loopback(port);
  connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // A failed non-blocking connect is announced through the exception set; the reason is then
  // fetched with SO_ERROR.
  EXPECT_TRUE(Select(client, 2, 2000));
  int error = 0;
  int length = sizeof error;
  ASSERT_EQ(getsockopt(client, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
  EXPECT_EQ(error, WSAECONNREFUSED);
}

TEST_F(WinsockTest, SendToAPeerThatWentAwayFailsWithoutSignal) {
  u_short port = 0;
  SOCKET listener = Listener(&port);
  SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  SOCKET server = accept(listener, nullptr, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  closesocket(server);
  std::vector<char> block(65536, 'x');
  int last = 0;
  // The first sends can succeed, because the data only goes into local buffers before the peer's
  // reset arrives. The loop stops at the first failure, or after 50 blocks of 65,536 bytes.
  for (int i = 0; i < 50 && last >= 0; ++i) last = send(client, block.data(), static_cast<int>(block.size()), 0);
  EXPECT_EQ(last, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(WinsockTest, PortInUseAndListeningAgainAfterTimeWait) {
  u_short port = 0;
  SOCKET listener = Listener(&port);
  SOCKET second = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in same = Loopback(port);
  // The port must be refused although stream sockets are bound with SO_REUSEADDR, since the first
  // socket is still listening on it.
  EXPECT_EQ(bind(second, reinterpret_cast<sockaddr*>(&same), sizeof same), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  // A connection closed by the listening side leaves the port in TIME_WAIT.
  SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&same), sizeof same), 0);
  SOCKET server = accept(listener, nullptr, nullptr);
  // The accepted end closes before the client does, so what is left of the connection stays on the
  // listening port. The bind below would fail with WSAEADDRINUSE without SO_REUSEADDR.
  closesocket(server);
  closesocket(listener);
  SOCKET again = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&same), sizeof same), 0);
  EXPECT_EQ(listen(again, 3), 0);
}

TEST_F(WinsockTest, ConnectRefusedAndBadSockets) {
  u_short port = 0;
  SOCKET probe = Listener(&port);
  closesocket(probe);
  open_.clear();
  SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in to = Loopback(port);
  // This socket blocks, so the refusal comes straight from connect and not through select.
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  char b[2];
  EXPECT_EQ(recv(INVALID_SOCKET, b, 2, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  // Type 7 is neither stream nor datagram and must be refused, not taken as one of them.
  EXPECT_EQ(socket(AF_INET, 7, 0), INVALID_SOCKET);
}

TEST_F(WinsockTest, UdpRoundTrip) {
  SOCKET a = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  sockaddr_in bound{};
  int length = sizeof bound;
  ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  SOCKET b = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  // The sender is never bound explicitly; the system gives it a port on this first send.
  EXPECT_EQ(sendto(b, "hi", 2, 0, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 2);
  ASSERT_TRUE(Select(a, 0, 2000));
  char buffer[4];
  sockaddr_in from{};
  int from_length = sizeof from;
  EXPECT_EQ(recvfrom(a, buffer, 4, 0, reinterpret_cast<sockaddr*>(&from), &from_length), 2);
  EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
}

// 1023 is the highest descriptor the host's own fd_set can hold with its usual size of 1024, so
// this shows that select does not depend on it.
TEST_F(WinsockTest, SelectServesDescriptorsAbove1023) {
  // Leaves 200 descriptors beyond the 1500 sockets for whatever else the process has open.
  ASSERT_TRUE(platform::RaiseDescriptorLimit(1700)) << "the hard descriptor limit is below 1700";
  std::vector<SOCKET> sockets;
  for (int i = 0; i < 1500; ++i) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET) << i;
    sockets.push_back(Track(s));
  }
  // The system hands out the lowest free number, so with 1500 sockets open the last is at least
  // 1499.
  SOCKET high = sockets.back();
  EXPECT_GT(high, 1023u);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  ASSERT_EQ(bind(high, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  sockaddr_in bound{};
  int length = sizeof bound;
  getsockname(high, reinterpret_cast<sockaddr*>(&bound), &length);
  // Nothing has been sent yet, so a ready answer here would be false and would make the check
  // after the send worthless.
  EXPECT_FALSE(Select(high, 0, 0));
  EXPECT_EQ(sendto(sockets[0], "x", 1, 0, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 1);
  EXPECT_TRUE(Select(high, 0, 2000));
  // Every one of them in turn: writable at once.
  int writable = 0;
  for (SOCKET s : sockets) writable += Select(s, 1, 0) ? 1 : 0;
  EXPECT_EQ(writable, 1500);
}

}  // namespace
