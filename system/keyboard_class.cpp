/*
 * Tells scripts which keys are held and turns key messages into script events. IsKeyDown polls the
 * keyboard on request, while FilterMessage takes one message, finds the object behind its window
 * and queues that object's handler. Objects and handlers are reached through callbacks that all
 * instances share, set by SetKeyTargetAccess. One table of key codes supplies the script constants
 * and also decides whether an event reports a key by code or by character.
 */
#include "system/keyboard_class.h"

#include <iterator>
#include <new>
#include <utility>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "platform/system/keyboard_layout.h"
#include "platform/system/os_version.h"
#include "platform/window/key_state.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"

namespace {

constexpr std::int32_t kIsKeyDown = 1;
constexpr std::int32_t kFirstStaticId = 2;
constexpr std::int32_t kFirstKeyId = 3;
constexpr std::int32_t kHighestKey = 254;

// Virtual-key codes by member id from 3 on (id 56, the application key, has no member).
constexpr std::int32_t kKeyCodes[] = {
    0x11, 0xA0, 0xA1, 0x12, 0x01, 0x02, 0x04, 0x08, 0x09, 0x0C, 0x0D, 0x1B, 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x26,
    0x28, 0x2D, 0x2E, 0x2F, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x60, 0x61,
    0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x5B, 0x5C, 0x5D, 0x90, 0x91, 0x10,
};
// A code's position in the table is its member id less 3, so the 57 codes end at id 59; inserting
// one in the middle would shift the ids after it.
constexpr std::int32_t kLastKeyId = kFirstKeyId + static_cast<std::int32_t>(std::size(kKeyCodes)) - 1;

// Each id gets its own function, since the function receives only the interpreter and could not
// tell which constant was asked for.
template <std::int32_t Id>
void KeyConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(kKeyCodes[Id - kFirstKeyId]);
}

template <std::int32_t... I>
struct KeyStatics {
  static constexpr StaticMemberFunction kEntries[] = {&KeyConstant<kFirstKeyId + I>...};
};

// Used only inside decltype, to turn the sequence 0 to 56 into a type; it never runs.
template <std::int32_t... I>
constexpr auto MakeKeyStatics(std::integer_sequence<std::int32_t, I...>) {
  return KeyStatics<I...>{};
}

using Statics = decltype(MakeKeyStatics(std::make_integer_sequence<std::int32_t, std::size(kKeyCodes)>{}));

CIBaseClassImpl* MakeKeyboard(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIKeyboard(interpreter, descriptor);
}

// The physical state at this moment. The mask drops the low bit, which can report an earlier
// press.
bool KeyHeld(std::int32_t key) { return (win::GetAsyncKeyState(key) & 0x8000) != 0; }

// The state as of the messages already taken from the queue, so modifiers match the key message
// being handled.
bool KeyDownNow(std::int32_t key) { return win::GetKeyState(key) < 0; }

// Bit 29 of a key message's lParam: Alt was held.
constexpr win::LPARAM kContextCode = win::LPARAM{1} << 29;

// The message answers of a hook.
constexpr std::int32_t kPass = 0;
constexpr std::int32_t kSwallow = 2;

// Modifier bits of OnKeyDown and OnKeyUp.
constexpr std::int32_t kShiftFlag = 1, kControlFlag = 2, kAltFlag = 4;

KeyTargetAccess& Access() {
  static KeyTargetAccess access;
  return access;
}

}  // namespace

void SetKeyTargetAccess(const KeyTargetAccess& access) { Access() = access; }

bool IsNamedKey(std::int32_t virtual_key) {
  for (const std::int32_t code : kKeyCodes) {
    if (code == virtual_key) return true;
  }
  return false;
}

std::int32_t KeyConstantCode(std::int32_t member_id) {
  if (member_id < kFirstKeyId || member_id > kLastKeyId) return -1;
  return kKeyCodes[member_id - kFirstKeyId];
}

CIKeyboard::CIKeyboard(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      CIBaseMessages(&interpreter),
      m_run(interpreter),
      m_windows9x((win::GetVersion() & 0x80000000u) != 0 ? 1 : 0) {}

// Without an argument any held key counts, mouse buttons included, as they have virtual-key codes
// too. The state read covers the whole desktop, so an inactive application answers 0 whatever is
// typed elsewhere.
std::int32_t CIKeyboard::IsKeyDown() {
  if (m_run.GetArgumentCount() == 0 || m_run.IsArgumentMissing(0)) {
    if (!m_run.IsApplicationActive()) return 0;
    for (std::int32_t key = 0; key <= kHighestKey; ++key) {
      if (KeyHeld(key)) return 1;
    }
    return 0;
  }
  const CValue* argument = m_run.GetArgument(0);
  std::int32_t key;
  if (argument->GetKind() == ValueKind::String) {
    const char* text = argument->GetString();
    if (text == nullptr) m_run.RaiseError(ScriptError::OBJECT_ARGUMENT_MISSING);
    const auto first = static_cast<signed char>(text[0]);
    // Capital letters equal their virtual-key codes. For others the low byte of VkKeyScan is the
    // key; a character that the layout lacks gives -1, which the mask makes 255, and the range
    // test below answers 0.
    key = first >= 'A' && first <= 'Z' ? first : (win::VkKeyScan(text[0]) & 0xFF);
  } else {
    key = argument->GetInt();
  }
  if (!m_run.IsApplicationActive()) return 0;
  // The key table ends at 254: any other code is no key.
  if (key < 0 || key > kHighestKey) return 0;
  return KeyHeld(key) ? 1 : 0;
}

std::int32_t CIKeyboard::FilterMessage(win::MSG* message) {
  const win::UINT kind = message->message;
  const bool sysKey = kind == win::WM_SYSKEYDOWN || kind == win::WM_SYSKEYUP;
  const bool down = kind == win::WM_KEYDOWN || kind == win::WM_SYSKEYDOWN;
  if (!down && !sysKey && kind != win::WM_KEYUP) return kPass;
  const KeyTargetAccess& access = Access();
  if (access.objectOf == nullptr) return kPass;
  CIBaseClassImpl* object = access.objectOf(message->hwnd);
  if (object == nullptr) return kPass;
  const auto virtualKey = static_cast<std::int32_t>(message->wParam & 0xFF);
  // Tab presses are offered to the tab callback first, and a nonzero answer means no event is
  // queued. Tab releases go straight to the handler lookup.
  if (down && virtualKey == win::VK_TAB && access.tab != nullptr &&
      access.tab(object, KeyDownNow(win::VK_SHIFT)) != 0)
    return kSwallow;
  const BlockRecord* handler = access.handlerOf != nullptr ? access.handlerOf(object, down) : nullptr;
  if (handler == nullptr) return kPass;

  std::int32_t key = virtualKey;
  char text[2] = {};
  // A key from the table keeps its code and an empty text. Others become their unshifted
  // character: on a US layout code 0xBA gives key 59 and a semicolon, even with Shift held. A key
  // without a character keeps its code.
  if (!IsNamedKey(virtualKey)) {
    const unsigned character = win::MapVirtualKeyA(static_cast<unsigned>(virtualKey), win::MAPVK_VK_TO_CHAR);
    if (character != 0) {
      key = static_cast<std::int32_t>(character);
      text[0] = static_cast<char>(character & 0xFF);
    }
  }
  // A system key message alone does not prove Alt: F10 by itself sends one with bit 29 clear.
  // Alt+Shift+F4 gives 4 here and 5 after the Shift test.
  std::int32_t flags = sysKey && (message->lParam & kContextCode) != 0 ? kAltFlag : 0;
  if (KeyDownNow(win::VK_SHIFT)) flags |= kShiftFlag;
  if (KeyDownNow(win::VK_CONTROL)) flags |= kControlFlag;
  if (KeyDownNow(win::VK_MENU)) flags |= kAltFlag;

  CValue sender(object);
  CValue keyValue(m_run.Services(), key), flagValue(m_run.Services(), flags);
  CValue character(m_run.Services(), text, false);
  m_run.QueueEvent(handler, &sender, &keyValue, &flagValue, &character);
  return kPass;
}

void CIKeyboard::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  if (member_id == kIsKeyDown) {
    result->SetInt(IsKeyDown());
    return;
  }
  // Ids outside the key range answer -1 and leave the result cell untouched.
  if (const std::int32_t code = KeyConstantCode(member_id); code >= 0) result->SetInt(code);
}

void RegisterKeyboardClass() {
  ScriptClassEntry entry;
  entry.create = &MakeKeyboard;
  entry.firstStaticId = kFirstStaticId;
  entry.statics = Statics::kEntries;
  entry.staticCount = static_cast<std::int32_t>(std::size(Statics::kEntries));
  RegisterScriptClass(kClassKeyboard, entry);
}
