// Atom containers as the movie library's readers meet them: arbitrary bytes in a handle, walked
// from the root down through every child of every type (counts, finding by index and by id, the
// data of every leaf), then grown by an insertion where the walk allows one. Every atom the
// readers name must lie inside the handle.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/media/atom_container.h"

namespace {

void Walk(qt::QTAtomContainer container, qt::QTAtom parent, int depth) {
  if (depth > 8) return;
  const qt::Size size = qt::GetHandleSize(container);
  for (std::int16_t index = 1; index <= 64; ++index) {
    bool found = false;
    for (qt::QTAtomType type : {qt::FourCharCode('w', 'h', 'a', 't'), qt::FourCharCode('s', 'r', 'c', ' '),
                                qt::QTAtomType{0x696E}, qt::QTAtomType{0x7479}}) {
      qt::QTAtomID id = 0;
      const qt::QTAtom atom = qt::QTFindChildByIndex(container, parent, type, index, &id);
      if (atom == 0) continue;
      found = true;
      if (atom < 0 || static_cast<std::size_t>(atom) + qt::kAtomHeaderSize > static_cast<std::size_t>(size))
        __builtin_trap();
      std::int16_t back = 0;
      if (qt::QTFindChildByID(container, parent, type, id, &back) == 0) __builtin_trap();
      if (qt::QTLockContainer(container) == qt::noErr) {
        long length = 0;
        qt::Ptr data = nullptr;
        if (qt::QTGetAtomDataPtr(container, atom, &length, &data) == qt::noErr) {
          if (length < 0 || data < *container || data + length > *container + size) __builtin_trap();
          volatile std::uint8_t sum = 0;
          for (long k = 0; k < length; ++k) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(data[k]));
        }
        qt::QTUnlockContainer(container);
      }
      Walk(container, atom, depth + 1);
    }
    if (!found) break;
  }
  for (qt::QTAtomType type : {qt::FourCharCode('w', 'h', 'a', 't'), qt::QTAtomType{0x696E}})
    (void)qt::QTCountChildrenOfType(container, parent, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  qt::Handle container = qt::NewHandle(static_cast<qt::Size>(size));
  if (container == nullptr) return 0;
  if (size > 0) std::memcpy(*container, data, size);
  Walk(container, qt::kParentAtomIsContainer, 0);
  const std::uint8_t leaf[4] = {1, 2, 3, 4};
  if (qt::QTInsertChild(container, qt::kParentAtomIsContainer, qt::FourCharCode('f', 'u', 'z', 'z'), 0, 0, 4, leaf,
                        nullptr) == qt::noErr)
    Walk(container, qt::kParentAtomIsContainer, 0);
  qt::DisposeHandle(container);
  return 0;
}
