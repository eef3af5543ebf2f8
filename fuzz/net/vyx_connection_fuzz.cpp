// Any bytes from a player, cut at any points, into a connection of a server that has a second,
// joined member: the events raised are the same whatever the cuts, every handled message
// shrinks the input, and a protocol error ends the stream at the same message.
#include <memory>

#include "fuzz/net/vyx_fuzz_support.h"
#include "net/vyx_server.h"

namespace {

std::vector<int> Run(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
  CVyxLibrary root(nullptr);
  vyxfuzz::InstallAll(root, std::make_integer_sequence<int, 17>{});
  CVyxContext* context = root.CreateContext();
  auto* server = new CVyxServer(0, *context);
  auto* other = new CVyxConnection(new CVyxSocketPair, *server);
  auto* connection = new CVyxConnection(new CVyxSocketPair, *server);
  const std::uint8_t join[] = {4, 4, 0, 0, 0, 'r', 'o', 'o', 'm'};
  other->TakeBytes(join, sizeof join);
  other->HandleOne();
  std::vector<int> events = vyxfuzz::Feed(*connection, data, size, cuts);
  events.push_back(server->SessionCount());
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
