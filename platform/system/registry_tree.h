// The registry's keys and values in memory, and the bytes of the store file that holds them.
//
// Key names are byte strings of 1 to 255 bytes without '\' or NUL, compared ignoring letter case
// and kept in the spelling of their creation; subkeys are kept in name order ignoring case.
// Values have a name (0 to 16383 bytes; the empty name is the key's default value), a type (any
// 32-bit number) and up to 1 MiB of data, and keep the order in which they were first set.
//
// The store file: a 40-byte header {"MARQREG" NUL, u32 version 1, u32 header size 40, u64
// generation, u64 commit tag, u32 payload length, u32 CRC-32 of the payload}, then the payload:
// the key record of each hive in hive order. A key record is {u32 value count, values {u32 name
// length, name, u32 type, u32 data length, data}, u32 subkey count, subkeys {u8 name length,
// name, key record}}; all numbers little-endian. A file that breaks any rule does not load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

inline constexpr std::size_t kLongestKeyName = 255;
inline constexpr std::size_t kLongestValueName = 16383;
inline constexpr std::size_t kLargestValueData = 1u << 20;
inline constexpr std::size_t kLargestStore = 64u << 20;
inline constexpr std::size_t kDeepestKey = 512;  // key levels below a hive
inline constexpr std::size_t kHeaderSize = 40;

// The hives that the store keeps: classes root, current user, local machine, users, current
// configuration.
inline constexpr int kHiveCount = 5;

struct Value {
  std::string name;
  std::uint32_t type = 0;
  std::string data;
};

class Key {
 public:
  Key() = default;
  explicit Key(std::string name) : m_name(std::move(name)) {}

  const std::string& Name() const { return m_name; }

  // Subkeys in name order.
  std::size_t SubkeyCount() const { return m_subkeys.size(); }
  Key& SubkeyAt(std::size_t index) { return *m_subkeys[index]; }
  const Key& SubkeyAt(std::size_t index) const { return *m_subkeys[index]; }
  Key* FindSubkey(std::string_view name);
  const Key* FindSubkey(std::string_view name) const;
  // The subkey of that name, made when missing (created tells which).
  Key& AddSubkey(std::string_view name, bool& created);
  bool RemoveSubkey(std::string_view name);

  // Values in the order they were first set.
  std::size_t ValueCount() const { return m_values.size(); }
  const Value& ValueAt(std::size_t index) const { return m_values[index]; }
  const Value* FindValue(std::string_view name) const;
  void SetValue(std::string_view name, std::uint32_t type, std::string_view data);
  bool RemoveValue(std::string_view name);

  bool operator==(const Key& other) const;

 private:
  std::size_t LowerBound(std::string_view name) const;

  std::string m_name;
  std::vector<std::unique_ptr<Key>> m_subkeys;
  std::vector<Value> m_values;
};

struct Tree {
  Key hives[kHiveCount];
  bool operator==(const Tree& other) const;
};

struct StoreHeader {
  std::uint64_t generation = 0;
  std::uint64_t tag = 0;
};

// Whether a text may name a key (1 to 255 bytes, no '\' or NUL).
bool IsValidKeyName(std::string_view name);

// The store file's bytes for a tree.
std::string Serialize(const Tree& tree, const StoreHeader& header);

// The header of a store file's first bytes; false when they are not one.
bool ParseHeader(std::string_view bytes, StoreHeader& header);

// Loads a whole store file; false (the tree is then unspecified) when any rule is broken.
bool Parse(std::string_view bytes, Tree& tree, StoreHeader& header);

}  // namespace platform::registry
