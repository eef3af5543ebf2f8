// The Registry class against the platform's registry functions: what scripts write is read back
// through the platform, and values the platform made are read by scripts.
#include "platform/system/registry.h"
#include "system/tests/system_test_support.h"

namespace {

using system_test::ScratchDrive;
using system_test::ScriptRun;

class RegistryClassTest : public ScratchDrive {
 protected:
  // Returns the raw bytes of a value and passes its type out through the pointer. Failures come
  // back as marker texts, so a missing key or value shows up in the comparison. A null name reads
  // the key's default value.
  static std::string Query(const char* path, const char* name, win::DWORD* type) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, path, 0, win::KEY_READ, &key) != 0) return "<no key>";
    char data[256];
    // Goes in as the room available and comes back as the number of bytes stored. The result is
    // built from that length, which keeps embedded and final NULs. A value above 256 bytes does
    // not fit and gives "<no value>".
    win::DWORD size = sizeof data;
    const win::LONG error = win::RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<win::BYTE*>(data), &size);
    win::RegCloseKey(key);
    return error == 0 ? std::string(data, size) : "<no value>";
  }
};

TEST_F(RegistryClassTest, WhatScriptsWriteIsWhatThePlatformReads) {
  ScriptRun run;
  // CreateKey leaves the new key open in r, and the SetValue calls write to it. The type follows
  // from the value: an array becomes a string list, a number a DWORD and a Binary raw bytes.
  ASSERT_EQ(run.Run("r = New Registry();"
                    "r.CreateKey(Registry.ROOT_HKEY_CURRENT_USER, 'Soft\\Test', Registry.REG_ACCESS_WRITE);"
                    "a[0] = 'a'; a[1] = 'bc';"
                    "r.SetValue('multi', a);"
                    "r.SetValue('expand', '%HOME%\\x', Registry.REG_VALUETYPE_STRING_EXPAND);"
                    "r.SetValue('expand', 'again');"
                    "r.SetValue('number', 3.9);"
                    "b = New Binary(); b.AllocateData(2); b.SetByte(0, 255); b.SetByte(1, 1);"
                    "r.SetValue('', b);"),
            1)
      << run.ErrorText();
  win::DWORD type = 0;
  // Each element carries its NUL and one more ends the list: 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(Query("Soft\\Test", "multi", &type), std::string("a\0bc\0\0", 6));
  EXPECT_EQ(type, win::REG_MULTI_SZ);
  // The length includes the terminating NUL, and the name is found whatever its case.
  EXPECT_EQ(Query("Soft\\Test", "EXPAND", &type), std::string("again\0", 6));
  EXPECT_EQ(type, win::REG_EXPAND_SZ);  // a text onto an EXPAND_SZ value keeps the type
  // 3.9 is cut to 3 and stored with the lowest byte first.
  EXPECT_EQ(Query("soft\\test", "number", &type), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(type, win::REG_DWORD);
  // The script's empty name and the null name here mean the same default value.
  EXPECT_EQ(Query("Soft\\Test", nullptr, &type), std::string("\xFF\x01", 2));
  EXPECT_EQ(type, win::REG_BINARY);
}

TEST_F(RegistryClassTest, ScriptsReadWhatThePlatformWrote) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Made", 0, nullptr, 0, win::KEY_WRITE, nullptr, &key, nullptr), 0);
  const std::uint64_t quad = 0x0102030405060708ull;
  ASSERT_EQ(win::RegSetValueEx(key, "quad", 0, win::REG_QWORD, reinterpret_cast<const win::BYTE*>(&quad), 8), 0);
  // The list ends at the double NUL, with "tail" behind it. The 11 bytes passed below count the
  // literal's own final NUL.
  const char multi[] = "x\0yz\0\0tail";
  ASSERT_EQ(win::RegSetValueEx(key, "multi", 0, win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(multi), 11), 0);
  // A type number the platform does not define, stored without data.
  ASSERT_EQ(win::RegSetValueEx(key, "odd", 0, 77, nullptr, 0), 0);
  win::RegCloseKey(key);

  ScriptRun run;
  // The handler is set before the registry calls and collects each error code. Asking for the type
  // of an unsupported value raises nothing; reading the value does, so the final GetValue accounts
  // for the single "102,". The run still ends normally because the handler took the error.
  ASSERT_EQ(run.Run("codes = '';"
                    "Function Handler(code) { codes = codes + code + ','; }"
                    "Program.OnError = Handler;"
                    "r = New Registry();"
                    "r.OpenKey(Registry.ROOT_HKEY_CURRENT_USER, 'MADE', Registry.REG_ACCESS_READ);"
                    "m = r.GetValue('multi');"
                    "m0 = m[0]; m1 = m[1];"
                    "qt = r.GetValueType('quad') == Registry.REG_VALUETYPE_UNSUPPORTED;"
                    "ot = r.GetValueType('odd') == Registry.REG_VALUETYPE_UNSUPPORTED;"
                    "mt = r.GetValueType('multi') == Registry.REG_VALUETYPE_STRINGARRAY;"
                    "r.GetValue('quad');"),
            1)
      << run.ErrorText();
  EXPECT_EQ(run.Text("m0"), "x");
  EXPECT_EQ(run.Text("m1"), "yz");
  EXPECT_EQ(run.Int("qt"), 1);
  EXPECT_EQ(run.Int("ot"), 1);
  EXPECT_EQ(run.Int("mt"), 1);
  EXPECT_EQ(run.Text("codes"), "102,");
}

}  // namespace
