/*
 * Turns the two public class structures into one internal record and adds it to the process-wide
 * class list. Each entry point checks its own structure, copies the shared fields and leaves name
 * checks and insertion to one helper.
 */
#include "platform/window/window_class.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

ATOM Register(platform::wm::ClassRecord record, const CHAR* name) {
  // The order matters: an integer atom is not a readable string, so it must be ruled out before
  // the first character is looked at.
  if (!name || IS_INTATOM(name) || !*name || !record.proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::KernelLock lock(platform::KernelMutex());
  platform::wm::State& s = platform::wm::TheState();
  // The lookup and the insertion share one lock, so two threads cannot both register the same
  // name.
  if (platform::wm::FindClassLocked(name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  record.name = name;
  record.atom = s.next_class_atom++;
  // The record is immutable once shared, and windows created from it hold a reference.
  s.classes.push_back(std::make_shared<const platform::wm::ClassRecord>(std::move(record)));
  return s.classes.back()->atom;
}

// The fields that WNDCLASS and WNDCLASSEX share.
template <typename Class>
platform::wm::ClassRecord RecordOf(const Class& c) {
  platform::wm::ClassRecord record;
  record.style = c.style;
  record.proc = c.lpfnWndProc;
  record.instance = c.hInstance;
  record.icon = c.hIcon;
  record.cursor = c.hCursor;
  record.background = c.hbrBackground;
  if (c.lpszMenuName && !IS_INTATOM(c.lpszMenuName)) record.menu_name = c.lpszMenuName;
  return record;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* c) {
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(RecordOf(*c), c->lpszClassName);
}

ATOM RegisterClassEx(const WNDCLASSEX* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::wm::ClassRecord record = RecordOf(*c);
  record.small_icon = c->hIconSm;
  return Register(std::move(record), c->lpszClassName);
}

}  // namespace win
