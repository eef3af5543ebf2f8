/*
 * Checks how SDL's keyboard events become Windows ones. Tables cover the free functions: a key
 * code with its scan code gives virtual keys, and text goes between UTF-8 and Windows-1252. The
 * last test replays event sequences through KeyTranslator, which joins both steps, and compares
 * the actions that Take returns. Its rows show that text belongs to the press just before it,
 * until a flush ends the wait.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace platform::display::sdl {
namespace {

using Keys = std::vector<unsigned char>;

// The key code wins when it is a letter or digit: SDLK_a with the scan code of Q gives 'A', not
// 'Q'. SDLK_AMPERSAND is neither, so the place gives '1'. Function keys run on from 0x70: F13 is
// 0x70 + 12 = 0x7C and F24 is 0x70 + 23 = 0x87.
TEST(SdlKeys, LettersAndDigitsGoByKeyCodeTheRestByScanCode) {
  const struct {
    SDL_Keycode key;
    SDL_Scancode scan;
    // A list, since a key may stand for none or several: an unknown key gives an empty list, AltGr
    // gives Ctrl before Alt. SDLK_MODE and SDLK_RALT share a scan code here, so only the key code
    // tells them apart.
    Keys vks;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, {'A'}},
      // A French layout: the key at Q's place prints 'a'.
      {SDLK_a, SDL_SCANCODE_Q, {'A'}},
      {SDLK_z, SDL_SCANCODE_W, {'Z'}},
      {SDLK_7, SDL_SCANCODE_7, {'7'}},
      // The French '&' key is the US '1' key: its place gives the digit.
      {SDLK_AMPERSAND, SDL_SCANCODE_1, {'1'}},
      // Punctuation by place: the French ';' key sits where the US ',' is.
      {SDLK_SEMICOLON, SDL_SCANCODE_COMMA, {0xBC}},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, {0x0D}},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, {0x0D}},
      {SDLK_F1, SDL_SCANCODE_F1, {0x70}},
      {SDLK_F12, SDL_SCANCODE_F12, {0x7B}},
      {SDLK_F13, SDL_SCANCODE_F13, {0x7C}},
      {SDLK_F24, SDL_SCANCODE_F24, {0x87}},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, {0x60}},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, {0x69}},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, {0x6B}},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, {0x10}},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, {0x10}},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, {0x11}},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, {0x11}},
      {SDLK_LALT, SDL_SCANCODE_LALT, {0x12}},
      {SDLK_RALT, SDL_SCANCODE_RALT, {0x12}},
      // AltGr: Ctrl and Alt.
      {SDLK_MODE, SDL_SCANCODE_RALT, {0x11, 0x12}},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, {0x5B}},
      {SDLK_HOME, SDL_SCANCODE_HOME, {0x24}},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, {0x22}},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, {0x2E}},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, {0xC0}},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, {0xDE}},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualKeysOf(c.key, c.scan), c.vks) << SDL_GetScancodeName(c.scan);
  }
}

// What the code page lacks costs one '?' per character, not per byte: the four bytes of the emoji
// become a single '?' and the 'x' after them survives. A malformed byte does not swallow what
// follows either, so 0xFF and 'a' come out as "?a".
TEST(SdlKeys, TextBecomesWindows1252) {
  const struct {
    const char* utf8;
    std::string bytes;
  } cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xE9"},              // é
      {"\xE2\x82\xAC", "\x80"},          // the euro sign
      {"\xE2\x80\x9C!\xE2\x80\x9D", "\x93!\x94"},
      {"\xC5\x93", "\x9C"},              // œ
      {"\xD0\x96", "?"},                 // Cyrillic Zhe: outside the code page
      {"\xF0\x9F\x98\x80x", "?x"},       // an emoji
      {"\xC3", "?"},                     // a broken sequence
      {"\xFF" "a", "?a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(SdlKeys, TitlesGoBackToUtf8) {
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  // The round trip holds the two conversions to being inverses of each other. The counter is an
  // int because an unsigned char could never reach 0x100 and the loop would not end.
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string back = Utf8ToWindows1252(Windows1252ToUtf8(one).c_str());
    // The five bytes without a character come back as '?'.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) EXPECT_EQ(back, "?");
    else EXPECT_EQ(back, one) << b;
  }
}

// Key and text events fed in the order SDL delivers them (a press, then the text it typed). Every
// press types exactly once: with SDL's text where it gave some, else through the US table.
TEST(SdlKeys, APressCarriesTheTextThatFollowsIt) {
  struct Event {
    enum { kDown, kUp, kText, kFlush } kind;
    SDL_Keycode key = SDLK_UNKNOWN;
    SDL_Scancode scan = SDL_SCANCODE_UNKNOWN;
    const char* text = nullptr;
  };
  using A = KeyAction;
  const auto down = [](SDL_Keycode k, SDL_Scancode s) { return Event{Event::kDown, k, s}; };
  const auto up = [](SDL_Keycode k, SDL_Scancode s) { return Event{Event::kUp, k, s}; };
  const auto text = [](const char* t) { return Event{Event::kText, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, t}; };
  // Ends a press's wait for text. In the row that waited in vain, 'A' goes out with empty text,
  // and the "b" after the flush becomes a kText action of its own.
  const Event flush{Event::kFlush};
  const struct {
    const char* what;
    std::vector<Event> events;
    // Text here is already Windows-1252, while the events carry UTF-8. An empty text on a kKeyDown
    // leaves the typing to the US table; a kText action has vk 0.
    std::vector<KeyAction> actions;
  } cases[] = {
      {"a US letter",
       {down(SDLK_a, SDL_SCANCODE_A), text("a"), up(SDLK_a, SDL_SCANCODE_A)},
       {{A::kKeyDown, 'A', "a"}, {A::kKeyUp, 'A', ""}}},
      {"the French '&' on the US '1' key",
       {down(SDLK_AMPERSAND, SDL_SCANCODE_1), text("&"), up(SDLK_AMPERSAND, SDL_SCANCODE_1)},
       {{A::kKeyDown, '1', "&"}, {A::kKeyUp, '1', ""}}},
      {"the French '\xC3\xA9' on the US '2' key",
       {down(0xE9, SDL_SCANCODE_2), text("\xC3\xA9"), up(0xE9, SDL_SCANCODE_2)},
       {{A::kKeyDown, '2', "\xE9"}, {A::kKeyUp, '2', ""}}},
      {"Return types by the table",
       {down(SDLK_RETURN, SDL_SCANCODE_RETURN), up(SDLK_RETURN, SDL_SCANCODE_RETURN)},
       {{A::kKeyDown, 0x0D, ""}, {A::kKeyUp, 0x0D, ""}}},
      {"Ctrl+C: no text from SDL",
       {down(SDLK_LCTRL, SDL_SCANCODE_LCTRL), down(SDLK_c, SDL_SCANCODE_C), up(SDLK_c, SDL_SCANCODE_C),
        up(SDLK_LCTRL, SDL_SCANCODE_LCTRL)},
       {{A::kKeyDown, 0x11, ""}, {A::kKeyDown, 'C', ""}, {A::kKeyUp, 'C', ""}, {A::kKeyUp, 0x11, ""}}},
      {"AltGr and the French '0' key type '@'",
       {down(SDLK_MODE, SDL_SCANCODE_RALT), down(SDLK_0, SDL_SCANCODE_0), text("@"), up(SDLK_0, SDL_SCANCODE_0),
        up(SDLK_MODE, SDL_SCANCODE_RALT)},
       {{A::kKeyDown, 0x11, ""},
        {A::kKeyDown, 0x12, ""},
        {A::kKeyDown, '0', "@"},
        {A::kKeyUp, '0', ""},
        {A::kKeyUp, 0x12, ""},
        {A::kKeyUp, 0x11, ""}}},
      {"a dead key, then the letter it accents",
       {down(SDLK_UNKNOWN, SDL_SCANCODE_LEFTBRACKET), up(SDLK_UNKNOWN, SDL_SCANCODE_LEFTBRACKET),
        down(SDLK_e, SDL_SCANCODE_E), text("\xC3\xAA")},
       {{A::kKeyDown, 0xDB, ""}, {A::kKeyUp, 0xDB, ""}, {A::kKeyDown, 'E', "\xEA"}}},
      {"a held key repeats with its text",
       {down(SDLK_q, SDL_SCANCODE_A), text("q"), down(SDLK_q, SDL_SCANCODE_A), text("q"),
        up(SDLK_q, SDL_SCANCODE_A)},
       {{A::kKeyDown, 'Q', "q"}, {A::kKeyDown, 'Q', "q"}, {A::kKeyUp, 'Q', ""}}},
      {"text without a press (an input method)",
       {text("\xE2\x82\xAC" "x")},
       {{A::kText, 0, "\x80x"}}},
      {"a press of a key the layer does not know leaves its text on its own",
       {down(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), text("\xC3\xBC")},
       {{A::kText, 0, "\xFC"}}},
      {"a press that waited in vain keeps the table; later text is its own",
       {down(SDLK_a, SDL_SCANCODE_A), flush, text("b")},
       {{A::kKeyDown, 'A', ""}, {A::kText, 0, "b"}}},
      {"a press that ends SDL's queue",
       {down(SDLK_b, SDL_SCANCODE_B), flush, flush},
       {{A::kKeyDown, 'B', ""}}},
  };
  for (const auto& c : cases) {
    // A new translator for each row, so that a key still down at the end of one, like the 'E'
    // after the dead key, cannot affect the next.
    KeyTranslator translator;
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::kDown: translator.KeyDown(e.key, e.scan); break;
        case Event::kUp: translator.KeyUp(e.key, e.scan); break;
        case Event::kText: translator.Text(e.text); break;
        case Event::kFlush: translator.Flush(); break;
      }
    }
    // Settles a press still waiting for its text. With none waiting it adds nothing: the row that
    // ends SDL's queue is flushed three times in all and expects a single kKeyDown.
    translator.Flush();
    const std::vector<KeyAction> actions = translator.Take();
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(actions.size(), c.actions.size()) << c.what;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i].kind, c.actions[i].kind) << c.what << " #" << i;
      EXPECT_EQ(actions[i].vk, c.actions[i].vk) << c.what << " #" << i;
      EXPECT_EQ(actions[i].text, c.actions[i].text) << c.what << " #" << i;
    }
    // Take also empties the translator, so no action is delivered twice.
    EXPECT_TRUE(translator.Take().empty()) << c.what;
  }
}

}  // namespace
}  // namespace platform::display::sdl
