// The registry of the image-format filters: one prototype of each, consulted in a fixed order to
// find the filter that claims a stream. One registry per interpreter.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"
#include "platform/base/win_types.h"

class CImageFlt;

class CFltList {
 public:
  static constexpr int kCapacity = 9;

  CFltList() = default;
  ~CFltList();
  CFltList(const CFltList&) = delete;
  CFltList& operator=(const CFltList&) = delete;

  // Creates the prototypes: BMP, JPEG, PNG, TGA, ANM, FLI/FLC, PCX. 0, or 1 when memory runs out.
  int Init(win::HANDLE module);
  void FreeAll();
  // A new instance of the first filter that claims the stream, or null. The stream is put back
  // where it was, except when its first four bytes cannot be read.
  CImageFlt* CreateFilterFor(CInputStream& stream);

  int Count() const { return count_; }
  CImageFlt* Prototype(int index) const { return index >= 0 && index < count_ ? filters_[index] : nullptr; }
  win::HANDLE Module() const { return module_; }

 private:
  win::HANDLE module_ = nullptr;
  int count_ = 0;
  CImageFlt* filters_[kCapacity] = {};
};
