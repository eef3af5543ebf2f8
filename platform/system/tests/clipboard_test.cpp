// The clipboard store and its memory blocks: opening by one thread at a time, one block per format
// owned by the store, the checks on handles, and the exchange of CF_TEXT with a system clipboard
// (a stand-in here) as UTF-8 with LF lines.
#include "platform/system/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

namespace {

using namespace win;

HGLOBAL TextBlock(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

std::string ReadText(UINT format = CF_TEXT) {
  HANDLE block = GetClipboardData(format);
  if (!block) return "<none>";
  std::string text(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return text;
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { platform::clipboard::ResetClipboard(); }
  void TearDown() override {
    platform::clipboard::SetSystemClipboard(nullptr);
    platform::clipboard::ResetClipboard();
  }
};

TEST_F(Clipboard, GlobalBlocks) {
  HGLOBAL moveable = GlobalAlloc(GHND, 10);
  ASSERT_NE(moveable, nullptr);
  EXPECT_EQ(GlobalSize(moveable), 10u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(moveable));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), moveable);  // a moveable block's handle is not its address
  EXPECT_EQ(bytes[9], 0);                            // zeroed
  EXPECT_EQ(GlobalLock(moveable), bytes);
  EXPECT_EQ(GlobalUnlock(moveable), TRUE);  // still locked once
  EXPECT_EQ(GlobalUnlock(moveable), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(moveable), nullptr);

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed);
  GlobalUnlock(fixed);
  EXPECT_EQ(GlobalFree(fixed), nullptr);

  // Freed or made-up handles are refused without being touched.
  int not_a_block = 0;
  for (HGLOBAL bad : {moveable, static_cast<HGLOBAL>(&not_a_block), static_cast<HGLOBAL>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFree(bad), bad);
  }
}

TEST_F(Clipboard, OneBlockPerFormatWhileOpen) {
  // Closed: nothing may be set or read.
  EXPECT_EQ(SetClipboardData(CF_TEXT, TextBlock("x")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_EQ(EmptyClipboard(), FALSE);
  EXPECT_EQ(CloseClipboard(), FALSE);

  ASSERT_EQ(OpenClipboard(nullptr), TRUE);
  EXPECT_EQ(OpenClipboard(nullptr), TRUE);  // the same thread again
  EXPECT_EQ(EmptyClipboard(), TRUE);
  HGLOBAL first = TextBlock("first");
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
  HGLOBAL second = TextBlock("second");
  EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
  EXPECT_EQ(GlobalSize(first), 0u);  // the replaced block was freed
  HGLOBAL other = TextBlock("other");
  EXPECT_EQ(SetClipboardData(49152, other), other);
  EXPECT_EQ(ReadText(), "second");
  EXPECT_EQ(ReadText(49152), "other");
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(CloseClipboard(), TRUE);

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(2));
  ASSERT_EQ(OpenClipboard(nullptr), TRUE);
  EXPECT_EQ(EmptyClipboard(), TRUE);
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_EQ(GlobalSize(other), 0u);
  EXPECT_EQ(ReadText(), "<none>");
  CloseClipboard();
}

TEST_F(Clipboard, AnotherThreadWaitsForTheClose) {
  ASSERT_EQ(OpenClipboard(nullptr), TRUE);
  BOOL opened = TRUE;
  DWORD error = 0;
  std::thread([&] {
    opened = OpenClipboard(nullptr);
    error = GetLastError();
  }).join();
  EXPECT_EQ(opened, FALSE);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  CloseClipboard();
  std::thread([&] {
    opened = OpenClipboard(nullptr);
    CloseClipboard();
  }).join();
  EXPECT_EQ(opened, TRUE);
}

class FakeSystem : public platform::clipboard::SystemClipboard {
 public:
  void OfferText(const std::string& utf8) override { offered = utf8; }
  std::uint64_t ChangeCount() override { return changes; }
  std::string Text() override { return text; }

  std::string offered;
  std::uint64_t changes = 0;
  std::string text;
};

TEST_F(Clipboard, TextIsExchangedWithTheSystemClipboard) {
  FakeSystem system;
  platform::clipboard::SetSystemClipboard(&system);
  ASSERT_EQ(OpenClipboard(nullptr), TRUE);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, TextBlock("caf\xE9 \x80\r\nline"));
  CloseClipboard();
  EXPECT_EQ(system.offered, "caf\xC3\xA9 \xE2\x82\xAC\nline");

  // Another program's text replaces the store's, lines in CR LF, characters outside the code
  // page as '?', broken sequences too.
  system.text = "\xE2\x80\x9Cquoted\xE2\x80\x9D\nnext\r\n\xE4\xB8\xAD \xC3";
  system.changes = 1;
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_EQ(OpenClipboard(nullptr), TRUE);
  EXPECT_EQ(ReadText(), "\x93quoted\x94\r\nnext\r\n? ?");
  CloseClipboard();
}

TEST_F(Clipboard, TextConversions) {
  struct Case {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"plain", "plain"},
      {"a\r\nb", "a\nb"},
      {"\x81", "?"},  // undefined in the code page
      {"\xFF\x9F", "\xC3\xBF\xC5\xB8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::clipboard::Windows1252ToUtf8Lines(c.bytes), c.utf8);
  }
  EXPECT_EQ(platform::clipboard::Utf8ToWindows1252Lines("a\nb\r\nc\xC3\xBF\xF0\x9F\x98\x80"), "a\r\nb\r\nc\xFF?");
}

}  // namespace
