// CIdentifierPool: turns names into 32-bit ids. A name's id is bucket << 16 | index, where bucket
// is its name sum & 0x1F and index its position in that bucket; names compare ignoring case, so
// spellings that differ only in case share one id. Ids are never removed or reused while the pool
// lives, and the executor reads a name back from its id.
#pragma once

#include <cstdint>

#include "engine/compiler/limits.h"

struct IdentifierBucket {
  char** names;
  std::int32_t capacity;
  std::int32_t count;

  void Init();
  void Free();
  // Appends a copy of the name (length given, or measured when 0 or less). Answers its index, or
  // -1 when the bucket is full (65536 names) or memory runs out.
  std::int32_t Add(const char* name, std::int32_t length);
};

class CIdentifierPool {
 public:
  CIdentifierPool();
  ~CIdentifierPool();
  CIdentifierPool(const CIdentifierPool&) = delete;
  CIdentifierPool& operator=(const CIdentifierPool&) = delete;

  // A new pool, or null when memory runs out.
  static CIdentifierPool* Create();
  static void Delete(CIdentifierPool* pool);

  // The id of a name (NUL-terminated, or length bytes), adding a copy when it is new; -1 when its
  // bucket cannot take it.
  std::int32_t Intern(const char* name);
  std::int32_t Intern(const char* name, std::int32_t length);
  // The name of an id; null for an id that names nothing.
  const char* Name(std::int32_t id) const;
  // Number of names held.
  std::int32_t Count() const;
  // Frees every name.
  void Clear();

  static std::int32_t BucketOf(const char* name, std::int32_t length) {
    return static_cast<std::int32_t>(NameSumLow(name, length));
  }

 private:
  static std::uint32_t NameSumLow(const char* name, std::int32_t length);
  std::int32_t Find(const char* name, std::int32_t length, std::uint32_t hash) const;
  int Index(std::int32_t id, std::uint32_t hash);
  int GrowIndex();

  IdentifierBucket m_buckets[kIdentifierBucketCount];
  // Hash index over all ids, so that finding a name does not walk its bucket; slot = id + 1.
  std::uint32_t* m_index = nullptr;
  std::uint32_t m_indexCapacity = 0;  // a power of two, or 0
  std::uint32_t m_indexCount = 0;
};
