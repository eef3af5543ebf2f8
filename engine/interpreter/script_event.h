// CScriptEvent: one queued script event, owned by the interpreter's event queue: the handler
// function, the values to pass (copies owned by the event) and the sender that PostEvent merges by.
#pragma once

#include <cstdint>

#include "engine/values/value.h"

struct BlockRecord;

inline constexpr std::int32_t MAX_EVENT_ARGUMENTS = 8;

struct CScriptEvent {
  explicit CScriptEvent(CInterpretorServices* interpreter)
      : arguments{CValue(interpreter), CValue(interpreter), CValue(interpreter), CValue(interpreter),
                  CValue(interpreter), CValue(interpreter), CValue(interpreter), CValue(interpreter)} {}

  // Copies the given values from the first position on (a null pointer ends the list).
  void SetArguments(const CValue* const* values, std::int32_t count);

  const BlockRecord* handler = nullptr;
  std::int32_t argumentCount = 0;
  const void* sender = nullptr;  // null for events queued without coalescing
  std::int32_t queueId = 0;
  bool running = false;  // its handler runs now
  CValue arguments[MAX_EVENT_ARGUMENTS];
};
