/*
 * Checks the input script parser and the desktop size parser through tables of texts and expected
 * results. Good lines are compared as whole events, built by small helpers or by hand, and bad
 * lines by their exact error text, so rewording a message in the parser breaks these tests. Each
 * table row starts with fresh output variables, so no result leaks from one row into the next.
 */
#include "platform/display/input_script.h"

#include <gtest/gtest.h>

namespace platform::display {
namespace {

using Kind = InputEvent::Kind;

// Leaves the line number at its default; the test fills it in before comparing.
InputEvent Move(std::uint64_t ms, int x, int y) {
  InputEvent e;
  e.ms = ms;
  e.kind = Kind::kMove;
  e.x = x;
  e.y = y;
  return e;
}

InputEvent Key(std::uint64_t ms, int key, bool down) {
  InputEvent e;
  e.ms = ms;
  e.kind = Kind::kKey;
  e.key = key;
  e.down = down;
  return e;
}

TEST(InputScript, GoodLinesGiveTheirEvents) {
  struct Case {
    const char* line;
    InputEvent event;
  };
  // The time stays at its default here, which has to equal the 0 that the script lines start with.
  InputEvent down;
  down.kind = Kind::kButton;
  down.button = MouseButton::kRight;
  down.down = true;
  // Copies the kind from the button-down event, so just the button and the direction need
  // changing.
  InputEvent up = down;
  up.button = MouseButton::kMiddle;
  up.down = false;
  InputEvent wheel;
  wheel.kind = Kind::kWheel;
  wheel.delta = -240;
  InputEvent text;
  text.kind = Kind::kText;
  // These are 11 bytes after unescaping. The last three show that \xHH gives a raw byte, even
  // where the bytes form no complete UTF-8 character, and that a # inside quotes starts no
  // comment.
  text.text = std::string("a \"b\" \\ \xE9\x80#", 11);
  // Keywords and key names match in either case. A number names the key code itself, so 5 means
  // code 5 and not the digit key, while a letter gives its upper-case code. Function keys count up
  // from F1 at 0x70, which puts F24 at 0x70 + 23 = 0x87.
  const Case cases[] = {
      {"0 move 10 20", Move(0, 10, 20)},
      {"  0\tMOVE -3 +4   # a comment", Move(0, -3, 4)},
      {"0 down right", down},
      {"0 Up MIDDLE", up},
      {"0 wheel -240", wheel},
      {"0 key RETURN down", Key(0, 13, true)},
      {"0 key return up", Key(0, 13, false)},
      {"0 key a down", Key(0, 'A', true)},
      {"0 key 5 down", Key(0, 5, true)},
      {"0 key 254 down", Key(0, 254, true)},
      {"0 key F24 down", Key(0, 0x87, true)},
      {"0 key f1 down", Key(0, 0x70, true)},
      {"0 key NUMPAD9 down", Key(0, 0x69, true)},
      {"0 key OEM_PERIOD down", Key(0, 0xBE, true)},
      {"0 key rmenu down", Key(0, 0xA5, true)},
      {"0 text \"a \\\"b\\\" \\\\ \\xE9\\x80#\"", text},
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(c.line, &events, &error)) << c.line << ": " << error;
    ASSERT_EQ(events.size(), 1u) << c.line;
    InputEvent want = c.event;
    // Each case is a single line and lines count from 1.
    want.line = 1;
    EXPECT_EQ(events[0], want) << c.line;
  }
}

TEST(InputScript, BadLinesSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"move 1 2", "1: the line must start with its time in milliseconds"},
      {"-5 move 1 2", "1: the line must start with its time in milliseconds"},
      {"10 move 1 2\n\n# note\n5 move 1 2", "4: the time 5 is before the line above"},
      {"10", "1: the event is missing after the time"},
      {"10 jump", "1: unknown event jump"},
      {"10 move 1", "1: move takes the desktop point X Y"},
      {"10 move 1 2 3", "1: move takes the desktop point X Y"},
      {"10 move a 2", "1: move takes the desktop point X Y"},
      {"10 down both", "1: down takes left, right or middle"},
      {"10 wheel", "1: wheel takes a signed delta from -32768 to 32767"},
      {"10 wheel 1.5", "1: wheel takes a signed delta from -32768 to 32767"},
      {"10 key FOO down", "1: unknown key FOO"},
      {"10 key 0 down", "1: unknown key 0"},
      {"10 key 255 down", "1: unknown key 255"},
      {"10 key F25 down", "1: unknown key F25"},
      {"10 key A sideways", "1: key takes down or up after the key"},
      {"10 key A", "1: key takes a key and down or up"},
      {"10 text abc", "1: text takes one quoted text"},
      {"10 text \"abc", "1: the text has no closing quote"},
      {"10 text \"a\\n\"", "1: bad escape in text (\\\\, \\\" and \\xHH are known)"},
      {"10 text \"a\\x4\"", "1: bad escape in text (\\\\, \\\" and \\xHH are known)"},
      {"10 text \"a\"b", "1: a blank must follow the closing quote"},
      {"10 text \"a\" \"b\"", "1: text takes one quoted text"},
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> events;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, &events, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(InputScript, EventsOfOneTimeKeepTheirOrderAndBlankFilesHoldNone) {
  std::vector<InputEvent> events;
  std::string error;
  // Equal times are allowed and keep script order, so a key can go down and up in the same
  // millisecond. The first line ends in CR LF, and the empty quoted text still makes an event.
  ASSERT_TRUE(ParseInputScript("5 key A down\r\n5 key A up\n7 text \"\"\n", &events, &error)) << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].down);
  EXPECT_FALSE(events[1].down);
  EXPECT_EQ(events[1].line, 2);
  EXPECT_EQ(events[2].text, "");
  events.clear();
  EXPECT_TRUE(ParseInputScript("\n  # nothing\n\n", &events, &error));
  EXPECT_TRUE(events.empty());
}

TEST(DesktopSize, TheLimitsOfTheDesktopOption) {
  struct Case {
    const char* text;
    bool good;
  };
  // The sides are tested on both edges: 64 and 8192 pass, 63 and 8193 fail. A depth of 12 is
  // refused, a missing or extra part is an error, and the separator may be a capital X.
  const Case cases[] = {
      {"1024x768x32", true}, {"64x64x8", true},     {"8192x8192x15", true}, {"8192x8192x16", true},
      {"8192x4096x24", true}, {"63x100x32", false}, {"100x8193x32", false},  {"640x480x12", false},
      {"640x480", false},    {"640x480x32x1", false}, {"x480x32", false},   {"640X480X16", true},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0, b = 0;
    std::string error;
    EXPECT_EQ(ParseDesktopSize(c.text, &w, &h, &b, &error), c.good) << c.text;
  }
  int w = 0, h = 0, b = 0;
  std::string error;
  // The table above checks just the verdict, so this checks that each number lands in its own
  // output.
  ASSERT_TRUE(ParseDesktopSize("800x600x15", &w, &h, &b, &error));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(b, 15);
}

}  // namespace
}  // namespace platform::display
