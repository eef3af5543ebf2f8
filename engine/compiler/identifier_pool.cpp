/*
 * Turns names into ids by storing one copy per name in 32 buckets and finding it again through an
 * open-addressed hash index. Interning first probes the index, then widens it if it would pass
 * half full, appends the copy to the bucket picked by the name's case-folded byte sum, and finally
 * indexes the new id. The buckets own the copies; the index holds nothing but id + 1 values, so it
 * can be thrown away and rebuilt from the buckets at any size.
 */
#include "engine/compiler/identifier_pool.h"

#include <cstring>
#include <new>

#include "engine/foundation/memory.h"
#include "engine/compiler/name_hash.h"

namespace {

// 1 when the NUL-terminated stored name equals the length bytes of name, ignoring case.
bool SameName(const char* stored, const char* name, std::int32_t length) {
  const NameFoldTable& t = NameFold();
  const unsigned char* s = reinterpret_cast<const unsigned char*>(stored);
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
  for (std::int32_t i = 0; i < length; ++i) {
    // The stored terminator is tested first, so a shorter stored name ends the loop at its NUL.
    // The name itself needs no terminator.
    if (s[i] == 0 || t.fold[s[i]] != t.fold[n[i]]) return false;
  }
  return s[length] == 0;
}

}  // namespace

void IdentifierBucket::Init() {
  names = nullptr;
  capacity = 0;
  count = 0;
}

void IdentifierBucket::Free() {
  for (std::int32_t i = 0; i < count; ++i) FreeMemory(&names[i]);
  FreeMemory(&names);
  capacity = 0;
  count = 0;
}

std::int32_t IdentifierBucket::Add(const char* name, std::int32_t length) {
  if (length <= 0) length = static_cast<std::int32_t>(std::strlen(name));
  // An index must fit the low 16 bits of an id; position 65536 would spill into the bucket number.
  if (count >= kMaxNamesPerBucket) return -1;
  if (count == capacity) {
    std::int32_t grown = capacity + kIdentifierBucketGrowStep;
    if (!ReallocMemory(sizeof(char*) * static_cast<std::size_t>(grown), &names)) return -1;
    capacity = grown;
  }
  char* copy = nullptr;
  // The count is raised only after the copy exists, so a failure here leaves the bucket's names as
  // they were.
  if (!AllocMemory(static_cast<std::size_t>(length) + 1, &copy)) return -1;
  std::memcpy(copy, name, static_cast<std::size_t>(length));
  copy[length] = 0;
  names[count] = copy;
  return count++;
}

CIdentifierPool::CIdentifierPool() {
  for (IdentifierBucket& bucket : m_buckets) bucket.Init();
}

CIdentifierPool::~CIdentifierPool() { Clear(); }

CIdentifierPool* CIdentifierPool::Create() {
  void* block = nullptr;
  // The pool is constructed in a block from AllocMemory, so Delete has to run the destructor by
  // hand and release the block with FreeMemory.
  if (!AllocMemory(sizeof(CIdentifierPool), &block)) return nullptr;
  return new (block) CIdentifierPool();
}

void CIdentifierPool::Delete(CIdentifierPool* pool) {
  if (pool == nullptr) return;
  pool->~CIdentifierPool();
  void* block = pool;
  FreeMemory(&block);
}

void CIdentifierPool::Clear() {
  for (IdentifierBucket& bucket : m_buckets) bucket.Free();
  FreeMemory(&m_index);
  m_indexCapacity = 0;
  m_indexCount = 0;
}

// For "Ab" the sum is 0x41 + 0x42 = 0x83, and the low five bits give bucket 3; "AB" gives the
// same.
std::uint32_t CIdentifierPool::NameSumLow(const char* name, std::int32_t length) {
  return NameSum(name, length) & 0x1Fu;
}

std::int32_t CIdentifierPool::Count() const {
  std::int32_t total = 0;
  for (const IdentifierBucket& bucket : m_buckets) total += bucket.count;
  return total;
}

const char* CIdentifierPool::Name(std::int32_t id) const {
  // Rejects the -1 that a failed Intern answers. A valid id such as 0x00030005 splits into bucket
  // 3, index 5.
  if (id < 0) return nullptr;
  std::int32_t bucket = id >> 16;
  std::int32_t index = id & 0xFFFF;
  if (bucket >= kIdentifierBucketCount || index >= m_buckets[bucket].count) return nullptr;
  return m_buckets[bucket].names[index];
}

std::int32_t CIdentifierPool::Find(const char* name, std::int32_t length, std::uint32_t hash) const {
  if (m_indexCapacity == 0) return -1;
  std::uint32_t mask = m_indexCapacity - 1;
  // Linear probing stops at an empty slot, which exists because Intern keeps the index at most
  // half full.
  for (std::uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint32_t entry = m_index[slot];
    if (entry == 0) return -1;
    std::int32_t id = static_cast<std::int32_t>(entry - 1);
    if (SameName(Name(id), name, length)) return id;
  }
}

int CIdentifierPool::Index(std::int32_t id, std::uint32_t hash) {
  std::uint32_t mask = m_indexCapacity - 1;
  std::uint32_t slot = hash & mask;
  while (m_index[slot] != 0) slot = (slot + 1) & mask;
  // Id 0 is a real id (first name of bucket 0), so id + 1 is stored and 0 stays free to mean an
  // empty slot.
  m_index[slot] = static_cast<std::uint32_t>(id) + 1;
  ++m_indexCount;
  return 1;
}

int CIdentifierPool::GrowIndex() {
  std::uint32_t capacity = m_indexCapacity == 0 ? 256 : m_indexCapacity * 2;
  std::uint32_t* fresh = nullptr;
  // The new table is obtained before the old one is freed, so a failure leaves the current index
  // usable. It must be zeroed because 0 marks an empty slot.
  if (!AllocZeroedMemory(sizeof(std::uint32_t) * capacity, &fresh)) return 0;
  FreeMemory(&m_index);
  m_index = fresh;
  m_indexCapacity = capacity;
  m_indexCount = 0;
  for (std::int32_t b = 0; b < kIdentifierBucketCount; ++b) {
    for (std::int32_t i = 0; i < m_buckets[b].count; ++i) {
      const char* stored = m_buckets[b].names[i];
      // Slots keep no hash, so it is computed again from each stored name; these calls also count
      // m_indexCount back up from 0.
      Index((b << 16) | i, FoldedNameHash(stored, static_cast<std::int32_t>(std::strlen(stored))));
    }
  }
  return 1;
}

std::int32_t CIdentifierPool::Intern(const char* name) {
  return Intern(name, static_cast<std::int32_t>(std::strlen(name)));
}

std::int32_t CIdentifierPool::Intern(const char* name, std::int32_t length) {
  std::uint32_t hash = FoldedNameHash(name, length);
  std::int32_t found = Find(name, length, hash);
  if (found >= 0) return found;
  // Keep the index at most half full.
  if ((m_indexCount + 1) * 2 > m_indexCapacity && !GrowIndex()) return -1;
  // The name is stored only once the index has room for it; the other order could leave a name in
  // its bucket that Find cannot see.
  std::int32_t bucket = BucketOf(name, length);
  std::int32_t index = m_buckets[bucket].Add(name, length);
  if (index < 0) return -1;
  std::int32_t id = (bucket << 16) | index;
  Index(id, hash);
  return id;
}
