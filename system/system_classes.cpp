/*
 * Registers the system script classes in one call and installs two services for other parts of the
 * player: the deletion of temporary files and the texts of system error codes. Both services are
 * plain function pointers without state, so they stay valid for the whole process.
 */
#include "system/system_classes.h"

#include <cstring>

#include "engine/foundation/error_message.h"
#include "engine/services/neighbour_services.h"
#include "platform/base/error_text.h"
#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "system/binary_class.h"
#include "system/clipboard_class.h"
#include "system/disk_class.h"
#include "system/file_class.h"
#include "system/ini_class.h"
#include "system/keyboard_class.h"
#include "system/placeholder_classes.h"
#include "system/process_class.h"
#include "system/registry_class.h"
#include "system/shared_library_class.h"
#include "system/system_class.h"
#include "system/timer_class.h"

namespace {

// A registered temporary file: made writable, then deleted; failures are ignored.
void DeleteRunTemporaryFile(const char* path) {
  // DeleteFile refuses a read-only file, so the attributes are reset first.
  win::SetFileAttributes(path, win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFile(path);
}

// The system's text of an error code, without the line end that the message table keeps.
int SystemMessage(std::uint32_t code, char* buffer, int size) {
  if (size <= 0) return 0;
  const win::DWORD length = win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS,
                                               nullptr, code, 0, buffer, static_cast<win::DWORD>(size), nullptr);
  // Trailing line-end characters are overwritten from the back: "Access is denied." with CR and LF
  // has length 19 and shrinks to 17. A failed look-up has length 0 and skips the loop.
  std::size_t n = length;
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) buffer[--n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

void RegisterSystemClasses() {
  RegisterDiskClass();
  RegisterFileClass();
  RegisterBinaryClass();
  RegisterIniClass();
  RegisterRegistryClass();
  RegisterSystemClass();
  RegisterTimerClass();
  RegisterProcessClass();
  RegisterSharedLibraryClass();
  RegisterPlaceholderClasses();
  RegisterKeyboardClass();
  RegisterClipboardClass();
  GetNeighbourHooks().deleteTemporaryFile = &DeleteRunTemporaryFile;
  SetSystemMessageSource(&SystemMessage);
}
