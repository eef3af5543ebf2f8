// Appending a container to a player: where the start offset goes in both forms, and the players
// that are refused.
#include "tools/pack/player_image.h"

#include <gtest/gtest.h>

#include "tools/pack/pack_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The marker is six bytes long, so the four-byte offset field begins 6 after the marker's
// position. The fixed indexes in the tests (106, 13 and 7) follow from that.
const Bytes kMarker = {0x77, 0x77, 0x12, 0x57, 0x08, 0x04};

// Little-endian: 8F 00 00 00 reads as 143. The top byte is widened to unsigned first, because a
// byte promotes to int and shifting 0x80 or more by 24 would reach the sign bit. at + 3 must lie
// inside b.
std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// 'before' filler bytes, the marker with offset 0, then 'after' filler bytes.
Bytes Player(std::size_t before, std::size_t after) {
  Bytes p(before, 0xAB);
  p.insert(p.end(), kMarker.begin(), kMarker.end());
  p.insert(p.end(), 4, 0);
  p.insert(p.end(), after, 0xCD);
  return p;
}

const Bytes kContainer = {0x00, 0x14, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x00, 0x55, 0x44};

TEST(PackPlayerImage, MarkerFormStoresTheOffsetOfTheContainer) {
  // 100 + 6 + 4 + 33 makes 143 bytes, so the container starts at 143 and the offset field is bytes
  // 106 to 109.
  const Bytes player = Player(100, 33);
  Bytes out = AppendToPlayer(player, kContainer, ContainerForm::kMarker);
  ASSERT_EQ(out.size(), player.size() + kContainer.size());
  EXPECT_EQ(Read32(out, 106), player.size());
  EXPECT_TRUE(std::equal(kContainer.begin(), kContainer.end(), out.begin() + player.size()));
  // Nothing else of the player changes.
  Bytes back(out.begin(), out.begin() + player.size());
  back[106] = back[107] = back[108] = back[109] = 0;
  EXPECT_EQ(back, player);
}

TEST(PackPlayerImage, TrailerFormStoresAllOnesAndEndsInTheOffset) {
  // The marker is at 7 and its field at 13, in a player of 17 bytes. With 12 container bytes and
  // the 8-byte trailer the result has 37: a zero word at 29, then 17 at 33.
  const Bytes player = Player(7, 0);
  Bytes out = AppendToPlayer(player, kContainer, ContainerForm::kTrailer);
  ASSERT_EQ(out.size(), player.size() + kContainer.size() + 8);
  EXPECT_EQ(Read32(out, 13), 0xFFFFFFFFu);
  EXPECT_EQ(Read32(out, out.size() - 8), 0u);
  EXPECT_EQ(Read32(out, out.size() - 4), player.size());
  EXPECT_TRUE(std::equal(kContainer.begin(), kContainer.end(), out.begin() + player.size()));
}

struct RefusedPlayer {
  const char* what;
  Bytes player;
  const char* message;
};

class PackPlayerRefused : public ::testing::TestWithParam<RefusedPlayer> {};

TEST_P(PackPlayerRefused, NamesTheProblem) {
  try {
    AppendToPlayer(GetParam().player, kContainer, ContainerForm::kMarker);
    FAIL() << "accepted";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

Bytes Twice() {
  Bytes p = Player(10, 10);
  Bytes second = Player(3, 3);
  p.insert(p.end(), second.begin(), second.end());
  return p;
}

Bytes MarkerWithoutRoom() {
  Bytes p(20, 0);
  p.insert(p.end(), kMarker.begin(), kMarker.end());
  // The marker at 20 needs bytes 26 to 29 for its field, but the last index is 28, so it does not
  // count as a marker.
  p.insert(p.end(), 3, 0);  // one byte short of the offset
  return p;
}

Bytes OverlappingHalf() {
  // 77 77 77 12 57 08 04 ...: the marker starts at the second byte.
  Bytes p = {0x77};
  Bytes rest = Player(0, 4);
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// The "none" bytes match the marker's first two bytes again and again but never its third. The
// what strings become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackPlayerRefused,
    ::testing::Values(RefusedPlayer{"none", Bytes(64, 0x77), "holds no start-offset marker"},
                      RefusedPlayer{"empty", Bytes(), "holds no start-offset marker"},
                      RefusedPlayer{"twice", Twice(), "marker 2 times"},
                      RefusedPlayer{"cut", MarkerWithoutRoom(), "holds no start-offset marker"}),
    [](const auto& info) { return std::string(info.param.what); });

// The match tried at byte 0 fails on its third byte; a search that resumed after the bytes already
// matched would miss the marker at 1.
TEST(PackPlayerImage, FindsAMarkerThatFollowsAPartialOne) {
  Bytes player = OverlappingHalf();
  Bytes out = AppendToPlayer(player, kContainer, ContainerForm::kMarker);
  EXPECT_EQ(Read32(out, 7), player.size());
}

}  // namespace
