// Any datagram, from the members' address or another, into the server's and a player's datagram
// handlers of one context with a session of two members and one player in it: nothing crashes,
// the handlers answer 1 and relays stay within the members.
#include "fuzz/net/vyx_fuzz_support.h"
#include "net/vyx_player.h"
#include "net/vyx_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int sent = 0;
  vyx::SetDatagramSenderForTest([&](const void*, std::int32_t n, const char*) {
    ++sent;
    return n;
  });
  CVyxLibrary root(nullptr);
  vyxfuzz::InstallAll(root, std::make_integer_sequence<int, 17>{});
  CVyxContext* context = root.CreateContext();
  auto* server = new CVyxServer(0, *context);
  const std::uint8_t join[] = {4, 1, 0, 0, 0, 's'};
  for (int i = 0; i < 2; ++i) {
    auto* c = new CVyxConnection(new CVyxSocketPair, *server);
    c->TakeBytes(join, sizeof join);
    c->HandleOne();
  }
  auto* player = new CVyxPlayer("", 0, "p", *context);
  const std::uint8_t welcome[] = {12, 3, 0, 1, 0, 0, 0};
  player->TakeBytes(welcome, sizeof welcome);
  player->HandleOne();
  const char* sender = (data[0] & 1) != 0 ? "127.0.0.1" : (data[0] & 2) != 0 ? nullptr : "10.0.0.1";
  vyxfuzz::Check(server->HandleDatagram(data + 1, static_cast<std::int32_t>(size - 1), sender) == 1);
  vyxfuzz::Check(sent <= 1);
  vyxfuzz::Check(player->HandleDatagram(data + 1, static_cast<std::int32_t>(size - 1), sender) == 1);
  vyx::SetDatagramSenderForTest(nullptr);
  return 0;
}
