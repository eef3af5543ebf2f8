/*
 * Checks the keyboard from the tables up to scripts: characters to virtual keys and back, the
 * named keys, the constant numbers, and then IsKeyDown in a real script run. The table tests need
 * no setup. The script test uses a fixture with a window, because keys are injected into a window
 * and the script then reads the resulting state. The last test is separate and covers the use
 * count of the memory statistics.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/keyboard_layout.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input_injection.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "system/keyboard_class.h"
#include "system/placeholder_classes.h"
#include "system/tests/system_test_support.h"

namespace {

TEST(VkKeyScan, UsLayout) {
  // The low byte is the virtual key and the high byte the modifiers, 1 for Shift and 2 for Ctrl.
  // 'A' is 0x100 + 0x41 = 0x141, and '\x01' is Ctrl+A, 0x241. Characters the layout cannot type
  // give -1.
  struct {
    char c;
    std::int16_t code;
  } cases[] = {
      {'a', 0x41},   {'z', 0x5A},   {'A', 0x141},  {'Z', 0x15A},  {'0', 0x30},   {'9', 0x39},   {')', 0x130},
      {'!', 0x131},  {'@', 0x132},  {'(', 0x139},  {' ', 0x20},   {';', 0xBA},   {':', 0x1BA},  {'=', 0xBB},
      {'+', 0x1BB},  {',', 0xBC},   {'<', 0x1BC},  {'-', 0xBD},   {'_', 0x1BD},  {'.', 0xBE},   {'>', 0x1BE},
      {'/', 0xBF},   {'?', 0x1BF},  {'`', 0xC0},   {'~', 0x1C0},  {'[', 0xDB},   {'{', 0x1DB},  {'\\', 0xDC},
      {'|', 0x1DC},  {']', 0xDD},   {'}', 0x1DD},  {'\'', 0xDE},  {'"', 0x1DE},  {'\t', 0x09},  {'\r', 0x0D},
      {'\b', 0x08},  {'\x1b', 0x1B}, {'\x01', 0x241}, {'\x7f', -1}, {'\xe9', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(win::VkKeyScan(c.c), c.code) << static_cast<int>(c.c);
}

TEST(MapVirtualKeyA, UnshiftedCharacterOfUsLayout) {
  // The reverse direction yields one character per key: letters come back in upper case, number
  // pad keys as digits, and keys that type nothing as 0. The key is not masked to a byte, so 0x141
  // gives 0 rather than 'A'.
  struct {
    unsigned key;
    unsigned character;
  } cases[] = {
      {'A', 'A'},   {'Z', 'Z'},   {'0', '0'},   {'9', '9'},   {0x20, ' '},  {0x0D, '\r'}, {0x08, '\b'},
      {0x09, '\t'}, {0x1B, 0x1B}, {0x60, '0'},  {0x69, '9'},  {0xBA, ';'},  {0xBB, '='},  {0xBC, ','},
      {0xBD, '-'},  {0xBE, '.'},  {0xBF, '/'},  {0xC0, '`'},  {0xDB, '['},  {0xDC, '\\'}, {0xDD, ']'},
      {0xDE, '\''}, {0x10, 0},    {0x11, 0},    {0x12, 0},    {0x25, 0},    {0x70, 0},    {0x2E, 0},
      {0x00, 0},    {0xFF, 0},    {0x141, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(win::MapVirtualKeyA(c.key, win::MAPVK_VK_TO_CHAR), c.character) << c.key;
  // The layout keeps no scan-code translations.
  EXPECT_EQ(win::MapVirtualKeyA('A', 0), 0u);
  EXPECT_EQ(win::MapVirtualKeyA('A', 1), 0u);
}

TEST(KeyboardClass, NamedKeys) {
  for (const std::int32_t key : {0x10, 0x11, 0x12, 0x09, 0x0D, 0x1B, 0x08, 0x73, 0x5D, 0x60, 0x6F, 0x91})
    EXPECT_TRUE(IsNamedKey(key)) << key;
  // Keys that type a letter, digit, space or punctuation are not named. Neither are the left-hand
  // codes 0xA2 and 0xA4, although the general Ctrl and Alt codes 0x11 and 0x12 are.
  for (const std::int32_t key : {0x41, 0x30, 0x20, 0xBA, 0xA2, 0xA4, 0x13}) EXPECT_FALSE(IsNamedKey(key)) << key;
}

TEST(KeyboardClass, ConstantTable) {
  // The argument is a constant's number, not a key code. The order differs from that of the key
  // codes: 19, 20, 21 are left, right, up, while the codes run left, up, right, so a fixed offset
  // would swap the last two.
  EXPECT_EQ(KeyConstantCode(3), 0x11);   // CONTROL
  EXPECT_EQ(KeyConstantCode(19), 0x25);  // LEFT
  EXPECT_EQ(KeyConstantCode(20), 0x27);  // RIGHT
  EXPECT_EQ(KeyConstantCode(21), 0x26);  // UP
  EXPECT_EQ(KeyConstantCode(27), 0x70);  // F1
  EXPECT_EQ(KeyConstantCode(48), 0x69);  // NUM9
  EXPECT_EQ(KeyConstantCode(51), 0x6D);  // SUBTRACT
  EXPECT_EQ(KeyConstantCode(56), 0x5D);  // the application key, without a member
  EXPECT_EQ(KeyConstantCode(59), 0x10);  // SHIFT
  // The numbers just below 3 and just above 59 are outside the table.
  EXPECT_EQ(KeyConstantCode(2), -1);
  EXPECT_EQ(KeyConstantCode(60), -1);
}

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

class KeyboardRun : public system_test::ScratchDrive {
 protected:
  void SetUp() override {
    ScratchDrive::SetUp();
    // Starts from a fresh desktop, so that nothing from an earlier test affects the key state or
    // the class registration.
    platform::headless::ResetDesktop();
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "KeyTarget";
    win::RegisterClass(&wc);
    window_ = win::CreateWindowEx(0, "KeyTarget", "keys", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Undoes the setup in reverse order: the desktop first, then the drive.
    platform::headless::ResetDesktop();
    ScratchDrive::TearDown();
  }
  win::HWND window_ = nullptr;
};

TEST_F(KeyboardRun, IsKeyDownByLetterCodeAndCharacter) {
  platform::InjectKey(window_, 'A', true);
  platform::InjectKey(window_, 0xBF, true);  // the key of '/' and '?'
  system_test::ScriptRun run;
  // A string argument is turned into its key, so 'a' and 'A' ask about the same one, and '?' is
  // down although Shift was never injected. A number is taken as a key code, 65 being 'A'; 300 and
  // -1 lie outside the key codes and give 0. Without an argument the question is whether any key
  // is down.
  ASSERT_EQ(run.Run("lower = IsKeyDown('a'); upper = IsKeyDown('A'); code = Keyboard.IsKeyDown(65);"
                    "question = IsKeyDown('?'); b = IsKeyDown('b'); any = IsKeyDown();"
                    "big = IsKeyDown(300); negative = IsKeyDown(-1); f1 = IsKeyDown(Keyboard.F1);"),
            1)
      << run.ErrorText();
  EXPECT_EQ(run.Int("lower"), 1);
  EXPECT_EQ(run.Int("upper"), 1);
  EXPECT_EQ(run.Int("code"), 1);
  EXPECT_EQ(run.Int("question"), 1);
  EXPECT_EQ(run.Int("b"), 0);
  EXPECT_EQ(run.Int("any"), 1);
  EXPECT_EQ(run.Int("big"), 0);
  EXPECT_EQ(run.Int("negative"), 0);
  EXPECT_EQ(run.Int("f1"), 0);
  // Both keys have to be released, or the call without an argument would still answer 1.
  platform::InjectKey(window_, 'A', false);
  platform::InjectKey(window_, 0xBF, false);
  system_test::ScriptRun after;
  ASSERT_EQ(after.Run("lower = IsKeyDown('a'); any = IsKeyDown();"), 1);
  EXPECT_EQ(after.Int("lower"), 0);
  EXPECT_EQ(after.Int("any"), 0);
}

TEST(MemoryStatistics, CountedAcrossThreads) {
  // Other users may already be counted, so the checks compare with this start value instead of 0.
  const std::int32_t before = MemoryStatisticsUseCount();
  std::thread first([] { EXPECT_EQ(AttachMemoryStatistics(), 1); });
  std::thread second([] { EXPECT_EQ(AttachMemoryStatistics(), 1); });
  // Both threads must have finished before the count is read.
  first.join();
  second.join();
  EXPECT_EQ(MemoryStatisticsUseCount(), before + 2);
  // The count belongs to the process, not to a thread: this thread gives back what the other two
  // attached.
  EXPECT_EQ(DetachMemoryStatistics(), 1);
  EXPECT_EQ(DetachMemoryStatistics(), 1);
  EXPECT_EQ(MemoryStatisticsUseCount(), before);
}

}  // namespace
