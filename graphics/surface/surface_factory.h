// The process-wide state of the surface layer: attached threads, prototype surfaces, the shared null
// surface and the processor feature flag.
#pragma once

class cSurface;
class cSurfaceHandle;

// Called by every thread before it uses the surface layer, and once per attach when it stops.
void AttachGraphicsThread();
void DetachGraphicsThread();

// Stores the prototype handle for the depth, kind (0 memory, 1 and 3 DIB section, 2 DIB section with a
// device context) and option (0, or 2 for DirectDraw) in *out; 1 when it is of exactly that depth.
int GetPrototypeSurface(cSurfaceHandle** out, int depth, int kind, int option);
cSurfaceHandle* GetDCPrototype(int depth);
void BuildPrototypes();
void DestroyPrototypes();
void InitThreadGraphics();

// The shared surface of every empty handle.
cSurface* GetNullSurface();
// 1 when the pixel kernels may use the processor's vector instructions.
int IsMMXEnabled();
// Threads currently attached to the layer.
int AttachedThreadCount();
