// The process-wide state of the surface layer and the attach/detach protocol of its threads.
#include "graphics/surface/surface_factory.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "graphics/surface/dd_surface.h"
#include "graphics/surface/dib_section_surface.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/layer_lock.h"
#include "graphics/surface/memory_surface.h"
#include "graphics/surface/null_surface.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_ops.h"
#include "graphics/surface/surface_handle.h"

namespace {

// The order must match IndexOfDepth: BuildPrototypes fills slot i with kDepths[i], and
// GetPrototypeSurface finds the slot again through IndexOfDepth.
constexpr int kDepths[5] = {8, 15, 16, 24, 32};

// One record per thread, however often it attaches. attachCount holds the number of detaches still
// owed.
struct AttachedThread {
  std::thread::id thread;
  int attachCount;
};

// Created on first use and kept to the end of the process, so that no surface or handle destroyed late
// during exit can outlive it.
struct LayerState {
  // Guards the thread list and the count, and is held while the prototypes are built or destroyed.
  cLayerLock lock;
  std::vector<AttachedThread> threads;
  // Raised after a thread's own set-up, so it can trail the list for a moment during an attach.
  // The step from 0 to 1 builds the prototypes and the step back to 0 destroys them.
  int threadCount = 0;
  cSurfaceHandle memory[5];
  cSurfaceHandle dibSection[5];
  cSurfaceHandle dibSectionDC[5];
  cSurfaceHandle directDraw;
  cSurfaceHandle directDrawSysMem;
};

// Written by each thread that attaches and read from others, hence atomic. Relaxed order is enough
// because no other data is published through it.
std::atomic<int> g_mmx{0};

LayerState& State() {
  static LayerState* state = new LayerState;
  return *state;
}

int IndexOfDepth(int c) {
  switch (c) {
    case 8:
      return 0;
    case 15:
      return 1;
    case 16:
      return 2;
    case 24:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

// Empty handles share this one object, and cSurfaceHandle compares against its address before
// deleting, so the address must stay the same for the whole process.
cSurface* GetNullSurface() {
  static cNullSurface* null = new cNullSurface;
  return null;
}

int IsMMXEnabled() { return g_mmx.load(std::memory_order_relaxed); }

void InitThreadGraphics() {
  // Every processor this build runs on is past the 386/486 class.
  g_mmx.store(DetectMMX(2), std::memory_order_relaxed);
  CaptureStaticColours();
  RegisterThreadPalettes();
}

// Works in three steps: list the thread under the lock, set it up without the lock, then count it
// under the lock again. A thread that is already listed just raises its own count and skips the
// rest.
void AttachGraphicsThread() {
  LayerState& s = State();
  const std::thread::id self = std::this_thread::get_id();
  s.lock.Enter();
  for (AttachedThread& t : s.threads) {
    if (t.thread == self) {
      ++t.attachCount;
      s.lock.Leave();
      return;
    }
  }
  try {
    // Grows the list in steps of 16, so that push_back itself finds room: a full list of 16
    // becomes 32.
    if (s.threads.size() == s.threads.capacity()) s.threads.reserve(s.threads.size() + 16);
    s.threads.push_back(AttachedThread{self, 1});
  } catch (const std::bad_alloc&) {
  }
  s.lock.Leave();
  InitThreadGraphics();
  cLayerLockGuard guard(s.lock);
  // The prototypes are built with the lock held, so a second thread attaching meanwhile waits here
  // until they exist.
  if (s.threadCount++ == 0) BuildPrototypes();
}

// Undoes one attach. A thread that is not listed is ignored, and one that attached three times is
// removed by its third detach.
void DetachGraphicsThread() {
  LayerState& s = State();
  const std::thread::id self = std::this_thread::get_id();
  {
    cLayerLockGuard guard(s.lock);
    auto it = std::find_if(s.threads.begin(), s.threads.end(), [&](const AttachedThread& t) { return t.thread == self; });
    if (it == s.threads.end()) return;
    if (it->attachCount > 0 && --it->attachCount > 0) return;
    s.threads.erase(it);
    // Gives memory back once more than 16 places are spare: with capacity 32, 16 threads keep it
    // and 15 let it shrink.
    if (s.threads.capacity() > s.threads.size() + 16) s.threads.shrink_to_fit();
    if (--s.threadCount == 0) DestroyPrototypes();
  }
  ReleaseThreadPalettes();
}

int AttachedThreadCount() {
  LayerState& s = State();
  cLayerLockGuard guard(s.lock);
  return s.threadCount;
}

namespace {

// When memory runs out the handle keeps what it held, which is the null surface on a first build.
// Otherwise the handle takes ownership of the new surface.
template <class Kind>
void BuildInto(cSurfaceHandle& handle, int depth) {
  Kind* surface = new (std::nothrow) Kind;
  if (!surface) return;
  // An 8-bit prototype whose palette cannot be had stays, without palette.
  surface->Init(depth);
  handle.Attach(surface);
}

}  // namespace

// Takes no lock itself; AttachGraphicsThread calls it with the layer lock held.
void BuildPrototypes() {
  LayerState& s = State();
  for (int i = 0; i < 5; ++i) BuildInto<cMemorySurface>(s.memory[i], kDepths[i]);
  for (int i = 0; i < 5; ++i) BuildInto<cDibSectionSurface>(s.dibSection[i], kDepths[i]);
  for (int i = 0; i < 5; ++i) BuildInto<cDibSectionDCSurface>(s.dibSectionDC[i], kDepths[i]);
  BuildInto<cDDSurface>(s.directDraw, 8);
  BuildInto<cDDSysMemSurface>(s.directDrawSysMem, 8);
}

// Release leaves the handles on the null surface, so a later attach can fill the same slots again.
void DestroyPrototypes() {
  LayerState& s = State();
  for (int i = 0; i < 5; ++i) {
    s.memory[i].Release();
    s.dibSection[i].Release();
    s.dibSectionDC[i].Release();
  }
  s.directDraw.Release();
  s.directDrawSysMem.Release();
}

int GetPrototypeSurface(cSurfaceHandle** out, int depth, int kind, int option) {
  LayerState& s = State();
  // Rounds the depth up to one that has a prototype: 12 becomes 15, 20 becomes 24, and anything
  // above 24 becomes 32. The result is 1 just when no rounding was needed, but *out is set either
  // way.
  const int chosen = depth <= 8 ? 8 : depth <= 15 ? 15 : depth == 16 ? 16 : depth <= 24 ? 24 : 32;
  const bool exact = (depth >= 9 && depth <= 15) ? depth == 15 : chosen == depth;
  const int index = IndexOfDepth(chosen);
  cSurfaceHandle* handle = nullptr;
  if (kind == 0) {
    handle = &s.memory[index];
  } else if (kind >= 1 && kind <= 3) {
    if (option == 0) {
      handle = kind == 2 ? &s.dibSectionDC[index] : &s.dibSection[index];
    } else if (option == 2 && ProbeDirectDraw()) {
      cSurfaceHandle* dd = kind == 3 ? &s.directDrawSysMem : &s.directDraw;
      // The DirectDraw prototype is judged by the depth it reports, not by the rounded one. If 15
      // is asked for and it reports 16, it is still handed out, with result 0. A reported depth of
      // 0 falls back to the DIB section with a DC.
      const int bpp = dd->GetSurface()->Bpp();
      if (bpp != 0) {
        if (out) *out = dd;
        return bpp == depth ? 1 : 0;
      }
      handle = &s.dibSectionDC[index];
    } else {
      // The probe fails (there is no DirectDraw) or another option: the DIB section with a DC.
      handle = &s.dibSectionDC[index];
    }
  }
  if (out) *out = handle;
  return handle && exact ? 1 : 0;
}

// Drops the exactness result, so the caller may get a prototype of a greater depth than it asked
// for.
cSurfaceHandle* GetDCPrototype(int depth) {
  cSurfaceHandle* out = nullptr;
  GetPrototypeSurface(&out, depth, 2, 0);
  return out;
}
