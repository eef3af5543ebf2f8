// Test helpers: a window procedure that records every message it gets (with how it came: sent or
// posted) and tables of expected messages to compare the records with.
//
// Windows are named by the test (Recorder::Name). Expected parameters are numbers, kAny, or W("name")
// for a window handle. WM_WINDOWPOSCHANGED is recorded with the WINDOWPOS flags in place of its
// pointer, and WM_NCCREATE and WM_CREATE with lParam 0.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_types.h"

namespace platform::testing {

inline constexpr MessageDelivery kSent = MessageDelivery::kSent;
inline constexpr MessageDelivery kPosted = MessageDelivery::kPosted;

struct Recorded {
  win::HWND hwnd;
  win::UINT message;
  MessageDelivery delivery;
  win::WPARAM wparam;
  win::LPARAM lparam;
};

// An expected parameter.
struct Arg {
  enum Kind { kValue, kAnything, kWindow } kind = kValue;
  std::intptr_t value = 0;
  std::string window;
  Arg(long long v) : value(static_cast<std::intptr_t>(v)) {}  // NOLINT: tables read better
  Arg(Kind k, std::string name = {}) : kind(k), window(std::move(name)) {}
};
inline const Arg kAny{Arg::kAnything};
inline Arg W(std::string name) { return Arg(Arg::kWindow, std::move(name)); }

struct Expected {
  const char* window;
  win::UINT message;
  MessageDelivery delivery;
  Arg wparam;
  Arg lparam;
};

std::string MessageName(win::UINT message);

class Recorder {
 public:
  static Recorder& Instance();

  // Forgets records, names and handlers.
  void Reset();
  void Name(win::HWND hwnd, std::string name);
  std::string NameOf(win::HWND hwnd) const;
  std::optional<win::HWND> HandleOf(const std::string& name) const;

  // Answers a message instead of DefWindowProc when it returns a value.
  using Handler =
      std::function<std::optional<win::LRESULT>(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;
  void SetHandler(Handler handler);

  std::vector<Recorded> Take();
  void Record(const Recorded& r);
  std::optional<win::LRESULT> Handle(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

 private:
  mutable std::mutex mutex_;
  std::vector<Recorded> records_;
  std::map<win::HWND, std::string> names_;
  Handler handler_;
};

win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

// Registers the class "Recorder" (with CS_DBLCLKS) and "PlainRecorder" (without) around
// RecordingProc.
void RegisterRecordingClasses();

// Compares records with a table; failures list both sequences.
void ExpectSequence(const std::vector<Recorded>& actual, const std::vector<Expected>& expected);

// Only the records of the given messages, in order.
std::vector<Recorded> Only(const std::vector<Recorded>& records, std::vector<win::UINT> messages);

// Runs the calling thread's message loop until WM_QUIT; answers the quit code.
int RunMessageLoop();

}  // namespace platform::testing
