/*
 * Keeps one program-wide table of script classes, indexed directly by class id, and a single
 * string wrapper factory that is null until set. Ids outside the table are ignored on writing and
 * answered with null on lookup.
 */
#include "engine/interpreter/class_factory.h"

namespace {

struct Slot {
  bool used = false;
  ScriptClassEntry entry;
};

Slot g_classes[CLASS_ID_COUNT];
StringWrapperFactory g_stringWrapper = nullptr;

}  // namespace

void RegisterScriptClass(std::int32_t classId, const ScriptClassEntry& entry) {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return;
  // Registering an id again replaces its entry.
  g_classes[classId].used = true;
  g_classes[classId].entry = entry;
}

void UnregisterScriptClass(std::int32_t classId) {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return;
  g_classes[classId] = Slot{};
}

const ScriptClassEntry* FindScriptClass(std::int32_t classId) {
  if (classId < 0 || classId >= CLASS_ID_COUNT || !g_classes[classId].used) return nullptr;
  // Points into the table itself, so later registering or unregistering of this id changes what
  // the caller sees.
  return &g_classes[classId].entry;
}

void SetStringWrapperFactory(StringWrapperFactory factory) { g_stringWrapper = factory; }
StringWrapperFactory GetStringWrapperFactory() { return g_stringWrapper; }
