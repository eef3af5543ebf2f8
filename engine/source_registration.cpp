// Registering source texts with a program.
#include <cstring>
#include <new>

#include "engine/compile_error.h"
#include "engine/foundation/memory.h"
#include "engine/token_infos.h"

// Puts source texts into the program's source list, created on first use, and returns the new
// index, or -1 with kErrNoMemory as the last error. Under kSourceOwnsText, AddSourceText first
// makes a terminated copy and passes that to AddSource; otherwise the caller's pointer goes on as
// it is.
std::int32_t CTokenInfos::AddSourceText(const char* text, std::int32_t length, std::int32_t flags, const char* name,
                                        std::int32_t extra) {
  if (text == nullptr) text = "";
  if ((flags & kSourceOwnsText) == 0) return AddSource(text, flags, name, extra);

  if (length < 0) length = 0;
  char* copy = nullptr;
  if (!AllocMemory(static_cast<std::size_t>(length) + 1, &copy)) {
    SetLastError(CIError(kErrNoMemory, 0, nullptr, -1, -1));
    return -1;
  }
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = 0;
  std::int32_t index = AddSource(copy, flags, name, extra);
  // Without an index no source owns the copy, so it is released here.
  if (index < 0) FreeMemory(&copy);
  return index;
}

std::int32_t CTokenInfos::AddSource(const char* text, std::int32_t flags, const char* name, std::int32_t extra) {
  if (text == nullptr) {
    text = "";  // an empty source, not a free index
    // A literal never came from AllocMemory, so it must not be marked as owned.
    flags &= ~kSourceOwnsText;
  }
  std::int32_t index = -1;
  if (!m_sources) m_sources.reset(new (std::nothrow) CSourceList());
  if (m_sources) index = m_sources->Add(text, flags, name, extra);
  if (index < 0) SetLastError(CIError(kErrNoMemory, 0, nullptr, -1, -1));
  return index;
}
