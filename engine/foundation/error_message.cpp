/*
 * Builds an error message in two stages: first the description of the code, then the sentence
 * around it with or without a line number. Platform codes take their description from the
 * installed source, other codes from a resource format. The result is assembled in strings and cut
 * only when copied to the caller's buffer.
 */
#include "engine/foundation/error_message.h"

#include <cstring>
#include <string>

#include "engine/foundation/ref_string.h"
#include "engine/foundation/text_format.h"

namespace {

constexpr std::uint32_t kErrorAtLineResource = 43450;  // "%s at line %i."
constexpr std::uint32_t kErrorNumberResource = 43473;  // "Error #%d"
constexpr std::size_t kMaxSystemText = 190;

SystemMessageSource g_system_messages = nullptr;

std::string SystemText(std::uint32_t code) {
  char text[512] = {0};
  int length = g_system_messages != nullptr ? g_system_messages(code, text, static_cast<int>(sizeof text)) : 0;
  std::string result;
  if (length > 0) {
    result.assign(text, strnlen(text, sizeof text));
  } else {
    AppendFormat(result, "System error %u", code);
  }
  // The cut comes before the full stop is removed, so a '.' that ends up last through the cut goes
  // too.
  if (result.size() > kMaxSystemText) result.resize(kMaxSystemText);
  // A message that ends with a line break keeps its full stop.
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

}  // namespace

void SetSystemMessageSource(SystemMessageSource source) { g_system_messages = source; }

int FormatErrorMessage(char* buffer, int size, std::int32_t code, std::int32_t line) {
  std::string text;
  std::uint32_t bits = static_cast<std::uint32_t>(code);
  // Bit 31 is only a marker: 0x80000005 looks up system message 5.
  if ((bits & 0x80000000u) != 0) {
    text = SystemText(bits & 0x7FFFFFFFu);
  } else {
    CRefString format = CRefString::FromResource(kErrorNumberResource);
    AppendFormat(text, format.CStr(), code);
  }
  std::string message;
  if (line < 0) {
    message = text + ".";
  } else {
    CRefString format = CRefString::FromResource(kErrorAtLineResource);
    AppendFormat(message, format.CStr(), text.c_str(), line);
  }
  if (buffer == nullptr || size <= 0) return 0;
  // A size of 10 leaves room for 8 characters; sizes 1 and 2 give an empty text.
  std::size_t room = size >= 2 ? static_cast<std::size_t>(size) - 2 : 0;
  std::size_t length = message.size() < room ? message.size() : room;
  std::memcpy(buffer, message.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}
