// CIBaseMessages: a message hook. The message pump offers every message to the hooks in
// registration order before it is dispatched: 0 not handled (the next hook is asked), 2
// swallowed (not dispatched), any other value handled here and dispatched without asking further.
#pragma once

#include <cstdint>

class CInterpretor;
namespace win {
struct MSG;
}

class CIBaseMessages {
 public:
  // Appends the hook to the interpreter's hook array (a hook beyond the array's 8 is refused
  // and never asked).
  explicit CIBaseMessages(CInterpretor* interpreter);
  virtual ~CIBaseMessages() = default;
  virtual std::int32_t FilterMessage(win::MSG* message);
};
