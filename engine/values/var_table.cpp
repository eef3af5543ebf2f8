/*
 * Manages a pool of nodes linked by index rather than by pointer, so the links stay valid when
 * growing moves the array. Grow adds nodes and ChainFree strings them into the free list,
 * replacing both of its ends. Lookups walk just the chain that the low three bits of the key
 * choose. Init also moves the thread's layout count, which makes the interpreter search again for
 * variables it remembered.
 */
#include "engine/values/var_table.h"

#include <cstring>

#include "engine/foundation/memory.h"

namespace {

constexpr std::int32_t FIRST_POOL = 16;
constexpr std::int32_t POOL_STEP = 32;

}  // namespace

CVarTable::~CVarTable() { FreeMemory(&m_nodes); }

void CVarTable::Init() {
  NoteNameLayoutChange();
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
  if (m_free_head != 0) return true;
  std::int32_t capacity = m_capacity + POOL_STEP;
  if (!ReallocMemory(static_cast<std::size_t>(capacity) * sizeof(Node), &m_nodes)) return false;
  std::int32_t old_capacity = m_capacity;
  m_capacity = capacity;
  // Going from 16 to 48 frees nodes 16 to 47; the free list was empty here, so replacing its ends
  // loses no node.
  ChainFree(old_capacity, capacity - 1);
  return true;
}

void CVarTable::FreeAll() {
  FreeMemory(&m_nodes);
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
