// Any bytes from a server, cut at any points, into a player with two channels (one confirmed by a
// welcome and a join message first): the events are the same whatever the cuts, and a protocol
// error ends the stream at the same message.
#include "fuzz/net/vyx_fuzz_support.h"
#include "net/vyx_player.h"

namespace {

std::vector<int> Run(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
  CVyxLibrary root(nullptr);
  vyxfuzz::InstallAll(root, std::make_integer_sequence<int, 17>{});
  CVyxContext* context = root.CreateContext();
  auto* player = new CVyxPlayer("", 0, "p", *context);
  player->SignOn("room");
  player->SignOn("hall");
  const std::uint8_t start[] = {12, 3, 0, 5, 0, 0, 0,                               // welcome, id 5
                                8,  5, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0,             // joined session 9
                                1,  0, 0, 0, 'p', 9, 0, 0, 0, '1', '2', '7', '.', '0', '.', '0', '.', '1',
                                4,  0, 0, 0, 'r', 'o', 'o', 'm'};
  player->TakeBytes(start, sizeof start);
  player->HandleOne();
  player->HandleOne();
  std::vector<int> events = vyxfuzz::Feed(*player, data, size, cuts);
  events.push_back(context->PlayerCount() == 1 ? player->ChannelCount() : -2);
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  vyxfuzz::RecordDatagrams();
  const std::vector<int> whole = Run(data + 1, size - 1, {});
  const std::vector<int> pieces = Run(data + 1, size - 1, vyxfuzz::Cuts(data[0]));
  vyxfuzz::Check(whole == pieces);
  return 0;
}
