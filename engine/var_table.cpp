/*
 * Stores variables in one array whose nodes are, by index, either in a key chain or in the free
 * list. Add takes the front free node and puts it at the head of its chain; Remove reverses this
 * and appends the node to the back of the free list. A null value marks a node as free, which is
 * how Remove tells the two states apart.
 */
#include "engine/var_table.h"

#include <cstring>

#include "engine/foundation/memory.h"

namespace {

constexpr std::int32_t FIRST_POOL = 16;
constexpr std::int32_t POOL_STEP = 32;

}  // namespace

CVarTable::~CVarTable() { FreeMemory(&m_nodes); }

void CVarTable::Init() {
  for (Chain& chain : m_chains) chain = Chain{0, 0};
  m_free_head = 0;
  m_free_tail = 0;
  m_count = 0;
  // A pool that is kept keeps its nodes, but none of them may be left linked.
  if (m_nodes != nullptr) {
    std::memset(m_nodes, 0, static_cast<std::size_t>(m_capacity) * sizeof(Node));
    ChainFree(1, m_capacity - 1);
  }
}

void CVarTable::ChainFree(std::int32_t first, std::int32_t last) {
  for (std::int32_t i = first; i <= last; ++i) {
    m_nodes[i].previous = i == first ? 0 : i - 1;
    m_nodes[i].next = i == last ? 0 : i + 1;
    m_nodes[i].value = nullptr;
    m_nodes[i].key = 0;
  }
  m_free_head = first;
  m_free_tail = last;
}

bool CVarTable::Grow() {
  if (m_nodes == nullptr) {
    if (!AllocZeroedMemory(FIRST_POOL * sizeof(Node), &m_nodes)) return false;
    m_capacity = FIRST_POOL;
    ChainFree(1, FIRST_POOL - 1);
    return true;
  }
  // ChainFree below overwrites both ends of the free list, so growing while free nodes remain
  // would lose them.
  if (m_free_head != 0) return true;
  std::int32_t capacity = m_capacity + POOL_STEP;
  // The array may move here, so a Node reference taken before a call to Grow must not be used
  // after it.
  if (!ReallocMemory(static_cast<std::size_t>(capacity) * sizeof(Node), &m_nodes)) return false;
  std::int32_t old_capacity = m_capacity;
  m_capacity = capacity;
  ChainFree(old_capacity, capacity - 1);
  return true;
}

std::int32_t CVarTable::Add(MemberVariable* value, std::int32_t key) {
  // Grow returns at once when a free node exists, so past this line the free head is a usable
  // index.
  if (value == nullptr || !Grow()) return 0;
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

void CVarTable::Remove(std::int32_t index) {
  if (!InRange(index)) return;
  Node& node = m_nodes[index];
  if (node.value == nullptr) return;  // a free node: unlinking it would tear the free list
  Chain& chain = m_chains[node.key & 7];
  // A node without a previous one is the head of its chain, so the head moves on instead of a
  // neighbour's link.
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

MemberVariable* CVarTable::Next(std::int32_t& index) const {
  if (!InRange(index)) return nullptr;
  const Node& node = m_nodes[index];
  // The index moves on before the value is returned, so the caller can then remove that node
  // without breaking the walk.
  index = node.next;
  return node.value;
}

void CVarTable::FreeAll() {
  FreeMemory(&m_nodes);
  // With capacity 0, InRange refuses indices kept from before.
  m_capacity = 0;
  Init();
}

std::int32_t CVarTable::FindNode(std::int32_t key) const {
  for (std::int32_t index = m_chains[key & 7].head; index != 0; index = m_nodes[index].next) {
    if (m_nodes[index].key == key) return index;
  }
  return 0;
}

MemberVariable* CVarTable::Find(std::int32_t key) const {
  std::int32_t index = FindNode(key);
  return index != 0 ? m_nodes[index].value : nullptr;
}
