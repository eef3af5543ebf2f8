// Compiling a whole program: every registered source onto one flat stream, then the parse.
#include <cstring>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/script_errors.h"

int CClassRegistry::CompileSources(CTokenInfos& target) {
  if (!target.EnsurePool()) {
    target.SetLastError(CIError(ScriptError::NO_MEMORY, 0, nullptr, -1, -1));
    return 0;
  }
  MoveFrom(target);
  m_parseBlocks.FreeItems();
  m_nesting = 0;

  int ok = 1;
  std::int32_t count = GetSourceCount();
  for (std::int32_t index = 0; index < count && ok; ++index) {
    const char* text = GetSourceText(index);
    if (text == nullptr) continue;  // a free index
    m_currentSource = index;
    // A position holds the source index in 8 bits and the offset in 24: a source beyond either
    // limit is refused instead of being reported at the wrong place.
    if (index >= kMaxSources || static_cast<std::int64_t>(std::strlen(text)) > kMaxSourceTextLength) {
      SetLastError(CIError(ScriptError::NO_MEMORY, 0, GetSourceName(index), -1, -1));
      ok = 0;
      break;
    }
    ok = Tokenize(text, GetSourceFlags(index), GetSourceExtra(index));
  }
  if (ok) {
    m_currentSource = 0;
    try {
      EmitPlain(kTokEnd);
    } catch (const CIError& error) {
      SetLastError(error);
      ok = 0;
    }
  }
  if (ok) ok = Parse();

  m_phase = kPhaseIdle;
  m_parseBlocks.FreeItems();
  target.MoveFrom(*this);
  return ok;
}
