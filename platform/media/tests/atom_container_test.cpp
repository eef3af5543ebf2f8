// Atom containers byte for byte in their big-endian layout, finding and reading atoms back, and
// damaged containers refused without reading outside them. FSSpec records and their paths.
#include "platform/media/atom_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/media/movie_engine.h"
#include "platform/media/tests/movie_test_files.h"

namespace {

using namespace qt;

// Copies the whole block, so the result stays valid when a later insert moves or resizes the
// container.
std::vector<std::uint8_t> BytesOf(QTAtomContainer c) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(*c);
  return {p, p + GetHandleSize(c)};
}

// One atom header: size, type, id, reserved, child count, reserved.
void Header(std::vector<std::uint8_t>& out, std::uint32_t size, const char* type, std::uint32_t id, std::uint16_t children) {
  // Shifting by 24, 16, 8 and 0 puts the high byte first: a size of 112 comes out as 00 00 00 70.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(size >> s));
  // Takes exactly four bytes and does not stop at a NUL, which lets types such as "\0\0in"
  // through.
  out.insert(out.end(), type, type + 4);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(id >> s));
  out.insert(out.end(), {0, 0, static_cast<std::uint8_t>(children >> 8), static_cast<std::uint8_t>(children), 0, 0, 0, 0});
}

// Builds a small tree, two leaves and a parent with one leaf of its own, then compares the
// container with bytes put together by hand.
TEST(AtomContainer, LaysOutAtomsBigEndian) {
  QTAtomContainer c = nullptr;
  ASSERT_EQ(QTNewAtomContainer(&c), noErr);
  const std::uint8_t what[] = {'b', 'l', 'u', 'r'};
  const std::uint8_t ksiz[] = {0, 0, 0, 3};
  QTAtom a = 0;
  ASSERT_EQ(QTInsertChild(c, kParentAtomIsContainer, FourCharCode('w', 'h', 'a', 't'), 1, 0, 4, what, &a), noErr);
  // An atom is named by its offset: 10 zero bytes, 2 of lock count and the root's 20-byte header
  // put the first child at 32.
  EXPECT_EQ(a, 32);
  ASSERT_EQ(QTInsertChild(c, kParentAtomIsContainer, FourCharCode('k', 's', 'i', 'z'), 1, 0, 4, ksiz, nullptr), noErr);
  QTAtom input = 0;
  ASSERT_EQ(QTInsertChild(c, kParentAtomIsContainer, 0x696E, 7, 0, 0, nullptr, &input), noErr);
  const std::uint8_t vide[] = {'v', 'i', 'd', 'e'};
  // This insert goes under an atom that is already in place, so the sizes of both that atom and
  // the root have to grow with it.
  ASSERT_EQ(QTInsertChild(c, input, 0x7479, 1, 0, 4, vide, nullptr), noErr);

  std::vector<std::uint8_t> want(10, 0);
  want.insert(want.end(), {0, 0});  // lock count
  // A size covers the header and everything below it: 24 is a header plus 4 data bytes, 44 a
  // header plus one such leaf, and the root comes to 112. The child count takes in direct children
  // only, hence 3 and not 4.
  Header(want, 20 + 24 + 24 + 44, "sean", 1, 3);
  Header(want, 24, "what", 1, 0);
  want.insert(want.end(), what, what + 4);
  Header(want, 24, "ksiz", 1, 0);
  want.insert(want.end(), ksiz, ksiz + 4);
  Header(want, 44, "\0\0in", 7, 1);
  Header(want, 24, "\0\0ty", 1, 0);
  want.insert(want.end(), vide, vide + 4);
  EXPECT_EQ(BytesOf(c), want);
  QTDisposeAtomContainer(c);
}

TEST(AtomContainer, FindsAndReadsAtomsBack) {
  QTAtomContainer c = nullptr;
  ASSERT_EQ(QTNewAtomContainer(&c), noErr);
  const OSType kind = FourCharCode('b', 'r', 'i', 'g');
  // Index 0 appends, so 10, 20 and 30 stand in that order with ids 1, 2 and 3.
  for (std::uint8_t v : {10, 20, 30}) {
    const std::uint8_t data[] = {0, 0, 0, v};
    ASSERT_EQ(QTInsertChild(c, kParentAtomIsContainer, kind, 0, 0, 4, data, nullptr), noErr);
  }
  // Index 1 goes first; ids 0 take the lowest free.
  const std::uint8_t first[] = {0, 0, 0, 5};
  ASSERT_EQ(QTInsertChild(c, kParentAtomIsContainer, kind, 9, 1, 4, first, nullptr), noErr);
  EXPECT_EQ(QTCountChildrenOfType(c, kParentAtomIsContainer, kind), 4);
  // Id and last data byte of each atom, in index order after the insert at the front.
  const std::pair<QTAtomID, std::uint8_t> order[] = {{9, 5}, {1, 10}, {2, 20}, {3, 30}};
  // The data pointers read below point into the container itself, so it is locked while they are
  // in use.
  ASSERT_EQ(QTLockContainer(c), noErr);
  for (std::int16_t i = 1; i <= 4; ++i) {
    QTAtomID id = 0;
    const QTAtom a = QTFindChildByIndex(c, kParentAtomIsContainer, kind, i, &id);
    ASSERT_NE(a, 0);
    EXPECT_EQ(id, order[i - 1].first);
    long size = 0;
    Ptr data = nullptr;
    ASSERT_EQ(QTGetAtomDataPtr(c, a, &size, &data), noErr);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(static_cast<std::uint8_t>(data[3]), order[i - 1].second);
  }
  // While locked the container does not move, so it takes no atoms.
  EXPECT_NE(QTInsertChild(c, kParentAtomIsContainer, kind, 0, 0, 4, first, nullptr), noErr);
  ASSERT_EQ(QTUnlockContainer(c), noErr);
  EXPECT_EQ(QTFindChildByIndex(c, kParentAtomIsContainer, kind, 5, nullptr), 0);
  EXPECT_EQ(QTFindChildByIndex(c, kParentAtomIsContainer, FourCharCode('n', 'o', 'n', 'e'), 1, nullptr), 0);
  std::int16_t index = 0;
  EXPECT_NE(QTFindChildByID(c, kParentAtomIsContainer, kind, 2, &index), 0);
  // Id 2 was the second atom added, but id 9 now stands in front of it, so its index is 3.
  EXPECT_EQ(index, 3);
  // Refused: a second id 2, an index past the end, a child under a leaf, an atom that is not one.
  EXPECT_EQ(QTInsertChild(c, kParentAtomIsContainer, kind, 2, 0, 4, first, nullptr), paramErr);
  EXPECT_EQ(QTInsertChild(c, kParentAtomIsContainer, kind, 0, 7, 4, first, nullptr), paramErr);
  const QTAtom leaf = QTFindChildByIndex(c, kParentAtomIsContainer, kind, 1, nullptr);
  EXPECT_EQ(QTInsertChild(c, leaf, kind, 0, 0, 4, first, nullptr), notLeafAtomErr);
  // Three bytes past the leaf's offset is the middle of its header, where no atom starts.
  EXPECT_EQ(QTInsertChild(c, leaf + 3, kind, 0, 0, 4, first, nullptr), cannotFindAtomErr);
  long size = 0;
  Ptr data = nullptr;
  // 20 bytes on is the leaf's data, again not an atom. The failed call has to leave the pointer
  // null.
  EXPECT_NE(QTGetAtomDataPtr(c, leaf + 20, &size, &data), noErr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(QTGetAtomDataPtr(c, kParentAtomIsContainer, &size, &data), paramErr);
  QTDisposeAtomContainer(c);
}

// Makes a sound container of 76 bytes (12 in front, two bare headers and a leaf of 24), then runs
// the same calls over 456 altered copies: 5 values for each byte and 76 shorter lengths.
TEST(AtomContainer, RefusesDamagedContainers) {
  QTAtomContainer good = nullptr;
  ASSERT_EQ(QTNewAtomContainer(&good), noErr);
  const std::uint8_t four[] = {1, 2, 3, 4};
  QTAtom parent = 0;
  ASSERT_EQ(QTInsertChild(good, kParentAtomIsContainer, FourCharCode('p', 'a', 'r', 'e'), 1, 0, 0, nullptr, &parent),
            noErr);
  ASSERT_EQ(QTInsertChild(good, parent, FourCharCode('l', 'e', 'a', 'f'), 1, 0, 4, four, nullptr), noErr);
  const std::vector<std::uint8_t> bytes = BytesOf(good);
  // Every byte of every header changed to a few telling values, and every shorter length: each
  // read either works or is refused, never reads outside (ASan watches).
  std::vector<std::vector<std::uint8_t>> damaged;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // 0x14 is 20, the size of a bare header, so a size field can become plausible and still be
    // wrong. Where the value equals the byte already there, the copy stays intact.
    for (std::uint8_t v : {0x00, 0x01, 0x14, 0x7F, 0xFF}) {
      auto d = bytes;
      d[i] = v;
      damaged.push_back(d);
    }
  }
  for (std::size_t n = 0; n < bytes.size(); ++n) damaged.emplace_back(bytes.begin(), bytes.begin() + n);
  for (const auto& d : damaged) {
    // The handle is exactly as long as the data, so a read even one byte past the end leaves the
    // allocation.
    Handle h = NewHandle(static_cast<Size>(d.size()));
    ASSERT_NE(h, nullptr);
    if (!d.empty()) std::memcpy(*h, d.data(), d.size());
    QTAtomID id = 0;
    const QTAtom p = QTFindChildByIndex(h, kParentAtomIsContainer, FourCharCode('p', 'a', 'r', 'e'), 1, &id);
    // The parent is passed on unchecked. When the first search fails it is 0, and the later calls
    // have to cope with that as well.
    const QTAtom leaf = QTFindChildByIndex(h, p, FourCharCode('l', 'e', 'a', 'f'), 1, &id);
    long size = 0;
    Ptr data = nullptr;
    if (leaf && QTGetAtomDataPtr(h, leaf, &size, &data) == noErr) {
      // Checked before the insert below, which may move the block and leave this pointer stale.
      ASSERT_GE(data, *h);
      ASSERT_LE(data + size, *h + d.size());
    }
    // The result is ignored because success and refusal are both fine for a damaged container;
    // only the memory accesses matter here.
    QTInsertChild(h, p, FourCharCode('m', 'o', 'r', 'e'), 0, 0, 4, four, nullptr);
    QTCountChildrenOfType(h, kParentAtomIsContainer, FourCharCode('p', 'a', 'r', 'e'));
    DisposeHandle(h);
  }
  EXPECT_EQ(QTFindChildByIndex(nullptr, kParentAtomIsContainer, FourCharCode('p', 'a', 'r', 'e'), 1, nullptr), 0);
  QTDisposeAtomContainer(good);
}

TEST(FileSpecs, NameWindowsPaths) {
  const std::string path = movie_test::AnimationMovie(false);
  FSSpec spec{};
  // Starts as an error, so the noErr expected below has to come from MakeSpec.
  OSErr error = paramErr;
  movie_test::MakeSpec(path, &spec, &error);
  EXPECT_EQ(error, noErr);
  char buffer[512];
  ASSERT_EQ(FSSpecToNativePathName(&spec, buffer, sizeof(buffer), 0), noErr);
  EXPECT_STREQ(buffer, path.c_str());
  // The length passed is the path without its terminator, one byte too few. The call must fail and
  // empty the buffer, not hand back a shortened path.
  EXPECT_EQ(FSSpecToNativePathName(&spec, buffer, static_cast<long>(path.size()), 0), paramErr) << "no room for the NUL";
  EXPECT_STREQ(buffer, "");
  // A missing file still makes a spec, with fnfErr.
  movie_test::MakeSpec(movie_test::Scratch().PathOf("later.mov"), &spec, &error);
  EXPECT_EQ(error, fnfErr);
  ASSERT_EQ(FSSpecToNativePathName(&spec, buffer, sizeof(buffer), 0), noErr);
  EXPECT_EQ(std::string(buffer), movie_test::Scratch().PathOf("later.mov"));
}

}  // namespace
