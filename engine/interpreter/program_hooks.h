// What the error conversion needs of the Program singleton: its last-error record and the
// OnError handler that the script set. The Program class implements this beside its object base.
#pragma once

#include "engine/foundation/script_error.h"

struct BlockRecord;

class ProgramErrorHooks {
 public:
  virtual void SetLastError(const CIError& error) = 0;
  // The handler set with Program.OnError, null when none.
  virtual const BlockRecord* GetOnErrorHandler() const = 0;

 protected:
  ~ProgramErrorHooks() = default;
};
