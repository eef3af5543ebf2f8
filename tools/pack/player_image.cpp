/*
 * Builds the output image in memory: it finds the one marker in the player, checks that the sizes
 * fit in 32 bits, then appends the container to a copy and patches the field behind the marker.
 * Its refusals come before the copy is made, and the player passed in stays unchanged.
 */
#include "tools/pack/player_image.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "tools/pack/pack_error.h"

namespace {

constexpr std::array<std::uint8_t, 6> kMarker = {0x77, 0x77, 0x12, 0x57, 0x08, 0x04};

// Writes the low byte first; the four bytes from 'at' on must already exist.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> AppendToPlayer(const std::vector<std::uint8_t>& player,
                                         const std::vector<std::uint8_t>& container, ContainerForm form) {
  std::vector<std::size_t> found;
  auto at = player.begin();
  while (true) {
    at = std::search(at, player.end(), kMarker.begin(), kMarker.end());
    if (at == player.end()) break;
    found.push_back(static_cast<std::size_t>(at - player.begin()));
    ++at;
  }
  // The marker counts only with its four bytes of offset behind it.
  std::erase_if(found, [&](std::size_t p) { return p + kMarker.size() + 4 > player.size(); });
  if (found.empty()) throw PackError(0, "the player holds no start-offset marker (77 77 12 57 08 04)");
  if (found.size() > 1) {
    throw PackError(0, "the player holds the start-offset marker " + std::to_string(found.size()) +
                           " times; it must hold it once");
  }
  const std::size_t start = player.size();
  const std::size_t total = start + container.size() + (form == ContainerForm::kTrailer ? 8 : 0);
  // A start of 0xFFFFFFFF is refused too, since that value in the field marks the trailer form.
  if (start == 0 || start >= 0xFFFFFFFFu || total > 0xFFFFFFFFu) {
    throw PackError(0, "the player and the container together exceed 4 GB");
  }
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out = player;
  const std::size_t field = found[0] + kMarker.size();
  out.insert(out.end(), container.begin(), container.end());
  if (form == ContainerForm::kMarker) {
    Put32(out, field, static_cast<std::uint32_t>(start));
  } else {
    Put32(out, field, 0xFFFFFFFFu);
    // The eight added bytes are zero and only the last four are then overwritten: with 14 player
    // and 20 container bytes, total is 42 and the start goes to 38.
    out.resize(total, 0);
    Put32(out, total - 4, static_cast<std::uint32_t>(start));
  }
  return out;
}
