#include "platform/display/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace platform::display::sdl {
namespace {

using Keys = std::vector<unsigned char>;

TEST(SdlKeys, LettersAndDigitsGoByKeyCodeTheRestByScanCode) {
  const struct {
    SDL_Keycode key;
    SDL_Scancode scan;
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
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string back = Utf8ToWindows1252(Windows1252ToUtf8(one).c_str());
    // The five bytes without a character come back as '?'.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) EXPECT_EQ(back, "?");
    else EXPECT_EQ(back, one) << b;
  }
}

TEST(SdlKeys, TheKeyTableTypesAsTheLayerDoes) {
  EXPECT_EQ(TableCharacterOf('A', false, false), 'a');
  EXPECT_EQ(TableCharacterOf('A', true, false), 'A');
  EXPECT_EQ(TableCharacterOf('C', false, true), 3);
  EXPECT_EQ(TableCharacterOf('2', true, false), '@');
  EXPECT_EQ(TableCharacterOf(0xBF, true, false), '?');
  EXPECT_EQ(TableCharacterOf(0x70, false, false), 0);
  EXPECT_EQ(TableCharacterOf('5', false, true), 0);
}

}  // namespace
}  // namespace platform::display::sdl
