// CIBinary: the script class Binary, a growable block of raw bytes that scripts fill from a
// binary-bank element or a file, read and write as typed values at byte offsets in a chosen byte
// order (1 big-endian, 2 little-endian, the machine's, 3 16-bit halves swapped), move and copy
// inside and between blocks, compare, search and save to a file. Registry binary values travel
// as Binary objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/values/object_base.h"

class CInterpretor;
enum class BinaryMember : std::int32_t;

class CIBinary final : public CIBaseClassImpl {
 public:
  CIBinary(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  bool IsAlive() override { return GetReferenceCount() > 0; }

  const std::uint8_t* GetData() const { return m_block; }
  std::int32_t GetSize() const { return m_size; }
  // Replaces the block with a copy of the bytes; false (and empty) when memory runs out.
  bool Assign(std::string_view bytes);

  // A new Binary object of the run, or null when none can be made.
  static CIBinary* Make(CInterpretor& interpreter);

  // Empties the block, as the FreeData member does.
  void FreeData();
  // Replaces the block with a new one of size bytes, as the AllocateData member does; the block,
  // or null when the size is 0 or memory runs out (the Binary is then empty).
  std::uint8_t* AllocateData(std::int32_t size);
  // The byte ordering of the typed values (1, 2 or 3).
  int GetByteOrdering() const { return m_order; }
  void SetByteOrdering(int order) { m_order = order; }

 private:
  std::int32_t LoadData();
  std::int32_t SaveData();
  std::int32_t CopyData();
  std::int32_t MoveData();
  std::int32_t Find();
  void Get(BinaryMember member);
  void Set(BinaryMember member);
  // An integer argument (a real is truncated); error 14 for another kind or a missing one.
  std::int32_t IntegerArgument(std::int32_t index);
  void RequireArguments(std::int32_t count);
  bool InRange(std::int32_t offset, std::int32_t width) const;
  bool Grow(std::int32_t size);

  CInterpretor& m_run;
  std::int32_t m_size = 0;
  std::uint8_t* m_block = nullptr;
  int m_order = 2;
};

void RegisterBinaryClass();
