// CVarTable: the variables of a script object (and the globals), in eight chains chosen by the
// low three bits of the name's identifier id, over a pool of nodes recycled through a free list.
// The pool starts with 16 nodes and grows by 32 at a time; it never shrinks until FreeAll.
// Node 0 is never used and index 0 means "none".
#pragma once

#include <cstdint>

struct MemberVariable;

// Counts the changes of any variable table: a variable added or removed, a table emptied or made.
// The interpreter keeps the variable a name record found together with the count it was found
// at, and searches again once the count has moved. One count per thread (a run's tables are only
// changed on its own thread), 64 bits so that it never comes round again.
inline constinit thread_local std::uint64_t t_nameLayoutEpoch = 1;
inline void NoteNameLayoutChange() { ++t_nameLayoutEpoch; }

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
  MemberVariable* Next(std::int32_t& index) const {
    if (!InRange(index)) return nullptr;
    const Node& node = m_nodes[index];
    index = node.next;
    return node.value;
  }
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
  // A node the table itself linked (a chain head or a node's next), unchecked.
  const Node& LinkedNode(std::int32_t index) const { return m_nodes[index]; }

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

// Adding and removing run on every call and block with variables, so they are inline.
inline std::int32_t CVarTable::Add(MemberVariable* value, std::int32_t key) {
  if (value == nullptr || (m_free_head == 0 && !Grow())) return 0;
  NoteNameLayoutChange();
  std::int32_t index = m_free_head;
  Node& node = m_nodes[index];
  m_free_head = node.next;
  if (m_free_head != 0) m_nodes[m_free_head].previous = 0;
  else m_free_tail = 0;

  Chain& chain = m_chains[key & 7];
  node.value = value;
  node.key = key;
  node.previous = 0;
  node.next = chain.head;
  if (chain.head != 0) m_nodes[chain.head].previous = index;
  else chain.tail = index;
  chain.head = index;
  ++m_count;
  return index;
}

inline void CVarTable::Remove(std::int32_t index) {
  if (!InRange(index)) return;
  Node& node = m_nodes[index];
  if (node.value == nullptr) return;  // a free node: unlinking it would tear the free list
  NoteNameLayoutChange();
  Chain& chain = m_chains[node.key & 7];
  if (node.previous != 0) m_nodes[node.previous].next = node.next;
  else if (chain.head == index) chain.head = node.next;
  if (node.next != 0) m_nodes[node.next].previous = node.previous;
  else if (chain.tail == index) chain.tail = node.previous;
  node.value = nullptr;
  node.key = 0;
  --m_count;
  node.previous = m_free_tail;
  node.next = 0;
  if (m_free_tail != 0) m_nodes[m_free_tail].next = index;
  else m_free_head = index;
  m_free_tail = index;
}
