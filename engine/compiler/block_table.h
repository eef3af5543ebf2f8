// BlockRecord and the block table: the parser makes one record for every For, While, Switch,
// Function and plain block; the compiled stream names a record by its index in the table, and
// the executor's block stack points at the records (which keep their address while the table
// grows).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/pointer_array.h"

enum BlockKind : std::int32_t {
  kBlockFor = 1,
  kBlockPlain = 3,
  kBlockWhile = 4,
  kBlockSwitch = 5,
  kBlockFunction = 6,
};

struct BlockRecord {
  std::int32_t kind;
  std::int32_t openOffset;   // offset of the block's "{" record
  std::int32_t closeOffset;  // offset of its "}" record
  std::int32_t firstExtra;   // For, While: offset of the condition (0: a For without one);
                             // Function: identifier id of the name
  std::int32_t secondExtra;  // For: offset of the step (0: none); Switch: offset of the code after
                             // Default (0: none); Function: offset of the Function record
  std::int32_t reserved1;    // always 0
  std::int32_t reserved2;    // always 0
  std::int32_t module;       // Function: the extra value of the source that declared it
};
static_assert(sizeof(BlockRecord) == 32, "a block record is eight 32-bit fields");

// The owned block records of one program.
class CBlockTable {
 public:
  CBlockTable() = default;
  CBlockTable(const CBlockTable&) = delete;
  CBlockTable& operator=(const CBlockTable&) = delete;
  ~CBlockTable() { FreeItems(); }

  // Appends a new zeroed record of the kind; answers its index, or -1 when memory runs out.
  std::int32_t Add(std::int32_t kind);
  BlockRecord* GetAt(std::int32_t index) const {
    return m_items ? static_cast<BlockRecord*>(m_items->GetAt(index)) : nullptr;
  }
  std::int32_t GetCount() const { return m_items ? static_cast<std::int32_t>(m_items->GetSize()) : 0; }
  // Frees every record and empties the table.
  void FreeItems();
  // Frees this table's records, then takes over other's, leaving other empty.
  void MoveFrom(CBlockTable& other);

 private:
  std::unique_ptr<CPointerArray> m_items;  // made with the first record
};
