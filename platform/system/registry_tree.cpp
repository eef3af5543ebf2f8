/*
 * Keeps a tree of named keys in memory and turns it into the bytes of one store file and back.
 * Serialize walks the hives recursively and puts a header with length and checksum in front; Parse
 * checks that header, the length and the checksum before a Reader rebuilds the tree through
 * AddSubkey and SetValue. Each subkey list stays sorted without regard to letter case, which the
 * binary search behind finding, adding and removing depends on. Nothing here takes a lock, so
 * callers must keep changes to a tree apart from its other uses.
 */
#include "platform/system/registry_tree.h"

#include <zlib.h>

#include <cstring>

#include "platform/system/char_case.h"

namespace platform::registry {
namespace {

constexpr char kMagic[8] = {'M', 'A', 'R', 'Q', 'R', 'E', 'G', '\0'};
constexpr std::uint32_t kVersion = 1;

// The lowest byte goes first whatever the host's byte order: 40 is written as 28 00 00 00 in
// hexadecimal.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller must have checked that four bytes lie at 'at'. The cast to unsigned char keeps a byte
// of 0x80 or more from being sign-extended over the higher bits.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::uint64_t GetU64(std::string_view bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void SerializeKey(const Key& key, std::string& out) {
  PutU32(out, static_cast<std::uint32_t>(key.ValueCount()));
  for (std::size_t i = 0; i < key.ValueCount(); ++i) {
    const Value& value = key.ValueAt(i);
    PutU32(out, static_cast<std::uint32_t>(value.name.size()));
    out += value.name;
    PutU32(out, value.type);
    PutU32(out, static_cast<std::uint32_t>(value.data.size()));
    out += value.data;
  }
  PutU32(out, static_cast<std::uint32_t>(key.SubkeyCount()));
  for (std::size_t i = 0; i < key.SubkeyCount(); ++i) {
    const Key& subkey = key.SubkeyAt(i);
    // One length byte reaches 255, the longest name that IsValidKeyName accepts. AddSubkey does
    // not check names, so its callers must, or the length would be cut here and the records after
    // it misread.
    out += static_cast<char>(subkey.Name().size());
    out += subkey.Name();
    SerializeKey(subkey, out);
  }
}

// Reads the payload with every length checked against the bytes left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = GetU32(m_bytes, m_at);
    m_at += 4;
    return true;
  }
  bool U8(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = static_cast<std::uint8_t>(m_bytes[m_at++]);
    return true;
  }
  // The view points into the input and copies nothing; SetValue and AddSubkey make the copies that
  // outlive it.
  bool Bytes(std::size_t n, std::string_view& out) {
    if (Left() < n) return false;
    out = m_bytes.substr(m_at, n);
    m_at += n;
    return true;
  }
  std::size_t Left() const { return m_bytes.size() - m_at; }

  bool ReadKey(Key& key, std::size_t depth) {
    std::uint32_t value_count = 0;
    // A value takes at least 12 bytes, its three numbers with an empty name and no data. With 100
    // bytes left, a count above 8 is therefore refused before the loop starts.
    if (!U32(value_count) || value_count > Left() / 12) return false;
    for (std::uint32_t i = 0; i < value_count; ++i) {
      std::uint32_t name_length = 0;
      std::uint32_t type = 0;
      std::uint32_t data_length = 0;
      std::string_view name;
      std::string_view data;
      if (!U32(name_length) || name_length > kLongestValueName || !Bytes(name_length, name)) return false;
      if (std::memchr(name.data(), '\0', name.size()) != nullptr) return false;
      if (!U32(type) || !U32(data_length) || data_length > kLargestValueData || !Bytes(data_length, data)) return false;
      // SetValue would quietly overwrite an earlier value of the same name, so a duplicate, even
      // in other letter case, has to be caught first.
      if (key.FindValue(name) != nullptr) return false;
      key.SetValue(name, type, data);
    }
    std::uint32_t subkey_count = 0;
    // The smallest subkey takes 10 bytes: a length byte, a one-byte name and two zero counts.
    if (!U32(subkey_count) || subkey_count > Left() / 10) return false;
    // Hives are read at depth 0, so a key at depth 512 may exist but may not have subkeys. This
    // also bounds the recursion.
    if (subkey_count > 0 && depth >= kDeepestKey) return false;
    for (std::uint32_t i = 0; i < subkey_count; ++i) {
      std::uint8_t name_length = 0;
      std::string_view name;
      if (!U8(name_length) || !Bytes(name_length, name) || !IsValidKeyName(name)) return false;
      bool created = false;
      Key& subkey = key.AddSubkey(name, created);
      // A key that was already there means a duplicate name in the file.
      if (!created || !ReadKey(subkey, depth + 1)) return false;
    }
    return true;
  }

 private:
  std::string_view m_bytes;
  std::size_t m_at = 0;
};

}  // namespace

// Finds the first position whose name is not less than 'name', or the list's size when there is
// none. Among "b", "D", "f", a search for "d" compares "D", then "b", and answers 1.
std::size_t Key::LowerBound(std::string_view name) const {
  std::size_t low = 0;
  std::size_t high = m_subkeys.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (CompareNoCase1252(m_subkeys[mid]->m_name, name) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

Key* Key::FindSubkey(std::string_view name) {
  const std::size_t at = LowerBound(name);
  if (at < m_subkeys.size() && EqualNoCase1252(m_subkeys[at]->m_name, name)) return m_subkeys[at].get();
  return nullptr;
}

const Key* Key::FindSubkey(std::string_view name) const { return const_cast<Key*>(this)->FindSubkey(name); }

// The insertion at the lower bound keeps the list sorted. Keys are held by pointer, so the
// reference stays valid when siblings are added later, until the key or one above it is removed.
Key& Key::AddSubkey(std::string_view name, bool& created) {
  const std::size_t at = LowerBound(name);
  if (at < m_subkeys.size() && EqualNoCase1252(m_subkeys[at]->m_name, name)) {
    created = false;
    return *m_subkeys[at];
  }
  created = true;
  m_subkeys.insert(m_subkeys.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<Key>(std::string(name)));
  return *m_subkeys[at];
}

bool Key::RemoveSubkey(std::string_view name) {
  const std::size_t at = LowerBound(name);
  if (at >= m_subkeys.size() || !EqualNoCase1252(m_subkeys[at]->m_name, name)) return false;
  m_subkeys.erase(m_subkeys.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// The pointer goes into the value vector, so adding or removing a value of this key may invalidate
// it.
const Value* Key::FindValue(std::string_view name) const {
  for (const Value& value : m_values) {
    if (EqualNoCase1252(value.name, name)) return &value;
  }
  return nullptr;
}

// An existing value keeps its place and the spelling of its first name; just type and data are
// replaced.
void Key::SetValue(std::string_view name, std::uint32_t type, std::string_view data) {
  for (Value& value : m_values) {
    if (EqualNoCase1252(value.name, name)) {
      value.type = type;
      value.data.assign(data);
      return;
    }
  }
  m_values.push_back(Value{std::string(name), type, std::string(data)});
}

bool Key::RemoveValue(std::string_view name) {
  for (auto it = m_values.begin(); it != m_values.end(); ++it) {
    if (EqualNoCase1252(it->name, name)) {
      m_values.erase(it);
      return true;
    }
  }
  return false;
}

// Stricter than lookup: spelling must match in letter case, and values must stand in the same
// order.
bool Key::operator==(const Key& other) const {
  if (m_name != other.m_name || m_values.size() != other.m_values.size() || m_subkeys.size() != other.m_subkeys.size()) {
    return false;
  }
  for (std::size_t i = 0; i < m_values.size(); ++i) {
    const Value& a = m_values[i];
    const Value& b = other.m_values[i];
    if (a.name != b.name || a.type != b.type || a.data != b.data) return false;
  }
  for (std::size_t i = 0; i < m_subkeys.size(); ++i) {
    if (!(*m_subkeys[i] == *other.m_subkeys[i])) return false;
  }
  return true;
}

bool Tree::operator==(const Tree& other) const {
  for (int i = 0; i < kHiveCount; ++i) {
    if (!(hives[i] == other.hives[i])) return false;
  }
  return true;
}

bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestKeyName && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string Serialize(const Tree& tree, const StoreHeader& header) {
  std::string payload;
  for (const Key& hive : tree.hives) SerializeKey(hive, payload);
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out.append(kMagic, sizeof kMagic);
  PutU32(out, kVersion);
  PutU32(out, static_cast<std::uint32_t>(kHeaderSize));
  PutU64(out, header.generation);
  PutU64(out, header.tag);
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  PutU32(out, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()))));
  out += payload;
  return out;
}

// Checks no length or checksum, so the first 40 bytes are enough to learn which commit a file
// holds. The header is left alone on failure.
bool ParseHeader(std::string_view bytes, StoreHeader& header) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  if (GetU32(bytes, 8) != kVersion || GetU32(bytes, 12) != kHeaderSize) return false;
  header.generation = GetU64(bytes, 16);
  header.tag = GetU64(bytes, 24);
  return true;
}

bool Parse(std::string_view bytes, Tree& tree, StoreHeader& header) {
  if (bytes.size() > kLargestStore || !ParseHeader(bytes, header)) return false;
  const std::uint32_t length = GetU32(bytes, 32);
  // ParseHeader has ensured at least 40 bytes, so the subtraction cannot wrap. Both a cut-off file
  // and one with extra bytes fail here.
  if (length != bytes.size() - kHeaderSize) return false;
  const std::string_view payload = bytes.substr(kHeaderSize);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
  if (crc != GetU32(bytes, 36)) return false;
  // Reading must start from empty hives, because keys left from before would count as duplicates.
  tree = Tree{};
  Reader reader(payload);
  for (Key& hive : tree.hives) {
    if (!reader.ReadKey(hive, 0)) return false;
  }
  // Bytes left after the last hive mean that the counts do not describe the whole payload.
  return reader.Left() == 0;
}

}  // namespace platform::registry
