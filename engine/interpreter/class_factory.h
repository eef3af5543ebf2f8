// The built-in script classes the interpreter can make, by class id: a factory for New and for
// the singletons of a run, and the class's table of static members (constants and functions
// named through the class, Class.NAME). Each class registers its entry once at start-up
// (RegisterScriptClass); a class id without an entry cannot be made and has no static members.
#pragma once

#include <cstdint>

#include "engine/interpreter/interpreter_seam.h"

class CValue;

class CInterpretor;

using ClassFactoryFunction = CIBaseClassImpl* (*)(CInterpretor& interpreter, const ClassDescriptor* descriptor);
using StaticMemberFunction = void (*)(CInterpretor& interpreter);

struct ScriptClassEntry {
  ClassFactoryFunction create = nullptr;
  // Member ids above this one are the static members; entry k serves id firstStaticId + 1 + k.
  std::int32_t firstStaticId = 0x7FFF;
  const StaticMemberFunction* statics = nullptr;
  std::int32_t staticCount = 0;
  // For a class whose New gives a plain value instead of an object (String): that value.
  void (*newValue)(CIBaseClassImpl* object, CValue& out) = nullptr;
};

// The temporary String object that wraps a text for a member call on a string value; the
// String class installs it.
using StringWrapperFactory = CIBaseClassImpl* (*)(CInterpretor& interpreter, const char* text, bool borrow);
void SetStringWrapperFactory(StringWrapperFactory factory);
StringWrapperFactory GetStringWrapperFactory();

void RegisterScriptClass(std::int32_t classId, const ScriptClassEntry& entry);
void UnregisterScriptClass(std::int32_t classId);
// The entry of a class id; null when none is registered.
const ScriptClassEntry* FindScriptClass(std::int32_t classId);
