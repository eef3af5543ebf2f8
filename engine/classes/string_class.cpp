/*
 * Connects script strings to the text functions that do the work. Registration installs two
 * factories: one makes the object behind New String, whose text is then filled from a string bank
 * and handed out as a plain value, the other makes the temporary that carries a member call on a
 * string value. A member call reads its arguments from the interpreter, passes them with the
 * object's text to a plain function and stores the answer in the interpreter's result cell. The
 * object's own text stays as it was.
 */
#include "engine/classes/string_class.h"

#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"
#include "engine/classes/string_class_text.h"
#include "engine/members/string_members.h"

namespace {

// The text starts out null; Construct fills it when New String was given an argument. Answers null
// when memory runs out.
CIBaseClassImpl* MakeString(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIString(interpreter, descriptor, nullptr);
}

// The temporary String of a member call on a string value. It always holds a copy: the call's
// arguments may assign to the very variable whose text it works on.
CIBaseClassImpl* MakeWrapper(CInterpretor& interpreter, const char* text, bool /*borrow*/) {
  return new (std::nothrow) CIString(interpreter, interpreter.GetClassDescriptor(kClassString), text != nullptr ? text : "");
}

// The cast holds because this function is registered for the String class alone.
void NewStringValue(CIBaseClassImpl* object, CValue& out) {
  out.SetString(static_cast<CIString*>(object)->GetText());
}

void SetResult(CInterpretor& run, const CRefString& text) { run.ResultCell()->SetString(text.CStr()); }

}  // namespace

CIString::CIString(CInterpretor& interpreter, const ClassDescriptor* descriptor, const char* text)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter), m_text(interpreter.Services()) {
  m_text.SetString(text);
}

CIString::~CIString() = default;

// The delete comes last because no member may be touched after it, and it requires that the object
// was made with new, as both factories do.
void CIString::Destroy() {
  m_text.ClearToZero();
  CIBaseClassImpl::Destroy();
  delete this;
}

const char* CIString::GetText() const { return m_text.IsNullString() ? nullptr : m_text.GetString(); }

void CIString::Construct() {
  if (m_run.GetArgumentCount() == 1) {
    CRefString text;
    if (!LoadStringElement(m_run, *m_run.GetArgument(0), text)) m_run.RaiseError(ScriptError::NO_STRING_ELEMENT);
    m_text.SetString(text.CStr());
  }
  Create();
}

void CIString::CallMember(std::int32_t member_id) {
  // This points into m_text and relies on no member changing m_text during the call. An id without
  // a case leaves the result cell untouched.
  const char* text = GetText();
  CValue* result = m_run.ResultCell();
  switch (static_cast<StringMember>(member_id)) {
    case StringMember::Big:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Big));
      return;
    case StringMember::Bold:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Bold));
      return;
    case StringMember::FontColor:
      SetResult(m_run, StringFontColor(text, m_run.GetIntArgument(0)));
      return;
    case StringMember::FontSize:
      SetResult(m_run, StringFontSize(text, m_run.GetIntArgument(0)));
      return;
    case StringMember::Italics:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Italics));
      return;
    case StringMember::Small:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Small));
      return;
    case StringMember::Strike:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Strike));
      return;
    case StringMember::Sub:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Sub));
      return;
    case StringMember::Sup:
      SetResult(m_run, StringWrapMarkup(text, StringMarkup::Sup));
      return;
    case StringMember::ToLowerCase:
      SetResult(m_run, StringToLowerCase(text));
      return;
    case StringMember::ToUpperCase:
      SetResult(m_run, StringToUpperCase(text));
      return;
    case StringMember::CharAt:
      SetResult(m_run, StringCharAt(text, m_run.GetArgument(0)->GetInt()));
      return;
    case StringMember::IndexOf:
      result->SetInt(StringIndexOf(text, m_run.GetArgument(0)->GetStringOrEmpty(), m_run.GetIntArgument(1)));
      return;
    case StringMember::LastIndexOf:
      result->SetInt(StringLastIndexOf(text, m_run.GetArgument(0)->GetStringOrEmpty()));
      return;
    case StringMember::SubString: {
      const std::int32_t start = m_run.GetIntArgument(0);
      const std::int32_t count = m_run.GetIntArgument(1);
      SetResult(m_run, StringSubString(text, start, count));
      return;
    }
    case StringMember::Length:
      result->SetInt(StringLength(text));
      return;
    case StringMember::GetFloat:
      result->SetFloat(StringGetFloat(text));
      return;
    case StringMember::GetInt:
      result->SetInt(StringGetInt(text));
      return;
    case StringMember::GetAscii:
      result->SetInt(StringGetAscii(text, m_run.GetIntArgument(0)));
      return;
    case StringMember::CompareNoCase: {
      const char* other = m_run.GetStringArgument(0);
      if (other == DEFAULT_STRING_TEXT) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      result->SetInt(StringCompareNoCase(text, other));
      return;
    }
    case StringMember::Replace: {
      std::int32_t mode = m_run.GetIntArgument(2);
      // Without a third argument the replacement is case-sensitive.
      if (mode == MISSING_INT) mode = 1;
      CRefString replaced;
      const std::int32_t error =
          StringReplace(text, m_run.GetStringArgument(0), m_run.GetStringArgument(1), mode, replaced);
      if (error != 0) m_run.RaiseError(error);
      SetResult(m_run, replaced);
      return;
    }
    default:
      return;
  }
}

// The element is loaded, its text copied and the element unloaded again, so a successful load is
// paired with an unload. An element with no data or an empty text still counts as success and
// gives an empty string.
bool LoadStringElement(CInterpretor& interpreter, const CValue& value, CRefString& text) {
  // Selecting the module first matters: the lookup that follows must search the banks of the
  // running script's module.
  interpreter.SelectScriptModule();
  CElement* element = interpreter.FindBankElement(value, BANK_TYPE_STRING, 1);
  if (element == nullptr) return false;
  CBank* bank = element->GetBank();
  if (bank == nullptr || bank->GetType() != BANK_TYPE_STRING) return false;
  // Loading and unloading go by index while the lookup gave a pointer, so the element's position
  // in its bank is searched for; -1 stays when the bank does not list it.
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
    if (bank->GetElement(i) == element) {
      index = i;
      break;
    }
  }
  if (index < 0 || !bank->LoadElement(index, 0)) return false;
  // The text up to its terminating NUL, never beyond the element's data.
  const char* data = element->GetData();
  std::int32_t length = 0;
  if (data != nullptr) {
    const std::int32_t size = element->GetDataLength();
    while (length < size && data[length] != '\0') ++length;
  }
  // The copy has to be made before the unload, since data points into the element.
  text = length > 0 ? CRefString(data, length) : CRefString();
  bank->UnloadElement(index);
  return true;
}

void RegisterStringClass() {
  ScriptClassEntry entry;
  entry.create = &MakeString;
  entry.firstStaticId = kStringFirstStaticId;
  entry.newValue = &NewStringValue;
  RegisterScriptClass(kClassString, entry);
  SetStringWrapperFactory(&MakeWrapper);
}
