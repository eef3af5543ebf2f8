/*
 * Serves texts from a fixed table searched by id, either as a pointer to the static text or copied
 * into the caller's buffer.
 */
#include "platform/base/string_resources.h"

#include <cstring>

namespace win {
namespace {

struct StringResource {
  UINT id;
  const CHAR* text;
};

constexpr StringResource kStringTable[] = {
    {43450, "%s at line %i."},
    {43470, "Choose directory"},
    {43471, "All Files"},
    {43472, "Document"},
    {43473, "Error #%d"},
};

}  // namespace

const CHAR* FindStringResource(UINT id) {
  for (const StringResource& entry : kStringTable) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

int LoadString(HANDLE /*module*/, UINT id, CHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const CHAR* text = FindStringResource(id);
  if (text == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t length = std::strlen(text);
  // One byte is reserved for the NUL: with size 5, "Document" becomes "Docu" and the answer is 4.
  // A size of 1 yields an empty string and 0.
  std::size_t room = static_cast<std::size_t>(size) - 1;
  if (length > room) length = room;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace win
