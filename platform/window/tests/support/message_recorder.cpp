/*
 * Records the messages that test windows receive and compares them with expected tables. The
 * window procedure notes each message in the one shared Recorder, offers it to the test's handler
 * and, if that gives no answer, passes it to DefWindowProc. A test then takes the records, may
 * filter them, and has them matched in order against its table. Windows are matched by name, so
 * they must be named before a comparison, and the classes must be registered before windows are
 * made from them. A mutex guards the recorder's state.
 */
#include "platform/window/tests/support/message_recorder.h"

#include <algorithm>

#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_styles.h"

namespace platform::testing {

std::string MessageName(win::UINT message) {
  static const std::map<win::UINT, const char*> kNames = {
      {win::WM_CREATE, "WM_CREATE"},
      {win::WM_DESTROY, "WM_DESTROY"},
      {win::WM_MOVE, "WM_MOVE"},
      {win::WM_SIZE, "WM_SIZE"},
      {win::WM_ACTIVATE, "WM_ACTIVATE"},
      {win::WM_SETFOCUS, "WM_SETFOCUS"},
      {win::WM_KILLFOCUS, "WM_KILLFOCUS"},
      {win::WM_ENABLE, "WM_ENABLE"},
      {win::WM_SETTEXT, "WM_SETTEXT"},
      {win::WM_GETTEXT, "WM_GETTEXT"},
      {win::WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {win::WM_PAINT, "WM_PAINT"},
      {win::WM_CLOSE, "WM_CLOSE"},
      {win::WM_QUIT, "WM_QUIT"},
      {win::WM_ERASEBKGND, "WM_ERASEBKGND"},
      {win::WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {win::WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {win::WM_NCCREATE, "WM_NCCREATE"},
      {win::WM_NCDESTROY, "WM_NCDESTROY"},
      {win::WM_NCACTIVATE, "WM_NCACTIVATE"},
      {win::WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {win::WM_NCPAINT, "WM_NCPAINT"},
      {win::WM_NCHITTEST, "WM_NCHITTEST"},
      {win::WM_SETCURSOR, "WM_SETCURSOR"},
      {win::WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {win::WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
      {win::WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
      {win::WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
      {win::WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
      {win::WM_NCRBUTTONDOWN, "WM_NCRBUTTONDOWN"},
      {win::WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {win::WM_SYSKEYUP, "WM_SYSKEYUP"},
      {win::WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {win::WM_RBUTTONUP, "WM_RBUTTONUP"},
      {win::WM_SIZING, "WM_SIZING"},
      {win::WM_DROPFILES, "WM_DROPFILES"},
      {win::WM_SETICON, "WM_SETICON"},
      {win::WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
      {win::WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
      {win::WM_MOVING, "WM_MOVING"},
      {win::WM_SYSCHAR, "WM_SYSCHAR"},
      {win::WM_NCRBUTTONUP, "WM_NCRBUTTONUP"},
      {win::WM_KEYDOWN, "WM_KEYDOWN"},
      {win::WM_KEYUP, "WM_KEYUP"},
      {win::WM_CHAR, "WM_CHAR"},
      {win::WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {win::WM_COMMAND, "WM_COMMAND"},
      {win::WM_DRAWITEM, "WM_DRAWITEM"},
      {win::WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
      {win::WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
      {win::WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {win::WM_TIMER, "WM_TIMER"},
      {win::WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {win::WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {win::WM_LBUTTONUP, "WM_LBUTTONUP"},
      {win::WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {win::WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
  };
  auto it = kNames.find(message);
  if (it != kNames.end()) return it->second;
  // Counts from WM_USER, so WM_USER itself reads "WM_USER+0" and WM_USER + 5 reads "WM_USER+5".
  // Lower messages missing from the table are shown in hex.
  if (message >= win::WM_USER) return "WM_USER+" + std::to_string(message - win::WM_USER);
  std::ostringstream out;
  out << "0x" << std::hex << message;
  return out.str();
}

Recorder& Recorder::Instance() {
  // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
  static Recorder* recorder = new Recorder;
  return *recorder;
}

void Recorder::Reset() {
  std::lock_guard guard(mutex_);
  records_.clear();
  names_.clear();
  handler_ = nullptr;
}

void Recorder::Name(win::HWND hwnd, std::string name) {
  std::lock_guard guard(mutex_);
  // Naming a handle again replaces its name, which matters when a handle value is used again for a
  // new window.
  names_[hwnd] = std::move(name);
}

std::string Recorder::NameOf(win::HWND hwnd) const {
  std::lock_guard guard(mutex_);
  auto it = names_.find(hwnd);
  if (it != names_.end()) return it->second;
  std::ostringstream out;
  out << hwnd;
  return out.str();
}

// Searches by name through a map keyed by handle. If two windows share a name, the one whose
// handle sorts first is found.
std::optional<win::HWND> Recorder::HandleOf(const std::string& name) const {
  std::lock_guard guard(mutex_);
  for (const auto& [hwnd, n] : names_) {
    if (n == name) return hwnd;
  }
  return std::nullopt;
}

void Recorder::SetHandler(Handler handler) {
  std::lock_guard guard(mutex_);
  handler_ = std::move(handler);
}

std::vector<Recorded> Recorder::Take() {
  std::lock_guard guard(mutex_);
  // Leaves the list empty, so each record is handed out once. Calling this and ignoring the result
  // discards what was recorded so far.
  return std::exchange(records_, {});
}

void Recorder::Record(const Recorded& r) {
  std::lock_guard guard(mutex_);
  records_.push_back(r);
}

std::optional<win::LRESULT> Recorder::Handle(win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                             win::LPARAM lparam) {
  // The handler is copied under the lock and called after it is released. A handler may send
  // messages, which come back through RecordingProc to Record; with the mutex still held that
  // would deadlock. The copy also lets a handler replace itself while it runs.
  Handler handler;
  {
    std::lock_guard guard(mutex_);
    handler = handler_;
  }
  return handler ? handler(hwnd, message, wparam, lparam) : std::nullopt;
}

win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Only the record gets the changed value; the handler and DefWindowProc below receive the
  // original lparam.
  win::LPARAM recorded_lparam = lparam;
  if (message == win::WM_WINDOWPOSCHANGED && lparam) {
    // The flags are read now because the WINDOWPOS need not outlive the message, while the record
    // is looked at later.
    recorded_lparam = reinterpret_cast<const win::WINDOWPOS*>(lparam)->flags;
  }
  if (message == win::WM_NCCREATE || message == win::WM_CREATE) recorded_lparam = 0;
  Recorder& recorder = Recorder::Instance();
  // Recorded before it is handled, so messages sent during the handling follow the one that caused
  // them, as WM_ERASEBKGND follows WM_PAINT.
  recorder.Record({hwnd, message, headless::CurrentDelivery(), wparam, recorded_lparam});
  // Any value counts as an answer, 0 included; only nullopt leads on to DefWindowProc.
  if (auto answer = recorder.Handle(hwnd, message, wparam, lparam)) return *answer;
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

void RegisterRecordingClasses() {
  win::WNDCLASS c{};
  c.style = win::CS_DBLCLKS;
  c.lpfnWndProc = &RecordingProc;
  c.lpszClassName = "Recorder";
  c.hbrBackground = reinterpret_cast<win::HBRUSH>(std::intptr_t{6});
  // A failed assertion returns from this function at once, so the second class would not be
  // registered either.
  ASSERT_NE(win::RegisterClass(&c), 0);
  c.style = 0;
  // Without a background brush DefWindowProc has nothing to erase with, which sets this class
  // apart from "Recorder" in paint tests. The window procedure set above is kept.
  c.hbrBackground = nullptr;
  c.lpszClassName = "PlainRecorder";
  ASSERT_NE(win::RegisterClass(&c), 0);
}

namespace {

std::string Describe(const Recorder& recorder, const Recorded& r) {
  std::ostringstream out;
  out << recorder.NameOf(r.hwnd) << " " << MessageName(r.message) << " "
      << (r.delivery == kSent ? "sent" : "posted") << " w=0x" << std::hex << r.wparam << " l=0x"
      << r.lparam;
  return out.str();
}

// Mirrors the format for records, so the two lists in a failure can be read side by side. Expected
// windows appear by name and kAny as "*", while a record shows its parameters as hex numbers.
std::string Describe(const Expected& e) {
  auto arg = [](const Arg& a) {
    std::ostringstream out;
    if (a.kind == Arg::kAnything) return std::string("*");
    if (a.kind == Arg::kWindow) return a.window;
    out << "0x" << std::hex << a.value;
    return out.str();
  };
  return std::string(e.window) + " " + MessageName(e.message) + " " +
         (e.delivery == kSent ? "sent" : "posted") + " w=" + arg(e.wparam) + " l=" + arg(e.lparam);
}

bool Matches(const Recorder& recorder, const Arg& a, std::intptr_t actual) {
  switch (a.kind) {
    case Arg::kAnything: return true;
    case Arg::kValue: return a.value == actual;
    case Arg::kWindow: {
      auto h = recorder.HandleOf(a.window);
      // A name that no window has matches nothing, not even a parameter of 0.
      return h && reinterpret_cast<std::intptr_t>(*h) == actual;
    }
  }
  return false;
}

}  // namespace

void ExpectSequence(const std::vector<Recorded>& actual, const std::vector<Expected>& expected) {
  const Recorder& recorder = Recorder::Instance();
  bool same = actual.size() == expected.size();
  // Lists of different length skip the loop altogether, and the first mismatch ends it.
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    const Recorded& a = actual[i];
    const Expected& e = expected[i];
    auto who = recorder.HandleOf(e.window);
    // The unsigned wparam is converted to the signed type of the expected value, so an expected -1
    // matches a wparam with all bits set.
    same = who && *who == a.hwnd && e.message == a.message && e.delivery == a.delivery &&
           Matches(recorder, e.wparam, static_cast<std::intptr_t>(a.wparam)) &&
           Matches(recorder, e.lparam, a.lparam);
  }
  if (same) return;
  std::ostringstream out;
  out << "expected:\n";
  for (const Expected& e : expected) out << "  " << Describe(e) << "\n";
  out << "actual:\n";
  for (const Recorded& a : actual) out << "  " << Describe(recorder, a) << "\n";
  // Does not end the test, so the checks after it still run.
  ADD_FAILURE() << out.str();
}

std::vector<Recorded> Only(const std::vector<Recorded>& records, std::vector<win::UINT> messages) {
  std::vector<Recorded> out;
  std::copy_if(records.begin(), records.end(), std::back_inserter(out), [&](const Recorded& r) {
    return std::find(messages.begin(), messages.end(), r.message) != messages.end();
  });
  return out;
}

int RunMessageLoop() {
  win::MSG msg;
  for (;;) {
    // GetMessage has three outcomes: 0 for WM_QUIT, -1 for an error, and otherwise a message.
    // Testing it only for nonzero would take an error for a message and dispatch a stale msg.
    win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got < 0) return -1;
    // Posts the character messages for key presses, so it has to see each message before the
    // window does.
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
}

}  // namespace platform::testing
