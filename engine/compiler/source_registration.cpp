// Registering source texts with a program.
#include <cstring>
#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/foundation/file_handles.h"
#include "engine/foundation/memory.h"
#include "engine/compiler/limits.h"
#include "engine/compiler/token_infos.h"

// Owned text is copied into a terminated block, so the caller's buffer may go away afterwards.
// Without the flag the pointer itself is stored, length is ignored and the text must outlive its
// entry.
std::int32_t CTokenInfos::AddSourceText(const char* text, std::int32_t length, std::int32_t flags, const char* name,
                                        std::int32_t extra) {
  if (text == nullptr) text = "";
  if ((flags & kSourceOwnsText) == 0) return AddSource(text, flags, name, extra);

  if (length < 0) length = 0;
  char* copy = nullptr;
  if (!AllocMemory(static_cast<std::size_t>(length) + 1, &copy)) {
    SetLastError(CIError(ScriptError::NO_MEMORY, 0, nullptr, -1, -1));
    return -1;
  }
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = 0;
  std::int32_t index = AddSource(copy, flags, name, extra);
  // A failed AddSource takes no ownership, so the copy is released here.
  if (index < 0) FreeMemory(&copy);
  return index;
}

std::int32_t CTokenInfos::AddSource(const char* text, std::int32_t flags, const char* name, std::int32_t extra) {
  if (text == nullptr) {
    text = "";  // an empty source, not a free index
    // The literal was not allocated, so the list must not free it.
    flags &= ~kSourceOwnsText;
  }
  std::int32_t index = -1;
  // The list is created by the first add; if that fails, index stays -1 and the same error is set.
  if (!m_sources) m_sources.reset(new (std::nothrow) CSourceList());
  if (m_sources) index = m_sources->Add(text, flags, name, extra);
  if (index < 0) SetLastError(CIError(ScriptError::NO_MEMORY, 0, nullptr, -1, -1));
  return index;
}

int CTokenInfos::AddSourceFile(const char* path) {
  m_phase = kPhaseReadingFile;
  FileHandle file = OpenFileHandle(path, FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) {
    SetLastError(CIError(ScriptError::SOURCE_NOT_OPENED, 0, nullptr, -1, -1));
    return 0;
  }
  std::int32_t code = 0;
  char* text = nullptr;
  // Seeking to the end yields the file size. A file of 10 bytes gets a block of 11, with the
  // terminator at text[10]; an empty file still gets one byte.
  std::uint32_t length = SeekFileFromEnd(file, 0);
  if (length == FILE_POSITION_ERROR) {
    code = ScriptError::SOURCE_NOT_OPENED;
  } else if (static_cast<std::int64_t>(length) > kMaxSourceTextLength ||
             !AllocMemory(static_cast<std::size_t>(length) + 1, &text)) {
    code = ScriptError::NO_MEMORY;  // a text this long could not be compiled anyway
  } else if (SeekFileFromStart(file, 0) != 0 || ReadFileBlock(file, text, length) != 0) {
    code = ScriptError::SOURCE_NOT_OPENED;
  }
  CloseFileHandle(file);
  if (code != 0) {
    FreeMemory(&text);
    SetLastError(CIError(code, 0, nullptr, -1, -1));
    return 0;
  }
  text[length] = 0;
  // On success the list owns the buffer. On failure AddSource has already set the error, so only
  // the buffer is left to release.
  if (AddSource(text, kSourceOwnsText, nullptr, 0) < 0) {
    FreeMemory(&text);
    return 0;
  }
  return 1;
}
