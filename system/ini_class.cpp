/*
 * Serves script calls on an INI file by handing section, key and value to the private-profile
 * functions. Construct or the OpenFile member sets the file name, and CallMember checks it before
 * each access. Without a file name or section, writes and deletions do nothing and reads answer
 * the script's fallback.
 */
#include "system/ini_class.h"

#include <cstdlib>
#include <new>
#include <string>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/ini_members.h"
#include "platform/system/private_profile.h"

namespace {

constexpr std::size_t kStringValueBuffer = 4096;  // at most 4095 characters come back
constexpr std::size_t kIntegerValueBuffer = 30;   // at most 29

CIBaseClassImpl* MakeIni(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIIni(interpreter, descriptor);
}

// The C library's atol: blanks skipped, an optional sign, digits up to the first other byte.
std::int32_t TextToLong(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic lets long numbers wrap without undefined behaviour: 4294967297 gives 1,
  // and 2147483648 gives -2147483648.
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

}  // namespace

CIIni::CIIni(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// The deletion comes last, because no member may be touched once the object is gone.
void CIIni::Destroy() {
  m_file.clear();
  CIBaseClassImpl::Destroy();
  delete this;
}

void CIIni::Construct() {
  if (m_run.GetArgumentCount() > 0) OpenFile(0);
  Create();
}

const char* CIIni::PresentText(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) return nullptr;
  const char* text = m_run.GetStringArgument(index);
  return text != nullptr && text[0] != '\0' ? text : nullptr;
}

void CIIni::OpenFile(std::int32_t index) {
  // Clearing first means that a missing or empty name closes the former file. Whether the new file
  // exists is not checked here.
  m_file.clear();
  if (const char* name = PresentText(index)) m_file = name;
}

void CIIni::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<IniMember>(member_id);
  switch (member) {
    case IniMember::OpenFile:
      OpenFile(0);
      return;
    case IniMember::CloseFile:
      m_file.clear();
      return;
    case IniMember::SetValue: {
      const char* section = PresentText(0);
      const char* key = PresentText(1);
      // The value must be present but may be empty: it is then written as empty text, whereas a
      // null pointer would delete the key.
      if (m_file.empty() || section == nullptr || key == nullptr || m_run.IsArgumentMissing(2)) return;
      const std::string value = m_run.GetStringArgument(2);
      win::WritePrivateProfileString(section, key, value.c_str(), m_file.c_str());
      return;
    }
    case IniMember::GetStrValue: {
      const std::string fallback = m_run.IsArgumentMissing(2) ? "" : m_run.GetStringArgument(2);
      const char* section = PresentText(0);
      const char* key = PresentText(1);
      if (m_file.empty() || section == nullptr || key == nullptr) {
        result->SetString(fallback.c_str());
        return;
      }
      std::string buffer(kStringValueBuffer, '\0');
      win::GetPrivateProfileString(section, key, fallback.c_str(), buffer.data(), kStringValueBuffer, m_file.c_str());
      result->SetString(buffer.c_str());
      return;
    }
    case IniMember::GetIntValue: {
      // The fallback stays text until after the lookup, so it is converted like a stored value:
      // 12abc gives 12 from either. A key that exists but holds no number gives 0, not the
      // fallback.
      const std::string fallback = m_run.IsArgumentMissing(2) ? "0" : m_run.GetStringArgument(2);
      const char* section = PresentText(0);
      const char* key = PresentText(1);
      if (m_file.empty() || section == nullptr || key == nullptr) {
        result->SetInt(TextToLong(fallback.c_str()));
        return;
      }
      char buffer[kIntegerValueBuffer];
      win::GetPrivateProfileString(section, key, fallback.c_str(), buffer, sizeof buffer, m_file.c_str());
      result->SetInt(TextToLong(buffer));
      return;
    }
    case IniMember::DeleteItem: {
      const char* section = PresentText(0);
      if (m_file.empty() || section == nullptr) return;
      // The null value deletes the key. A missing or empty key argument makes the key null as
      // well, and then the whole section goes.
      win::WritePrivateProfileString(section, PresentText(1), nullptr, m_file.c_str());
      return;
    }
    default:
      return;
  }
}

void RegisterIniClass() {
  ScriptClassEntry entry;
  entry.create = &MakeIni;
  RegisterScriptClass(kClassIni, entry);
}
