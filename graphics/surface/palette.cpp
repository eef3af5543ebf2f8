// The palette manager: per-thread lists of shared palettes, identity palettes and the inverse tables.
#include "graphics/surface/palette.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "engine/foundation/memory.h"
#include "graphics/surface/layer_lock.h"
#include "graphics/surface/pixel_ops.h"
#include "platform/gdi/gdi_objects.h"

// One thread's registration. The list holds no references of its own: a palette takes itself off
// the list when its count reaches zero. useCount counts nested registrations of the same thread.
struct ThreadPaletteRecord {
  std::thread::id thread;
  std::vector<cPalette*> palettes;  // the first one is the thread's default palette
  int useCount = 0;
};

namespace {

// Palettes may be released from another thread than the one that registered them (surfaces made from
// prototypes carry the palette of the thread that built the prototypes), so the lists, the records and
// the reference counts are all changed under this lock.
cLayerLock& PaletteLock() {
  static cLayerLock lock;
  return lock;
}

// To be used only with PaletteLock held, since other threads add and remove records.
std::vector<ThreadPaletteRecord*>& Records() {
  static std::vector<ThreadPaletteRecord*> records;
  return records;
}

int g_livePalettes = 0;

bool IsBlack(const win::PALETTEENTRY& e) { return e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0; }
// (8, 0, 0) is the colour that replaces black at indices 1 to 255 of a registered palette.
bool IsDarkRed(const win::PALETTEENTRY& e) { return e.peRed == 8 && e.peGreen == 0 && e.peBlue == 0; }
bool SameRgb(const win::PALETTEENTRY& a, const win::PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// The Locked suffix marks functions whose caller already holds PaletteLock. The lock is not
// re-entrant, so they must not call the public functions that take it, such as AcquirePalette.
ThreadPaletteRecord* FindRecordLocked() {
  const std::thread::id self = std::this_thread::get_id();
  for (ThreadPaletteRecord* r : Records()) {
    if (r->thread == self) return r;
  }
  return nullptr;
}

// Compares colours only; flags, version and entry count play no part. Entry 10 is tested first as
// a quick rejection and must be equal exactly, so a raw black there does not match a stored (8, 0,
// 0).
bool MatchesLocked(const cPalette* p, const win::LOGPALETTE* entries) {
  if (!SameRgb(p->log.palPalEntry[10], entries->palPalEntry[10])) return false;
  for (int i = 0; i < 256; ++i) {
    const win::PALETTEENTRY& a = p->log.palPalEntry[i];
    const win::PALETTEENTRY& b = entries->palPalEntry[i];
    if (SameRgb(a, b)) continue;
    // A registered palette keeps black only at index 0; elsewhere it stands as (8, 0, 0).
    if (i > 0 && (IsBlack(a) || IsDarkRed(a)) && (IsBlack(b) || IsDarkRed(b))) continue;
    return false;
  }
  return true;
}

cPalette* FindSharedLocked(const win::LOGPALETTE* entries) {
  ThreadPaletteRecord* record = FindRecordLocked();
  if (!record) return nullptr;
  for (cPalette* p : record->palettes) {
    if (MatchesLocked(p, entries)) return p;
  }
  return nullptr;
}

// Unlinks the palette from its thread's list before deleting it, so that no later search meets a
// dead pointer. An orphaned palette has no owner and skips that step.
void DestroyLocked(cPalette* palette) {
  if (ThreadPaletteRecord* owner = palette->owner) {
    auto& list = owner->palettes;
    list.erase(std::remove(list.begin(), list.end(), palette), list.end());
  }
  std::uint8_t* table = palette->inverseTable.load();
  FreeMemory(&table);
  if (palette->gdiPalette) win::DeleteObject(palette->gdiPalette);
  delete palette;
  --g_livePalettes;
}

void ReleaseLocked(cPalette* palette) {
  if (!palette || palette->refCount <= 0) return;
  if (--palette->refCount == 0) DestroyLocked(palette);
}

// Looks for a shared palette with the raw entries, then with the normalised ones, and registers a
// new palette only when both searches fail. Each non-null answer carries one reference for the
// caller.
cPalette* AcquireLocked(const win::LOGPALETTE* entries) {
  if (!entries) return nullptr;
  if (cPalette* found = FindSharedLocked(entries)) {
    ++found->refCount;
    return found;
  }
  ThreadPaletteRecord* record = FindRecordLocked();
  if (!record) return nullptr;
  cPalette* p = new (std::nothrow) cPalette;
  if (!p) return nullptr;
  p->log = *entries;
  p->log.palPalEntry[0].peFlags = 0;
  for (int i = 1; i < 256; ++i) {
    win::PALETTEENTRY& e = p->log.palPalEntry[i];
    e.peFlags = 0;
    // Black is kept apart from index 0's colour in the inverse table as well: (8, 0, 0) has key
    // 1024, black has key 0.
    if (IsBlack(e)) e.peRed = 8;
  }
  // The second search is needed because black at entry 10 fails the exact test in MatchesLocked
  // until it has been turned into (8, 0, 0).
  if (cPalette* found = FindSharedLocked(&p->log)) {
    delete p;
    ++found->refCount;
    return found;
  }
  const int count = p->EntryCount();
  // The nearest entry to black other than index 0. Skipping entry 0 shortens the list, hence the
  // added 1; if (8, 0, 0) stands at 37 and 90 with nothing darker, 90 is taken.
  p->blackIndex = 1 + FindNearestColor(p->log.palPalEntry + 1, count > 1 ? count - 1 : 0, 0);
  p->refCount = 1;
  try {
    // Grows in steps of 8: with 7 palettes and room for 8, room for 16 is reserved. If that
    // throws, the list is unchanged and p can simply be deleted.
    if (record->palettes.size() + 1 >= record->palettes.capacity()) {
      record->palettes.reserve(record->palettes.capacity() + 8);
    }
    record->palettes.push_back(p);
  } catch (const std::bad_alloc&) {
    delete p;
    return nullptr;
  }
  // Owner and live count are set only once the list holds the palette, so the failure path has
  // neither to undo.
  p->owner = record;
  ++g_livePalettes;
  return p;
}

// Threads read and fill a shared table without PaletteLock, hence the atomic access. Relaxed order
// is enough because each byte stands on its own.
std::uint8_t TableGet(std::uint8_t* table, int key) {
  return std::atomic_ref<std::uint8_t>(table[key]).load(std::memory_order_relaxed);
}

void TableSet(std::uint8_t* table, int key, std::uint8_t value) {
  std::atomic_ref<std::uint8_t>(table[key]).store(value, std::memory_order_relaxed);
}

}  // namespace

cPalette* AcquirePalette(const win::LOGPALETTE* entries) {
  cLayerLockGuard guard(PaletteLock());
  return AcquireLocked(entries);
}

// The caller must already be covered by a reference; otherwise the palette could be destroyed
// before the lock is taken.
cPalette* AddRefPalette(cPalette* palette) {
  if (palette) {
    cLayerLockGuard guard(PaletteLock());
    ++palette->refCount;
  }
  return palette;
}

void ReleasePalette(cPalette* palette) {
  if (!palette) return;
  cLayerLockGuard guard(PaletteLock());
  ReleaseLocked(palette);
}

void ReleaseSharedPalette(cPalette* palette) { ReleasePalette(palette); }

cPalette* AcquireDefaultPalette() {
  cLayerLockGuard guard(PaletteLock());
  ThreadPaletteRecord* record = FindRecordLocked();
  if (!record || record->palettes.empty()) return nullptr;
  cPalette* p = record->palettes.front();
  ++p->refCount;
  return p;
}

// The pointer stays valid only while some holder keeps a reference, as the lock is dropped on
// return.
cPalette* FindSharedPalette(const win::LOGPALETTE* entries) {
  if (!entries) return nullptr;
  cLayerLockGuard guard(PaletteLock());
  return FindSharedLocked(entries);
}

// Pair each successful registration with ReleaseThreadPalettes. The pointer answered brings no
// reference for the caller, who must use AddRefPalette to keep it longer. If only the palette
// cannot be made, the answer is null but the record stays registered.
cPalette* RegisterThreadPalettes() {
  cLayerLockGuard guard(PaletteLock());
  if (ThreadPaletteRecord* existing = FindRecordLocked()) {
    ++existing->useCount;
    return existing->palettes.empty() ? nullptr : existing->palettes.front();
  }
  ThreadPaletteRecord* record = new (std::nothrow) ThreadPaletteRecord;
  if (!record) return nullptr;
  record->thread = std::this_thread::get_id();
  record->useCount = 1;
  try {
    Records().push_back(record);
  } catch (const std::bad_alloc&) {
    delete record;
    return nullptr;
  }
  // The registration itself holds the reference of the default palette.
  return AcquireLocked(&BuiltInDefaultPalette());
}

void ReleaseThreadPalettes() {
  cLayerLockGuard guard(PaletteLock());
  ThreadPaletteRecord* record = FindRecordLocked();
  if (!record) return;
  if (--record->useCount > 0) return;
  std::vector<cPalette*> left = record->palettes;
  // Owners are cleared before the record is deleted; a palette released later would otherwise
  // reach into freed memory through DestroyLocked.
  for (cPalette* p : left) p->owner = nullptr;
  record->palettes.clear();
  // Palettes still held elsewhere live on, orphaned, until their last holder releases them.
  if (!left.empty()) ReleaseLocked(left.front());
  auto& records = Records();
  records.erase(std::remove(records.begin(), records.end(), record), records.end());
  if (records.empty()) records.shrink_to_fit();
  delete record;
}

// The record outlives the lock held here because only its own thread can delete it, in
// ReleaseThreadPalettes.
ThreadPaletteRecord* FindThreadPaletteRecord() {
  cLayerLockGuard guard(PaletteLock());
  return FindRecordLocked();
}

int ThreadPaletteCount() {
  cLayerLockGuard guard(PaletteLock());
  ThreadPaletteRecord* record = FindRecordLocked();
  return record ? static_cast<int>(record->palettes.size()) : 0;
}

int LivePaletteCount() {
  cLayerLockGuard guard(PaletteLock());
  return g_livePalettes;
}

// Works without PaletteLock: several threads may each build a table, the exchange publishes one
// and the losers free theirs. Entries with the same key overwrite each other, so the highest index
// stays: (16, 16, 16) and (20, 20, 20) both have key 2114.
int EnsureInverseTable(cPalette* palette) {
  if (!palette) return 0;
  if (palette->inverseTable.load(std::memory_order_acquire)) return 1;
  std::uint8_t* table = nullptr;
  if (!AllocZeroedMemory(INVERSE_TABLE_SIZE, &table)) return 0;
  for (int i = 0; i < 256; ++i) {
    const win::PALETTEENTRY& e = palette->log.palPalEntry[i];
    table[InverseKey(e.peRed, e.peGreen, e.peBlue)] = static_cast<std::uint8_t>(i);
  }
  std::uint8_t* expected = nullptr;
  if (!palette->inverseTable.compare_exchange_strong(expected, table, std::memory_order_acq_rel)) FreeMemory(&table);
  return 1;
}

// With a table, the first colour searched for a key decides the answer for all colours sharing it,
// up to 8 x 8 x 8 = 512 of them. Without one, each call searches the palette for the exact colour.
int PaletteNearestIndex(cPalette* palette, win::COLORREF colour) {
  if (!palette) return 0;
  const int r = win::GetRValue(colour), g = win::GetGValue(colour), b = win::GetBValue(colour);
  if (r == 0 && g == 0 && b == 0) return 0;
  std::uint8_t* table = palette->inverseTable.load(std::memory_order_acquire);
  if (!table) return FindNearestColor(palette->Entries(), palette->EntryCount(), colour);
  const int key = InverseKey(r, g, b);
  // A stored 0 means unknown, so a result of 0 is searched for again each time.
  if (std::uint8_t known = TableGet(table, key)) return known;
  const int index = FindNearestColor(palette->Entries(), palette->EntryCount(), colour);
  TableSet(table, key, static_cast<std::uint8_t>(index));
  return index;
}

namespace {

// Sum of the channel differences, from 0 for equal colours to 765.
int Distance1(const win::PALETTEENTRY& e, const win::PALETTEENTRY& c) {
  return std::abs(e.peRed - c.peRed) + std::abs(e.peGreen - c.peGreen) + std::abs(e.peBlue - c.peBlue);
}

// Swapping the table along with the entries keeps table[new index] = old index: after entry 40
// goes to slot 3, table[3] is 40 and table[40] is 3.
void Exchange(win::PALETTEENTRY* entries, std::uint8_t* table, int i, int j) {
  std::swap(entries[i], entries[j]);
  if (table) std::swap(table[i], table[j]);
}

}  // namespace

// Moves the nearest match of each static colour into its slot by swapping, then writes the exact
// static colours over those slots. Source and destination may be the same array. The answer
// reports swaps only, not colours changed by the overwriting.
bool MakeIdentityPalette(win::PALETTEENTRY* destination, const win::PALETTEENTRY* source, std::uint8_t* table) {
  if (destination != source) std::memmove(destination, source, 256 * sizeof(win::PALETTEENTRY));
  if (table) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  }
  const win::PALETTEENTRY* statics = BuiltInDefaultPalette().palPalEntry;
  bool moved = false;
  for (int i = 0; i < 10; ++i) {
    int best = i, bestDistance = Distance1(destination[i], statics[i]);
    // Only later slots are searched, so slots already settled stay put; on a tie the entry already
    // in place remains.
    for (int j = i + 1; j < 256 && bestDistance > 0; ++j) {
      const int d = Distance1(destination[j], statics[i]);
      if (d < bestDistance) best = j, bestDistance = d;
    }
    if (best != i) {
      Exchange(destination, table, i, best);
      moved = true;
    }
  }
  for (int i = 246; i < 256; ++i) {
    int best = i, bestDistance = Distance1(destination[i], statics[i]);
    for (int j = i + 1; j < 256 && bestDistance > 0; ++j) {
      const int d = Distance1(destination[j], statics[i]);
      if (d < bestDistance) best = j, bestDistance = d;
    }
    // The middle range is searched as well, but never 0 to 9, which the first loop has settled.
    for (int j = 10; j < 246 && bestDistance > 0; ++j) {
      const int d = Distance1(destination[j], statics[i]);
      if (d < bestDistance) best = j, bestDistance = d;
    }
    if (best != i) {
      Exchange(destination, table, i, best);
      moved = true;
    }
  }
  for (int i = 0; i < 256; ++i) {
    win::PALETTEENTRY& e = destination[i];
    if (i < 10 || i > 245) {
      e = statics[i];
      e.peFlags = 0;
    } else {
      e.peFlags = win::PC_NOCOLLAPSE;
      // Colours with all channels below 8 would share inverse key 0 with black: (7, 7, 7) becomes
      // (8, 0, 0), while (8, 7, 7) stays.
      if (e.peRed < 8 && e.peGreen < 8 && e.peBlue < 8) e = win::PALETTEENTRY{8, 0, 0, win::PC_NOCOLLAPSE};
    }
  }
  return moved;
}

// Falls back to the given palette, with a reference added, when the colours come out the same or
// no new palette can be acquired. The caller therefore releases one reference in each non-null
// case. If the temporary cannot be allocated, table is not written.
cPalette* AcquireIdentityPalette(cPalette* palette, std::uint8_t* table) {
  if (!palette) return nullptr;
  win::LOGPALETTE* temp = new (std::nothrow) win::LOGPALETTE;
  if (!temp) return AddRefPalette(palette);
  temp->palVersion = win::PALETTE_VERSION;
  temp->palNumEntries = 256;
  MakeIdentityPalette(temp->palPalEntry, palette->Entries(), table);
  bool differs = false;
  for (int i = 0; i < 256 && !differs; ++i) differs = !SameRgb(temp->palPalEntry[i], palette->log.palPalEntry[i]);
  cPalette* result = differs ? AcquirePalette(temp) : nullptr;
  delete temp;
  return result ? result : AddRefPalette(palette);
}

// The two structures order their channels differently, so a plain memory copy would swap red and
// blue.
void RGBQuadsToPaletteEntries(win::PALETTEENTRY* out, const win::RGBQUAD* in, int count) {
  for (int i = 0; i < count; ++i) out[i] = win::PALETTEENTRY{in[i].rgbRed, in[i].rgbGreen, in[i].rgbBlue, 0};
}

// The flags are not carried over; converting there and back leaves them 0.
void PaletteEntriesToRGBQuads(win::RGBQUAD* out, const win::PALETTEENTRY* in, int count) {
  for (int i = 0; i < count; ++i) out[i] = win::RGBQUAD{in[i].peBlue, in[i].peGreen, in[i].peRed, 0};
}
