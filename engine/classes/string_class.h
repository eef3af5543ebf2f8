// CIString: the built-in script class String. A String object holds one text; its members mark
// the text up for the text renderer, change its case, cut, search, compare, convert and replace,
// always answering a new value and never changing the text. Member calls on any string value go
// through a temporary String object that holds a copy of the text for the length of the call.
// New String(x) gives a plain string value: the text of a string-bank element.
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"
#include "engine/values/object_base.h"
#include "engine/values/value.h"

class CInterpretor;

class CIString final : public CIBaseClassImpl {
 public:
  // A String with a null text (text null), or with its own copy of text.
  CIString(CInterpretor& interpreter, const ClassDescriptor* descriptor, const char* text);
  ~CIString() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  // With exactly one argument the text becomes a copy of the string-bank element that the
  // argument names (an index or a name or path); error 79 when there is none.
  void Construct() override;
  // Never collected: a String goes with Delete or with the run.
  bool IsAlive() override { return true; }

  // The text (null for none).
  const char* GetText() const;
  CValue& GetValue() { return m_text; }

 private:
  CInterpretor& m_run;
  CValue m_text;
};

// Copies the text of the string-bank element that value names in the running script's module
// (an integer or real is an element index into the first string bank, a text a name or path):
// false when there is no such element, it is not in a string bank or it cannot be loaded.
bool LoadStringElement(CInterpretor& interpreter, const CValue& value, CRefString& text);

// Makes String a class of every run and installs the temporary wrapper of member calls on
// string values.
void RegisterStringClass();
