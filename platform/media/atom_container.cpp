/*
 * Stores a tree of typed atoms as one big-endian block in a resizable handle, with each parent's
 * children lying directly after its header. An atom is named by its byte offset in the block, so
 * finding one means walking down from the root. The calls that look up atoms check the block with
 * BytesOf, then use PathTo and ChildrenOf, which test sizes before trusting them. QTInsertChild
 * opens a gap and enlarges the enclosing atoms, so offsets at or after the gap go stale.
 * QTGetAtomDataPtr hands out pointers into the block; locking the container makes insertions
 * refuse while they are in use.
 */
#include "platform/media/atom_container.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace qt {
namespace {

constexpr QTAtomType kRootType = FourCharCode('s', 'e', 'a', 'n');
// Offset of the root atom. Children lie beyond its header, so 0 is free to mean "no atom" in the
// find calls.
constexpr std::size_t kRoot = kAtomContainerHeaderSize;

// Working byte by byte keeps the stored order big-endian on any host and needs no alignment.
std::uint32_t Read32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void Write32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
void Write16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// A decoded copy of a header. size counts the header and everything inside the atom; offset is
// from the start of the block, so it outlives a move of the handle.
struct AtomView {
  std::size_t offset;
  std::uint32_t size;
  QTAtomType type;
  QTAtomID id;
  std::uint16_t children;
};

// The bytes of a container, or nothing when the handle is not one.
struct Bytes {
  // Good only until the handle is resized, which may move the block.
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

std::optional<Bytes> BytesOf(QTAtomContainer container) {
  const Size size = GetHandleSize(container);
  // The smallest container is its header plus a bare root. A negative size, the answer for a bad
  // handle, fails the same test.
  if (size < static_cast<Size>(kRoot + kAtomHeaderSize)) return std::nullopt;
  return Bytes{reinterpret_cast<std::uint8_t*>(*container), static_cast<std::size_t>(size)};
}

// The atom at `offset`, checked to lie within `end`.
std::optional<AtomView> AtomAt(const Bytes& b, std::size_t offset, std::size_t end) {
  // offset > end is tested first because the unsigned subtraction after it would wrap.
  if (offset > end || end - offset < kAtomHeaderSize || end > b.size) return std::nullopt;
  const std::uint8_t* p = b.data + offset;
  AtomView a{offset, Read32(p), Read32(p + 4), static_cast<QTAtomID>(static_cast<std::int32_t>(Read32(p + 8))),
             Read16(p + 14)};
  // A size below the header could leave ChildrenOf standing still, and one past end would reach
  // outside the parent.
  if (a.size < kAtomHeaderSize || a.size > end - offset) return std::nullopt;
  return a;
}

// The children of an atom, each checked; nothing when the atom's children do not fill it exactly.
std::optional<std::vector<AtomView>> ChildrenOf(const Bytes& b, const AtomView& parent) {
  std::vector<AtomView> out;
  // With a child count of 0, whatever follows the header is data and is not parsed as atoms.
  if (parent.children == 0) return out;
  const std::size_t end = parent.offset + parent.size;
  std::size_t at = parent.offset + kAtomHeaderSize;
  for (unsigned i = 0; i < parent.children; ++i) {
    const auto child = AtomAt(b, at, end);
    if (!child) return std::nullopt;
    out.push_back(*child);
    at += child->size;
  }
  if (at != end) return std::nullopt;
  return out;
}

// The path from the root to the atom at `target` (the root for kParentAtomIsContainer).
std::optional<std::vector<AtomView>> PathTo(const Bytes& b, QTAtom target) {
  const auto root = AtomAt(b, kRoot, b.size);
  // The root must end exactly where the block ends, so stray bytes after the tree make the
  // container unreadable.
  if (!root || root->type != kRootType || root->offset + root->size != b.size) return std::nullopt;
  std::vector<AtomView> path{*root};
  const std::size_t want = target == kParentAtomIsContainer ? kRoot : static_cast<std::size_t>(target);
  if (target < 0) return std::nullopt;
  while (path.back().offset != want) {
    const auto children = ChildrenOf(b, path.back());
    if (!children) return std::nullopt;
    const AtomView* next = nullptr;
    for (const AtomView& c : *children) {
      // The child whose bytes contain the wanted offset is entered. For a leaf at 100 with size
      // 40, a target of 120 leads into it, finds no children there and fails, so only the start of
      // an atom is accepted.
      if (want >= c.offset && want < c.offset + c.size) next = &c;
    }
    if (!next) return std::nullopt;
    path.push_back(*next);
  }
  return path;
}

}  // namespace

OSErr QTNewAtomContainer(QTAtomContainer* container) {
  if (!container) return paramErr;
  *container = NewHandle(static_cast<Size>(kRoot + kAtomHeaderSize));
  if (!*container) return memFullErr;
  auto* p = reinterpret_cast<std::uint8_t*>(**container) + kRoot;
  // The new root is a bare header, and its size reaches the end of the block as PathTo demands.
  Write32(p, kAtomHeaderSize);
  Write32(p + 4, kRootType);
  Write32(p + 8, 1);
  return noErr;
}

OSErr QTDisposeAtomContainer(QTAtomContainer container) {
  // A negative size marks a handle that cannot be used. After disposal, data pointers taken from
  // the container are dead.
  if (GetHandleSize(container) < 0) return paramErr;
  DisposeHandle(container);
  return noErr;
}

// Index counts from 1 among children of the same type, and 0 appends; id 0 asks for the lowest
// free id. The checks come before the block is resized or written, so a refused insertion leaves
// the tree as it was, with newAtom set to 0.
OSErr QTInsertChild(QTAtomContainer container, QTAtom parent, QTAtomType type, QTAtomID id, std::int16_t index,
                    long dataSize, const void* data, QTAtom* newAtom) {
  if (newAtom) *newAtom = 0;
  if (dataSize < 0 || dataSize > 0x7FFFFFFF - static_cast<long>(kAtomHeaderSize) || index < 0) return paramErr;
  if (IsHandleLocked(container)) return paramErr;  // pointers into it are out
  auto b = BytesOf(container);
  if (!b) return paramErr;
  const auto path = PathTo(*b, parent);
  if (!path) return cannotFindAtomErr;
  const AtomView& p = path->back();
  // An atom with neither data nor children passes, so an empty leaf can become a parent.
  if (p.children == 0 && p.size > kAtomHeaderSize) return notLeafAtomErr;  // a leaf holds data, not atoms
  // The count is stored in 16 bits; one more child would wrap it to 0 and turn the parent into a
  // leaf.
  if (p.children == 0xFFFF) return paramErr;
  const auto children = ChildrenOf(*b, p);
  if (!children) return paramErr;
  // Where it goes, and its id.
  std::size_t insert_at = p.offset + p.size;
  int seen = 0;
  QTAtomID lowest_free = 1;
  std::vector<QTAtomID> ids;
  for (const AtomView& c : *children) {
    if (c.type != type) continue;
    ++seen;
    // With children A, B, A and type A, index 2 goes before the second A, index 3 keeps the
    // default place at the parent's end, and index 4 is refused below.
    if (index > 0 && seen == index) insert_at = c.offset;
    ids.push_back(c.id);
  }
  if (index > seen + 1) return paramErr;
  if (id == 0) {
    while (std::find(ids.begin(), ids.end(), lowest_free) != ids.end()) ++lowest_free;
    // Ids are unique within one type under one parent, so other types do not count: with 1, 2 and
    // 4 taken the new id is 3.
    id = lowest_free;
  } else if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
    return paramErr;
  }
  const std::size_t grow = kAtomHeaderSize + static_cast<std::size_t>(dataSize);
  // Each atom from the root to the parent grows by the same amount, so their 32-bit sizes are all
  // tested before anything changes.
  for (const AtomView& a : *path) {
    if (a.size > 0xFFFFFFFFu - grow) return paramErr;
  }
  if (b->size > static_cast<std::size_t>(0x7FFFFFF0) - grow) return memFullErr;
  const std::size_t old_size = b->size;
  SetHandleSize(container, static_cast<Size>(old_size + grow));
  if (MemError() != noErr) return MemError();
  // Resizing may have moved the block, so its address is read again and b->data is no longer used.
  // The views in path hold offsets and stay valid.
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(*container);
  // The ranges can overlap, hence memmove. Inserting 24 bytes at 100 in a block of 160 moves the
  // last 60 bytes to 124.
  std::memmove(bytes + insert_at + grow, bytes + insert_at, old_size - insert_at);
  std::uint8_t* atom = bytes + insert_at;
  std::memset(atom, 0, kAtomHeaderSize);
  Write32(atom, static_cast<std::uint32_t>(grow));
  Write32(atom + 4, type);
  Write32(atom + 8, static_cast<std::uint32_t>(id));
  if (dataSize > 0) {
    if (data) {
      std::memcpy(atom + kAtomHeaderSize, data, static_cast<std::size_t>(dataSize));
    } else {
      std::memset(atom + kAtomHeaderSize, 0, static_cast<std::size_t>(dataSize));
    }
  }
  // These atoms start before the gap, so their old offsets still find their headers. Leaving one
  // size out would break the exact fit that ChildrenOf and PathTo check.
  for (const AtomView& a : *path) Write32(bytes + a.offset, a.size + static_cast<std::uint32_t>(grow));
  // Only the direct parent gains a child; the atoms above it gain bytes alone.
  Write16(bytes + p.offset + 14, static_cast<std::uint16_t>(p.children + 1));
  if (newAtom) *newAtom = static_cast<QTAtom>(insert_at);
  return noErr;
}

// Answers 0 for an index below 1, a missing child or an unreadable container alike, and writes id
// only when a child is found.
QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parent, QTAtomType type, std::int16_t index, QTAtomID* id) {
  const auto b = BytesOf(container);
  if (!b || index < 1) return 0;
  const auto path = PathTo(*b, parent);
  if (!path) return 0;
  const auto children = ChildrenOf(*b, path->back());
  if (!children) return 0;
  int seen = 0;
  for (const AtomView& c : *children) {
    // The type test comes first so that seen advances only on matching children.
    if (c.type == type && ++seen == index) {
      if (id) *id = c.id;
      return static_cast<QTAtom>(c.offset);
    }
  }
  return 0;
}

// The index given back counts from 1 within the type, so QTFindChildByIndex finds the same atom
// with it.
QTAtom QTFindChildByID(QTAtomContainer container, QTAtom parent, QTAtomType type, QTAtomID id, std::int16_t* index) {
  const auto b = BytesOf(container);
  if (!b) return 0;
  const auto path = PathTo(*b, parent);
  if (!path) return 0;
  const auto children = ChildrenOf(*b, path->back());
  if (!children) return 0;
  std::int16_t seen = 0;
  for (const AtomView& c : *children) {
    if (c.type != type) continue;
    ++seen;
    if (c.id == id) {
      if (index) *index = seen;
      return static_cast<QTAtom>(c.offset);
    }
  }
  return 0;
}

// A result of 0 can also mean that the container or the parent could not be read.
std::int16_t QTCountChildrenOfType(QTAtomContainer container, QTAtom parent, QTAtomType type) {
  const auto b = BytesOf(container);
  if (!b) return 0;
  const auto path = PathTo(*b, parent);
  if (!path) return 0;
  const auto children = ChildrenOf(*b, path->back());
  if (!children) return 0;
  return static_cast<std::int16_t>(
      std::count_if(children->begin(), children->end(), [type](const AtomView& c) { return c.type == type; }));
}

// Both outputs are cleared first, so a failure leaves size 0 and a null pointer. Either output may
// be null if not wanted.
OSErr QTGetAtomDataPtr(QTAtomContainer container, QTAtom atom, long* dataSize, Ptr* atomData) {
  if (dataSize) *dataSize = 0;
  if (atomData) *atomData = nullptr;
  const auto b = BytesOf(container);
  // The root is refused here because PathTo would otherwise accept this constant as the root atom.
  if (!b || atom == kParentAtomIsContainer) return paramErr;
  const auto path = PathTo(*b, atom);
  if (!path || path->back().offset != static_cast<std::size_t>(atom)) return cannotFindAtomErr;
  const AtomView& a = path->back();
  if (a.children != 0) return notLeafAtomErr;
  if (dataSize) *dataSize = static_cast<long>(a.size - kAtomHeaderSize);
  // The pointer goes straight into the block, and an insertion can move or shift what it points
  // at, so lock the container before keeping it. For an empty leaf it points just past the header,
  // with size 0.
  if (atomData) *atomData = reinterpret_cast<Ptr>(b->data + a.offset + kAtomHeaderSize);
  return noErr;
}

OSErr QTLockContainer(QTAtomContainer container) {
  if (GetHandleSize(container) < 0) return paramErr;
  // While the lock holds, QTInsertChild answers paramErr; finding atoms and reading data still
  // work.
  HLock(container);
  return noErr;
}

OSErr QTUnlockContainer(QTAtomContainer container) {
  if (GetHandleSize(container) < 0) return paramErr;
  // Insertions are possible again from here, so pointers from QTGetAtomDataPtr should be given up
  // first.
  HUnlock(container);
  return noErr;
}

}  // namespace qt
