// CVarTable: the variables of a script object (and the globals), in eight chains chosen by the
// low three bits of the name's identifier id, over a pool of nodes recycled through a free list.
// The pool starts with 16 nodes and grows by 32 at a time; it never shrinks until FreeAll.
// Node 0 is never used and index 0 means "none".
#pragma once

#include <cstdint>

struct MemberVariable;

class CVarTable {
 public:
  static constexpr std::int32_t CHAIN_COUNT = 8;

  struct Node {
    std::int32_t previous;
    std::int32_t next;
    MemberVariable* value;
    std::int32_t key;
  };

  CVarTable() { Init(); }
  CVarTable(const CVarTable&) = delete;
  CVarTable& operator=(const CVarTable&) = delete;
  // Frees the pool, not the variables (their owner releases them first).
  ~CVarTable();

  // Everything empty (the pool is not freed).
  void Init();
  // Links the value at the head of chain key & 7, so that a newer variable with the same key is
  // found before an older one. Answers the node index, 0 when the pool cannot grow (or for a null
  // value, which no node may hold).
  std::int32_t Add(MemberVariable* value, std::int32_t key);
  // Unlinks a node and appends it to the free list; indices outside 1 to capacity - 1, and nodes
  // already free, are ignored.
  void Remove(std::int32_t index);
  // For an index in 1 to capacity - 1: the node's value, the index moved to the next node of its
  // chain (0 at the end). Else null, the index unchanged.
  MemberVariable* Next(std::int32_t& index) const;
  // Makes sure a free node exists; false when memory runs out (the table then stays as it was).
  bool Grow();
  // Frees the pool and empties the whole table.
  void FreeAll();

  // The first node of a chain (0 = empty), and the first node and value with a key.
  std::int32_t ChainHead(std::int32_t chain) const { return m_chains[chain & 7].head; }
  std::int32_t FindNode(std::int32_t key) const;
  MemberVariable* Find(std::int32_t key) const;

  std::int32_t GetCapacity() const { return m_capacity; }
  // Number of nodes that hold a variable.
  std::int32_t GetCount() const { return m_count; }
  std::int32_t GetFreeHead() const { return m_free_head; }
  std::int32_t GetFreeTail() const { return m_free_tail; }
  const Node* GetNode(std::int32_t index) const { return InRange(index) ? &m_nodes[index] : nullptr; }

 private:
  struct Chain {
    std::int32_t head;
    std::int32_t tail;
  };

  bool InRange(std::int32_t index) const { return index >= 1 && index < m_capacity; }
  // Chains nodes first to last (inclusive) in order as the free list.
  void ChainFree(std::int32_t first, std::int32_t last);

  Chain m_chains[CHAIN_COUNT];
  Node* m_nodes = nullptr;
  std::int32_t m_capacity = 0;
  std::int32_t m_free_head = 0;
  std::int32_t m_free_tail = 0;
  std::int32_t m_count = 0;
};
