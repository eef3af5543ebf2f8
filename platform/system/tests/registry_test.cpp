/*
 * Drives the registry calls against a store file on a scratch drive, and the parser and serializer
 * of that file directly. The fixture's helpers create keys, write text values and read them back
 * as raw bytes, so that terminators and sizes can be compared exactly. Some tests go around the
 * calls and rewrite the store file themselves; the next registry call must then notice the new
 * contents. The tests without the fixture work on a tree in memory and need no registry handles.
 */
#include "platform/system/registry.h"

#include <vector>

#include "platform/base/error_text.h"
#include "platform/system/registry_tree.h"
#include "platform/system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
namespace fs = std::filesystem;

class RegistryTest : public ScratchDrive {
 protected:
  // Creates or opens the path with read and write access. A failure is recorded without ending the
  // test, and the caller then gets the null handle. Pass disposition only where it matters whether
  // the key existed before.
  win::HKEY Create(win::HKEY root, const char* path, win::DWORD* disposition = nullptr) {
    win::HKEY key = nullptr;
    EXPECT_EQ(win::RegCreateKeyEx(root, path, 0, nullptr, 0, win::KEY_READ | win::KEY_WRITE, nullptr, &key, disposition), 0);
    return key;
  }
  // Counts the terminating NUL in the size, as registry strings are stored: "value" becomes 6
  // bytes.
  static win::LONG SetText(win::HKEY key, const char* name, const std::string& text, win::DWORD type = win::REG_SZ) {
    return win::RegSetValueEx(key, name, 0, type, reinterpret_cast<const win::BYTE*>(text.c_str()),
                              static_cast<win::DWORD>(text.size() + 1));
  }
  static std::string Query(win::HKEY key, const char* name, win::DWORD* type = nullptr) {
    char data[256] = {};
    win::DWORD size = sizeof data;
    if (win::RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<win::BYTE*>(data), &size) != 0) return "<none>";
    return std::string(data, size);
  }
  // Collects names by index until the first error of any kind. 300 bytes leave room for the
  // longest key name the tests create, 255 bytes, and its terminator.
  static std::vector<std::string> Subkeys(win::HKEY key) {
    std::vector<std::string> names;
    char name[300];
    for (win::DWORD i = 0; win::RegEnumKey(key, i, name, sizeof name) == 0; ++i) names.emplace_back(name);
    return names;
  }
  std::string StoreFile() const { return "config/marquee/registry.store"; }
};

TEST_F(RegistryTest, KeysAndValuesSurviveInTheStore) {
  win::DWORD disposition = 0;
  win::HKEY key = Create(win::HKEY_CURRENT_USER, "Software\\Maker\\App", &disposition);
  EXPECT_EQ(disposition, win::REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetText(key, "Name", "value"), 0);
  const win::DWORD number = 0x01020304;
  // The empty name addresses the key's default value, which is read back below through a null
  // name.
  EXPECT_EQ(win::RegSetValueEx(key, "", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&number), 4), 0);
  EXPECT_EQ(win::RegCloseKey(key), 0);
  // The store is for its owner alone: 0600 on the file and 0700 on its folder.
  EXPECT_EQ(Mode(StoreFile()), 0600u);
  EXPECT_EQ(Mode("config/marquee"), 0700u);

  win::HKEY again = nullptr;
  // The first handle is closed by now, so the key must be found again by its path, here in other
  // letter case.
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "software\\MAKER\\app", 0, win::KEY_READ, &again), 0);
  win::DWORD type = 0;
  EXPECT_EQ(Query(again, "NAME", &type), std::string("value\0", 6));
  EXPECT_EQ(type, win::REG_SZ);
  // 0x01020304 is stored with its low byte first, giving 04 03 02 01.
  EXPECT_EQ(Query(again, nullptr, &type), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(type, win::REG_DWORD);
  EXPECT_EQ(win::RegCloseKey(again), 0);
  // A closed handle is dead at once; closing it a second time is an error and not a silent
  // success.
  EXPECT_EQ(win::RegCloseKey(again), static_cast<win::LONG>(win::ERROR_INVALID_HANDLE));

  // Another hive is another tree.
  win::HKEY other = nullptr;
  EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "Software\\Maker", 0, win::KEY_READ, &other),
            static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, NamesAreOpaqueBytesComparedIgnoringCase) {
  win::HKEY top = Create(win::HKEY_CURRENT_USER, "Top");
  // As part of a file path ".." would climb out of the folder and "x/y" would name a nested one.
  // As key names both are plain bytes; only the backslash separates keys.
  Create(top, "..");
  Create(top, "x/y");
  Create(top, "beta");
  Create(top, "Alpha");
  Create(top, "\xE9t\xE9");
  win::DWORD disposition = 0;
  win::HKEY same = Create(top, "ALPHA", &disposition);
  EXPECT_EQ(disposition, win::REG_OPENED_EXISTING_KEY);
  win::HKEY upper = Create(top, "\xC9T\xC9", &disposition);  // Windows-1252 letter case
  EXPECT_EQ(disposition, win::REG_OPENED_EXISTING_KEY);
  // Subkeys come back sorted, not in the order of creation, and reopening a key as "ALPHA" leaves
  // its first spelling "Alpha" in place.
  EXPECT_EQ(Subkeys(top), (std::vector<std::string>{"..", "Alpha", "beta", "x/y", "\xE9t\xE9"}));
  EXPECT_FALSE(fs::exists(Host("config/marquee/Top")));  // no key name ever becomes a file name
  for (win::HKEY key : {same, upper}) win::RegCloseKey(key);

  win::HKEY bad = nullptr;
  const std::string too_long(256, 'n');
  // An empty part is refused wherever it stands: in the middle (a, two backslashes, b), at the
  // start or at the end. The last name is one byte over the limit of 255, which is accepted just
  // below.
  for (const char* name : {"a\\\\b", "\\lead", "trail\\", too_long.c_str()}) {
    EXPECT_EQ(win::RegCreateKeyEx(top, name, 0, nullptr, 0, 0, nullptr, &bad, nullptr),
              static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
  }
  win::HKEY longest = Create(top, std::string(255, 'n').c_str());
  EXPECT_NE(longest, nullptr);
}

TEST_F(RegistryTest, ValuesKeepTheirOrderAndAnyType) {
  win::HKEY key = Create(win::HKEY_CURRENT_USER, "Order");
  const std::string multi("a\0bc\0\0", 6);
  EXPECT_EQ(win::RegSetValueEx(key, "z", 0, win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(multi.data()), 6), 0);
  EXPECT_EQ(SetText(key, "a", "%PATH%", win::REG_EXPAND_SZ), 0);
  const std::uint64_t big = 1;
  EXPECT_EQ(win::RegSetValueEx(key, "m", 0, win::REG_QWORD, reinterpret_cast<const win::BYTE*>(&big), 8), 0);
  // The type is only a label: an unknown number is kept as it is, and null data is fine when the
  // size is 0.
  EXPECT_EQ(win::RegSetValueEx(key, "odd", 0, 0x12345678u, nullptr, 0), 0);
  EXPECT_EQ(SetText(key, "Z", "again"), 0);  // set again: keeps its place, takes the new type

  std::vector<std::pair<std::string, win::DWORD>> seen;
  char name[64];
  for (win::DWORD i = 0;; ++i) {
    // The length is both input and output: the room in the buffer before the call, the name's
    // length after it. It must be reset on each pass, or a short name would shrink the room for
    // the next one.
    win::DWORD name_length = sizeof name;
    win::DWORD type = 0;
    const win::LONG error = win::RegEnumValue(key, i, name, &name_length, nullptr, &type, nullptr, nullptr);
    if (error == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(error, 0);
    seen.emplace_back(std::string(name, name_length), type);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, win::DWORD>>{
                      {"z", win::REG_SZ}, {"a", win::REG_EXPAND_SZ}, {"m", win::REG_QWORD}, {"odd", 0x12345678u}}));

  // Subkeys starts at 9 so that the expected 0 proves the call wrote it.
  win::DWORD subkeys = 9, values = 0, longest_name = 0, longest_data = 0;
  EXPECT_EQ(win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &longest_name,
                                 &longest_data, nullptr, nullptr),
            0);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 4u);
  // The longest name is "odd", counted without a terminator. The longest data is the 8-byte
  // REG_QWORD, ahead of "%PATH%" with its NUL at 7 bytes.
  EXPECT_EQ(longest_name, 3u);
  EXPECT_EQ(longest_data, 8u);
}

TEST_F(RegistryTest, BuffersSizesAndErrors) {
  win::HKEY key = Create(win::HKEY_CURRENT_USER, "Sizes");
  EXPECT_EQ(SetText(key, "v", "0123456789"), 0);
  win::DWORD size = 4;
  win::BYTE small[4];
  // Ten digits and the NUL make 11 bytes. A buffer of 4 is refused, but the size still comes back
  // as 11, so the caller can retry with enough room.
  EXPECT_EQ(win::RegQueryValueEx(key, "v", nullptr, nullptr, small, &size), static_cast<win::LONG>(win::ERROR_MORE_DATA));
  EXPECT_EQ(size, 11u);
  size = 0;
  // A null buffer only asks for the size and succeeds even though the size passed in is 0.
  EXPECT_EQ(win::RegQueryValueEx(key, "v", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(win::RegQueryValueEx(key, "missing", nullptr, nullptr, nullptr, &size),
            static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(win::RegDeleteValue(key, "missing"), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  char name[2];
  Create(key, "long name");
  // The same two-byte buffer gives two different errors: index 0 exists but does not fit, while
  // index 1 is past the only subkey.
  EXPECT_EQ(win::RegEnumKey(key, 0, name, sizeof name), static_cast<win::LONG>(win::ERROR_MORE_DATA));
  EXPECT_EQ(win::RegEnumKey(key, 1, name, sizeof name), static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS));

  // Value names may have up to 16383 bytes: 16384 is refused, and dropping one character makes the
  // name acceptable.
  const std::string too_long_name(16384, 'n');
  EXPECT_EQ(SetText(key, too_long_name.c_str(), "x"), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetText(key, too_long_name.substr(1).c_str(), "x"), 0);
  const std::string megabyte(1u << 20, 'd');
  // One byte over 1 MiB is refused and exactly 1 MiB is accepted. The extra byte counted here is
  // the string's own terminator, so the size stays within its memory.
  EXPECT_EQ(win::RegSetValueEx(key, "big", 0, win::REG_BINARY, reinterpret_cast<const win::BYTE*>(megabyte.data()),
                               (1u << 20) + 1),
            static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
  EXPECT_EQ(win::RegSetValueEx(key, "big", 0, win::REG_BINARY, reinterpret_cast<const win::BYTE*>(megabyte.data()),
                               1u << 20),
            0);

  // These two roots behave as permanently empty: creating and setting are denied, enumeration ends
  // at once, and closing succeeds.
  for (win::HKEY empty : {win::HKEY_PERFORMANCE_DATA, win::HKEY_DYN_DATA}) {
    win::HKEY made = nullptr;
    EXPECT_EQ(win::RegCreateKeyEx(empty, "x", 0, nullptr, 0, 0, nullptr, &made, nullptr),
              static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetText(empty, "v", "x"), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_EQ(win::RegEnumKey(empty, 0, name, sizeof name), static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(win::RegCloseKey(empty), 0);
  }
  EXPECT_EQ(win::RegCloseKey(win::HKEY_CURRENT_USER), 0);
  // A number that is neither a predefined root nor a handle given out must be turned away, not
  // followed as a pointer.
  EXPECT_EQ(SetText(reinterpret_cast<win::HKEY>(0x1234), "v", "x"), static_cast<win::LONG>(win::ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, DeletingKeys) {
  win::HKEY parent = Create(win::HKEY_CURRENT_USER, "P");
  // One call creates both levels, C and G below it, and returns the handle of G.
  win::HKEY child = Create(parent, "C\\G");
  // A key that still has subkeys cannot be deleted, so a tree has to be taken down from its
  // leaves.
  EXPECT_EQ(win::RegDeleteKey(parent, "C"), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  EXPECT_EQ(win::RegDeleteKey(parent, "c\\g"), 0);
  // The handle outlives its key. Its use reports a deleted key, which is a different error from an
  // invalid handle.
  EXPECT_EQ(SetText(child, "v", "x"), static_cast<win::LONG>(win::ERROR_KEY_DELETED));
  EXPECT_EQ(win::RegDeleteKey(parent, "C"), 0);
  EXPECT_EQ(win::RegDeleteKey(parent, "C"), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  // An empty path means the key itself. A hive's root refuses that, while the ordinary key P below
  // can delete itself through its own handle.
  EXPECT_EQ(win::RegDeleteKey(win::HKEY_CURRENT_USER, ""), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  EXPECT_EQ(win::RegDeleteKey(parent, ""), 0);
  EXPECT_EQ(Subkeys(win::HKEY_CURRENT_USER), std::vector<std::string>{});
}

TEST_F(RegistryTest, SeesWhatAnotherWriterCommitted) {
  win::HKEY key = Create(win::HKEY_CURRENT_USER, "Shared");
  EXPECT_EQ(SetText(key, "mine", "1"), 0);
  // Another process's commit: a new store written behind this process's back.
  platform::registry::Tree tree;
  platform::registry::StoreHeader header;
  ASSERT_TRUE(platform::registry::Parse(Read(StoreFile()), tree, header));
  bool created = false;
  // hives[1] is the tree behind HKEY_CURRENT_USER, where "Shared" was created above, so this adds
  // a value to the existing key.
  tree.hives[1].AddSubkey("Shared", created).SetValue("theirs", win::REG_SZ, std::string("2\0", 2));
  // The new generation and tag make the file a different commit from the one this process wrote
  // last.
  header.generation += 1;
  header.tag ^= 0x5555;
  Write(StoreFile(), platform::registry::Serialize(tree, header));
  // The handle was opened before the foreign commit and must still find the value that came with
  // it.
  EXPECT_EQ(Query(key, "theirs"), std::string("2\0", 2));
  // A write has to build on the store as it is now. If it started from the older tree in memory,
  // it would wipe out "theirs", which the last check looks for.
  EXPECT_EQ(SetText(key, "mine", "3"), 0);
  ASSERT_TRUE(platform::registry::Parse(Read(StoreFile()), tree, header));
  EXPECT_NE(tree.hives[1].FindSubkey("shared")->FindValue("THEIRS"), nullptr);
}

TEST_F(RegistryTest, ACorruptStoreIsMovedAsideNotOverwritten) {
  win::HKEY key = Create(win::HKEY_CURRENT_USER, "Before");
  EXPECT_EQ(SetText(key, "v", "x"), 0);
  std::string bytes = Read(StoreFile());
  // One flipped bit outside bytes 16 to 31 is enough for Parse to refuse the store, as
  // RefusesEveryBrokenRule shows for each such byte.
  bytes[bytes.size() - 3] ^= 0x40;
  bytes[24] ^= 0x01;  // as another writer's torn store would carry another commit tag
  Write(StoreFile(), bytes);
  testing::internal::CaptureStderr();
  std::vector<std::string> seen = Subkeys(win::HKEY_CURRENT_USER);
  const std::string said = testing::internal::GetCapturedStderr();
  // The registry carries on with an empty tree after the damage, and the set-aside copy must hold
  // the damaged bytes unchanged.
  EXPECT_TRUE(seen.empty());
  EXPECT_NE(said.find("moved aside"), std::string::npos);
  EXPECT_EQ(Read(StoreFile() + ".bad-1"), bytes);
  // The handle's key went away with the old contents, so writing through it must not bring the key
  // back.
  EXPECT_EQ(SetText(key, "v", "y"), static_cast<win::LONG>(win::ERROR_KEY_DELETED));
  Create(win::HKEY_CURRENT_USER, "After");
  Write(StoreFile(), "garbage");
  testing::internal::CaptureStderr();
  Create(win::HKEY_CURRENT_USER, "Third");
  testing::internal::GetCapturedStderr();
  // The second damaged store gets the next number, so the first copy is not overwritten.
  EXPECT_EQ(Read(StoreFile() + ".bad-2"), "garbage");
  // "After" was in the store that "garbage" replaced, so only the key created since then remains.
  EXPECT_EQ(Subkeys(win::HKEY_CURRENT_USER), std::vector<std::string>{"Third"});
}

// A store written by an independent tool (the fuzz corpus's store.bin, made with Python's struct
// and zlib) loads with its keys in their order and its values as written.
TEST(RegistryTreeTest, LoadsAStoreMadeByAnotherTool) {
  // The path is relative to the working directory, so the test has to be started from the folder
  // this path assumes.
  std::ifstream in("../../../fuzz/system/corpus/registry/store.bin", std::ios::binary);
  ASSERT_TRUE(in) << "the corpus store is missing";
  std::stringstream bytes;
  bytes << in.rdbuf();
  platform::registry::Tree tree;
  platform::registry::StoreHeader header;
  ASSERT_TRUE(platform::registry::Parse(bytes.str(), tree, header));
  EXPECT_EQ(header.generation, 3u);
  EXPECT_EQ(header.tag, 0x1234u);
  const platform::registry::Key* software = tree.hives[1].FindSubkey("SOFTWARE");
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->SubkeyAt(0).Name(), "..");
  EXPECT_EQ(software->SubkeyAt(1).Name(), "x/y");
  ASSERT_EQ(software->ValueCount(), 2u);
  EXPECT_EQ(software->ValueAt(0).data, std::string("Marquee\0", 8));
  EXPECT_EQ(software->ValueAt(1).type, 4u);
  EXPECT_EQ(software->SubkeyAt(1).FindValue("M")->data, std::string("a\0bc\0\0", 6));
}

TEST(RegistryTreeTest, RefusesEveryBrokenRule) {
  platform::registry::Tree tree;
  bool created = false;
  platform::registry::Key& key = tree.hives[0].AddSubkey("k", created);
  key.SetValue("v", 4, "abcd");
  const platform::registry::StoreHeader header{7, 9};
  const std::string good = platform::registry::Serialize(tree, header);
  platform::registry::Tree back;
  platform::registry::StoreHeader read_header;
  ASSERT_TRUE(platform::registry::Parse(good, back, read_header));
  // The round trip must give an equal tree, not merely one that parses.
  EXPECT_TRUE(back == tree);
  EXPECT_EQ(read_header.generation, 7u);
  // Every proper prefix is tried, from the empty string to one byte short, so a store cut off at
  // any point is refused.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(platform::registry::Parse(good.substr(0, cut), back, read_header)) << cut;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string broken = good;
    broken[at] ^= 0x01;
    // Only the generation and the commit tag may change without the store being refused.
    if (at < 16 || at >= 32) {
      EXPECT_FALSE(platform::registry::Parse(broken, back, read_header)) << at;
    }
  }
}

}  // namespace
