/*
 * Fixed answers only: creation gives null and the probe gives 0.
 */
#include "graphics/surface/dd_surface.h"

cSurface* cDDSurface::CreateCompatible(int, int) { return nullptr; }
int cDDSurface::GetKind() { return SURFACE_KIND_DIRECTDRAW; }
int cDDSurface::HasDC() { return 1; }

int ProbeDirectDraw() { return 0; }
