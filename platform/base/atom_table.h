// The process's global atom table: names matched ignoring letter case, each with a reference
// count; string atoms are numbered from 0xC000. Window properties name their entries by atom.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/win_types.h"

namespace win {

using ATOM = WORD;

inline constexpr ATOM MAXINTATOM = 0xC000;

// An integer atom passed where a name is expected (window properties by atom).
inline const CHAR* MAKEINTATOM(ATOM atom) {
  return reinterpret_cast<const CHAR*>(static_cast<std::uintptr_t>(atom));
}
// Whether a name argument is really an integer atom.
inline bool IS_INTATOM(const CHAR* name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// Adds a reference to the atom of name (made when new) and answers it; 0 for an empty name or one
// longer than 255 characters (ERROR_INVALID_PARAMETER).
ATOM GlobalAddAtom(const CHAR* name);
// Drops one reference; the atom goes with its last one. Answers 0 on success, else atom.
ATOM GlobalDeleteAtom(ATOM atom);
// The atom of name, or 0 (ERROR_FILE_NOT_FOUND).
ATOM GlobalFindAtom(const CHAR* name);
// Copies the atom's name (at most size - 1 characters and a NUL); answers its length, 0 when the
// atom does not exist.
UINT GlobalGetAtomName(ATOM atom, CHAR* buffer, int size);

}  // namespace win

namespace platform {

// The same operations for callers that hold the kernel lock (window properties).
win::ATOM AddAtomLocked(std::string_view name);
bool DeleteAtomLocked(win::ATOM atom);
win::ATOM FindAtomLocked(std::string_view name);

}  // namespace platform
