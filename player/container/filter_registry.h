// The image-file registry of an interpreter: the player's CFltList behind the interpreter's
// filter-registry interface, so that image elements stored as image files are decoded with the
// filters of their own interpreter.
#pragma once

#include "engine/services/neighbour_services.h"
#include "player/imagefiles/filter_list.h"

class CInterpreterFilterList final : public CImageFilterRegistry {
 public:
  int Init(void* moduleHandle) override { return list.Init(static_cast<win::HANDLE>(moduleHandle)) == 0 ? 1 : 0; }
  CFltList list;
};

// The filters of the interpreter, or null (no interpreter, or another kind of registry).
CFltList* ImageFiltersOf(CInterpretor* interpreter);
