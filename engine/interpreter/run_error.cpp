// Raising run-time errors, turning errors of built-in member calls into Program.OnError
// events, and the temporary buffers of member calls.
#include <new>

#include "engine/foundation/memory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/program_hooks.h"
#include "engine/foundation/script_errors.h"
#include "platform/base/last_error.h"

void CInterpretor::RaiseError(std::int32_t code, std::int32_t argument) {
  if (m_running != 0 && code != 0) {
    // The screen shows what was drawn before the error; a refresh that fails itself does not
    // hide the error being raised, and no refresh starts inside another one.
    if (!m_refreshInProgress) {
      try {
        RefreshAll();
      } catch (const CIError&) {
      } catch (const std::bad_alloc&) {
      }
    }
    // Only the buffers of the innermost member call: an outer call that waits may still use its own.
    FreeTempBuffersFrom(m_guardDepth);
  }
  ThrowError(code, argument);
}

void CInterpretor::RaiseNotANumber(ValueKind kind) {
  switch (kind) {
    case ValueKind::String:
      RaiseError(ScriptError::STRING_NOT_NUMBER);
    case ValueKind::Object:
    case ValueKind::Function:
      RaiseError(ScriptError::NOT_NUMBER_OR_TEXT);
    case ValueKind::Array:
      RaiseError(ScriptError::ARRAY_OPERAND);
    default:
      RaiseError(ScriptError::NOT_ASSIGNED);
  }
}

void CInterpretor::RaiseSystemError(std::int32_t argument) {
  RaiseError(static_cast<std::int32_t>(win::GetLastError() | 0x80000000u), argument);
}

void CInterpretor::ConvertErrorToEvent(const CIError& error) {
  FreeTempBuffersFrom(m_guardDepth);
  if (error.Code() == ScriptError::END_OF_RUN || error.Code() == ScriptError::RESTART) throw;
  CIBaseClassImpl* program = m_singletons[static_cast<int>(Singleton::Program)];
  auto* hooks = program != nullptr ? dynamic_cast<ProgramErrorHooks*>(program) : nullptr;
  if (hooks == nullptr) throw;
  hooks->SetLastError(error);
  const BlockRecord* handler = hooks->GetOnErrorHandler();
  if (handler == nullptr) throw;
  char text[256];
  error.FormatText(text, sizeof text, false);
  CValue code(Services(), error.Code());
  CValue message(Services(), text, false);
  CValue source(Services(), error.GetSourceName(), false);
  CValue column(Services(), error.Column());
  CValue line(Services(), error.Line());
  QueueEvent(handler, &code, &message, &source, &column, &line);
  m_convertedAtDepth = m_guardDepth;
}

std::int32_t CInterpretor::AllocTempBuffer(std::int32_t size, void** out) {
  void* block = nullptr;
  if (size < 0 || !AllocMemory(static_cast<std::size_t>(size), &block)) RaiseError(ScriptError::NO_MEMORY);
  for (std::int32_t i = 0; i < TEMP_BUFFER_COUNT; ++i) {
    if (m_tempBuffers[i] != nullptr) continue;
    m_tempBuffers[i] = block;
    m_tempBufferScopes[i] = m_guardDepth;
    *out = block;
    return i + 1;
  }
  FreeMemory(&block);
  RaiseError(ScriptError::OPERATION_FAILED);
}

void CInterpretor::FreeTempBuffer(std::int32_t slot) {
  if (slot < 1 || slot > TEMP_BUFFER_COUNT) return;
  FreeMemory(&m_tempBuffers[slot - 1]);
}

void CInterpretor::FreeTempBuffersFrom(std::int32_t scope) {
  for (std::int32_t i = 0; i < TEMP_BUFFER_COUNT; ++i)
    if (m_tempBuffers[i] != nullptr && m_tempBufferScopes[i] >= scope) FreeMemory(&m_tempBuffers[i]);
}
