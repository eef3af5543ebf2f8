// Atom containers: trees of typed, numbered atoms in one handle, in the movie library's big-endian
// layout: a 12-byte header (10 reserved bytes, a 16-bit lock count), then the root atom "sean"
// with id 1. Every atom has a 20-byte header (32-bit size including the header, type, id, 16
// reserved bits, 16-bit child count, 32 reserved bits) followed by either its children or its data.
// An atom is named by its byte offset in the container; the root's children take the parent
// kParentAtomIsContainer. Every reader checks the sizes it walks, so a damaged container is refused
// rather than read outside its handle.
#pragma once

#include "platform/media/movie_handles.h"

namespace qt {

using QTAtomContainer = Handle;
using QTAtom = long;
using QTAtomType = OSType;
using QTAtomID = long;

inline constexpr QTAtom kParentAtomIsContainer = 0;
inline constexpr std::size_t kAtomContainerHeaderSize = 12;
inline constexpr std::size_t kAtomHeaderSize = 20;

OSErr QTNewAtomContainer(QTAtomContainer* container);
OSErr QTDisposeAtomContainer(QTAtomContainer container);
// Inserts a leaf (with `dataSize` bytes of `data`, which may be null for zeros) or an empty atom
// under `parent`, as the index-th atom of its type there (0: after the others). An id of 0 takes
// the lowest unused id of the type; an id already used by the type under the parent is refused.
OSErr QTInsertChild(QTAtomContainer container, QTAtom parent, QTAtomType type, QTAtomID id, std::int16_t index,
                    long dataSize, const void* data, QTAtom* newAtom);
// The index-th (from 1) child of the type under the parent, 0 when there is none.
QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parent, QTAtomType type, std::int16_t index, QTAtomID* id);
QTAtom QTFindChildByID(QTAtomContainer container, QTAtom parent, QTAtomType type, QTAtomID id, std::int16_t* index);
std::int16_t QTCountChildrenOfType(QTAtomContainer container, QTAtom parent, QTAtomType type);
// The data of a leaf atom, valid while the container is locked.
OSErr QTGetAtomDataPtr(QTAtomContainer container, QTAtom atom, long* dataSize, Ptr* atomData);
OSErr QTLockContainer(QTAtomContainer container);
OSErr QTUnlockContainer(QTAtomContainer container);

inline constexpr OSErr cannotFindAtomErr = -2101;
inline constexpr OSErr notLeafAtomErr = -2102;

}  // namespace qt
