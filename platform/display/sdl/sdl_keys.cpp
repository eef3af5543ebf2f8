/*
 * Turns SDL's key and text events into virtual keys and Windows-1252 bytes, using one table for
 * both directions of the code page. A key press is looked up and parked in waiting_, and the next
 * call settles it: Text attaches the typed bytes to it, while another press, a release or Flush
 * lets it go without text. Releases are answered from pressed_, which remembers by scan code what
 * each press gave. Results gather in actions_ until Take, so a caller must Flush before Take if a
 * parked press is to be among them.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <cstdint>
#include <utility>

#include "platform/window/virtual_keys.h"

namespace platform::display::sdl {
namespace {

// Windows-1252 bytes 0x80-0x9F as Unicode; 0 where the code page has no character.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80-0x9F equal their Unicode numbers; the rest are found by position, so 0x20AC
// at index 0 gives 0x80.
char ByteOf(std::uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == code) return static_cast<char>(0x80 + i);
  }
  return '?';
}

struct ScanKey {
  SDL_Scancode scan;
  unsigned char vk;
};

// Keys that the range tests in VirtualKeysOf don't cover. Several scan codes share a virtual key
// (both Shifts, Return and keypad Enter), so the table can't be read backwards to a scan code.
constexpr ScanKey kByScan[] = {
    {SDL_SCANCODE_RETURN, 0x0D},      {SDL_SCANCODE_ESCAPE, 0x1B},     {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},         {SDL_SCANCODE_SPACE, 0x20},      {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},      {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},   {SDL_SCANCODE_NONUSHASH, 0xDC},  {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},  {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},      {SDL_SCANCODE_SLASH, 0xBF},      {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},      {SDL_SCANCODE_HOME, 0x24},       {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},      {SDL_SCANCODE_END, 0x23},        {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},       {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},          {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_MINUS, 0x6D},   {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},    {SDL_SCANCODE_KP_PERIOD, 0x6E},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D}, {SDL_SCANCODE_LCTRL, 0x11},      {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},      {SDL_SCANCODE_RSHIFT, 0x10},     {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},        {SDL_SCANCODE_LGUI, 0x5B},       {SDL_SCANCODE_RGUI, 0x5C},
};

}  // namespace

// The order of the tests matters: the key code decides first, then the scan code. On a French
// layout the US Q key arrives as SDLK_a and gives 'A', although its scan code says Q.
std::vector<unsigned char> VirtualKeysOf(SDL_Keycode key, SDL_Scancode scan) {
  if (key >= SDLK_a && key <= SDLK_z) return {static_cast<unsigned char>('A' + (key - SDLK_a))};
  if (key >= SDLK_0 && key <= SDLK_9) return {static_cast<unsigned char>('0' + (key - SDLK_0))};
  // Must precede the scan lookup, where a right Alt scan code would give VK_MENU alone.
  if (key == SDLK_MODE) return {win::VK_CONTROL, win::VK_MENU};
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return {static_cast<unsigned char>(0x70 + (scan - SDL_SCANCODE_F1))};
  if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F24) return {static_cast<unsigned char>(0x7C + (scan - SDL_SCANCODE_F13))};
  if (scan >= SDL_SCANCODE_KP_1 && scan <= SDL_SCANCODE_KP_9) return {static_cast<unsigned char>(0x61 + (scan - SDL_SCANCODE_KP_1))};
  // SDL numbers keypad 0 after keypad 9, so it falls outside the range above; the top-row 0 below
  // does too.
  if (scan == SDL_SCANCODE_KP_0) return {0x60};
  // Letters and digits of layouts whose keys print something else still sit where US ones do.
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z && key == SDLK_UNKNOWN) return {static_cast<unsigned char>('A' + (scan - SDL_SCANCODE_A))};
  // Unlike the letters, this needs no unknown key code: the French '1' key reports '&' and still
  // has to give '1'.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return {static_cast<unsigned char>('1' + (scan - SDL_SCANCODE_1))};
  if (scan == SDL_SCANCODE_0) return {'0'};
  for (const ScanKey& k : kByScan) {
    if (k.scan == scan) return {k.vk};
  }
  return {};
}

std::string Utf8ToWindows1252(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    std::uint32_t code = 0;
    int more = 0;
    if (*p < 0x80) {
      code = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      code = *p & 0x1F, more = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      code = *p & 0x0F, more = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      code = *p & 0x07, more = 3;
    } else {
      // A stray continuation byte or an invalid lead byte costs one '?' and one step, so the loop
      // always advances.
      out += '?';
      ++p;
      continue;
    }
    ++p;
    bool broken = false;
    for (int i = 0; i < more; ++i) {
      // The terminating zero fails this test too, so a cut-off sequence never reads past the end.
      // The offending byte isn't consumed: E2 41 gives "?A".
      if ((*p & 0xC0) != 0x80) {
        broken = true;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xC0 | 0x29 = 0xE9.
      code = (code << 6) | (*p & 0x3F);
      ++p;
    }
    out += broken ? '?' : ByteOf(code);
  }
  return out;
}

std::string Windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    std::uint32_t code = c;
    // The five bytes without a character become U+FFFD. No code exceeds that, so three UTF-8 bytes
    // suffice: 0x80 becomes 0x20AC, then E2 82 AC.
    if (c >= 0x80 && c < 0xA0) code = kHighControls[c - 0x80] ? kHighControls[c - 0x80] : 0xFFFD;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

void KeyTranslator::KeyDown(SDL_Keycode key, SDL_Scancode scan) {
  // An earlier press still waiting must go out first, or the actions would lose their order.
  Flush();
  std::vector<unsigned char> keys = VirtualKeysOf(key, scan);
  if (keys.empty()) return;
  pressed_[scan] = keys;
  waiting_ = std::move(keys);
}

void KeyTranslator::KeyUp(SDL_Keycode key, SDL_Scancode scan) {
  Flush();
  std::vector<unsigned char> keys;
  // Releasing what the press recorded keeps downs and ups paired even if the layout changed while
  // the key was held.
  auto it = pressed_.find(scan);
  if (it != pressed_.end()) {
    keys = std::move(it->second);
    pressed_.erase(it);
  } else {
    keys = VirtualKeysOf(key, scan);
  }
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) actions_.push_back({KeyAction::kKeyUp, *k, {}});
}

void KeyTranslator::Text(const char* utf8) {
  std::string bytes = Utf8ToWindows1252(utf8);
  if (waiting_.empty()) {
    if (!bytes.empty()) actions_.push_back({KeyAction::kText, 0, std::move(bytes)});
    return;
  }
  for (std::size_t i = 0; i + 1 < waiting_.size(); ++i) actions_.push_back({KeyAction::kKeyDown, waiting_[i], {}});
  // Only the last key-down carries the text, so AltGr's Control goes out with none. Clearing
  // waiting_ makes any further text stand alone.
  actions_.push_back({KeyAction::kKeyDown, waiting_.back(), std::move(bytes)});
  waiting_.clear();
}

void KeyTranslator::Flush() {
  for (unsigned char vk : waiting_) actions_.push_back({KeyAction::kKeyDown, vk, {}});
  waiting_.clear();
}

// Leaves waiting_ and pressed_ untouched, so held keys still release correctly afterwards.
std::vector<KeyAction> KeyTranslator::Take() { return std::exchange(actions_, {}); }

}  // namespace platform::display::sdl
