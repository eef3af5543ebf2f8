// The text and the title of the error box for the last error of a program.
#include "engine/foundation/script_errors.h"

#include <cstring>

#include "engine/foundation/error_message.h"
#include "engine/compiler/token_infos.h"

int CTokenInfos::GetErrorText(char* buffer, int size) const {
  if (m_lastError) return m_lastError->FormatText(buffer, size, true);
  return FormatErrorMessage(buffer, size, 0, -1);
}

// The title is the module part of the source name (before the first ':'), " - ", and the element
// part (after the last '/', up to the first '.' behind it): "Main://Scripts/Game.src" gives
// "Main - Game". A part that is missing is left out with its separator, and the whole is cut to
// size - 1 characters.
void CTokenInfos::GetErrorTitle(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = 0;
  if (!m_lastError) return;
  const char* name = m_lastError->GetSourceName();
  const char* colon = std::strchr(name, ':');
  const char* slash = std::strrchr(name, '/');

  int room = size - 1;
  int used = 0;
  auto append = [&](const char* text, int length) {
    if (length > room - used) length = room - used;
    if (length <= 0) return;
    std::memcpy(buffer + used, text, static_cast<std::size_t>(length));
    used += length;
    buffer[used] = 0;
  };

  if (colon != nullptr) append(name, static_cast<int>(colon - name));
  if (slash != nullptr) {
    const char* element = slash + 1;
    const char* dot = std::strchr(element, '.');
    int length = dot != nullptr ? static_cast<int>(dot - element) : static_cast<int>(std::strlen(element));
    if (colon != nullptr) {
      if (room - used < 3) return;
      append(" - ", 3);
    }
    append(element, length);
  }
}
