/*
 * Settles each message box on one button of its set and records it with that answer. MessageBox
 * copies the installed hooks out of one mutex-guarded state, lets the sink suggest a button, falls
 * back to a default, lets the shower overrule that, and appends the record last. No lock is held
 * while a hook runs, so a hook may itself call the functions here.
 */
#include "platform/window/message_box.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/window_messages.h"

namespace platform {
namespace {

// A leaf lock of its own; the sink is called without it.
struct Boxes {
  std::mutex mutex;
  MessageBoxSink sink;
  MessageBoxShower shower = nullptr;
  bool waitForUser = false;
  std::vector<MessageBoxRecord> shown;
};

// Allocated once and never freed, so the state outlasts static destructors that might still show a
// box.
Boxes& TheBoxes() {
  static Boxes* boxes = new Boxes;
  return *boxes;
}

// The buttons of a box in order, or an empty list for an unknown set.
std::vector<int> ButtonsOf(win::UINT type) {
  switch (type & win::MB_TYPEMASK) {
    case win::MB_OK: return {win::IDOK};
    case win::MB_OKCANCEL: return {win::IDOK, win::IDCANCEL};
    case win::MB_ABORTRETRYIGNORE: return {win::IDABORT, win::IDRETRY, win::IDIGNORE};
    case win::MB_YESNOCANCEL: return {win::IDYES, win::IDNO, win::IDCANCEL};
    case win::MB_YESNO: return {win::IDYES, win::IDNO};
    case win::MB_RETRYCANCEL: return {win::IDRETRY, win::IDCANCEL};
    default: return {};
  }
}

}  // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard guard(TheBoxes().mutex);
  return std::exchange(TheBoxes().sink, std::move(sink));
}

void SetMessageBoxShower(MessageBoxShower shower) {
  std::lock_guard guard(TheBoxes().mutex);
  TheBoxes().shower = shower;
}

void SetMessageBoxesWaitForUser(bool wait) {
  std::lock_guard guard(TheBoxes().mutex);
  TheBoxes().waitForUser = wait;
}

int PrintMessageBox(const MessageBoxRecord& box) {
  std::printf("MessageBox: %s: %s\n", box.caption.c_str(), box.text.c_str());
  std::fflush(stdout);
  return 0;
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
  std::lock_guard guard(TheBoxes().mutex);
  return TheBoxes().shown;
}

void ClearMessageBoxes() {
  std::lock_guard guard(TheBoxes().mutex);
  TheBoxes().shown.clear();
}

}  // namespace platform

namespace win {

int MessageBox(HWND owner, const CHAR* text, const CHAR* caption, UINT type) {
  // An unknown set ends here, before a hook runs or a record is made, so buttons.front() below has
  // an element.
  const std::vector<int> buttons = platform::ButtonsOf(type);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::MessageBoxRecord box{owner, text ? text : "", caption ? caption : "Error", type, 0};
  platform::MessageBoxSink sink;
  platform::MessageBoxShower shower;
  bool waitForUser;
  {
    std::lock_guard guard(platform::TheBoxes().mutex);
    sink = platform::TheBoxes().sink;
    shower = platform::TheBoxes().shower;
    waitForUser = platform::TheBoxes().waitForUser;
  }
  int chosen = sink ? sink(box) : 0;
  // 0 is in no button set, so a missing sink, an answer of 0 and a button the box lacks all land
  // here.
  if (std::find(buttons.begin(), buttons.end(), chosen) == buttons.end()) {
    // The default bits count in steps of 0x100: MB_DEFBUTTON2 gives 1, so MB_YESNO answers IDNO.
    // With MB_OK that index is past the end and the first button is taken.
    std::size_t default_index = (type & MB_DEFMASK) >> 8;
    chosen = waitForUser && shower != nullptr ? 0
             : default_index < buttons.size() ? buttons[default_index]
                                              : buttons.front();
  }
  if (shower != nullptr) {
    const int pressed = shower(box, buttons, chosen);
    // A value outside the set is dropped and the earlier choice kept; if that was 0, the first
    // button is taken below.
    if (std::find(buttons.begin(), buttons.end(), pressed) != buttons.end()) chosen = pressed;
  }
  if (chosen == 0) chosen = buttons.front();
  box.answer = chosen;
  std::lock_guard guard(platform::TheBoxes().mutex);
  platform::TheBoxes().shown.push_back(std::move(box));
  return chosen;
}

}  // namespace win
