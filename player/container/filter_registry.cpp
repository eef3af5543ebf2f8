/*
 * Reaches an interpreter's filter list by a checked downcast of its registry; the returned pointer
 * still belongs to that registry.
 */
#include "player/container/filter_registry.h"

#include "engine/interpreter/interpreter.h"

CFltList* ImageFiltersOf(CInterpretor* interpreter) {
  if (interpreter == nullptr) return nullptr;
  auto* registry = dynamic_cast<CInterpreterFilterList*>(interpreter->GetFilterList());
  return registry != nullptr ? &registry->list : nullptr;
}
