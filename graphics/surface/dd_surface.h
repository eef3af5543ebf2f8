// The DirectDraw kind, as a stand-in: there is no DirectDraw here. Its prototypes exist, the probe
// answers 0 and a compatible surface cannot be made, so a caller that bypasses the probe gets an
// empty handle.
#pragma once

#include "graphics/surface/surface.h"

class cDDSurface : public cSurface {
 public:
  cSurface* CreateCompatible(int width, int height) override;
  int GetKind() override;
  int HasDC() override;
};

class cDDSysMemSurface : public cDDSurface {};

// 1 when DirectDraw surfaces can be made and locked: never here.
int ProbeDirectDraw();
