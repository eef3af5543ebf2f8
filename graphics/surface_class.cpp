// CISurface: construction, creation, change marking, refresh and painting into the owner window,
// and the members that control them. The drawing members are in surface_drawing.cpp, the picture
// members (images, copies, stretches, rotation, capture) in surface_pictures.cpp.
#include "graphics/surface_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/surface_members.h"
#include "engine/services/app_container.h"
#include "graphics/surface/fill_style.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/sprite_class.h"
#include "graphics/surface_owner.h"
#include "gui/fonts/font_class.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/regions.h"
#include "platform/window/device_context.h"
#include "platform/window/window_rects.h"
#include "player/imagefiles/surface_loading.h"

namespace {

// Both function pointers stay null until RegisterSurfaceClass copies its argument in here, so
// Filters and LoadFromElement test them before calling.
SurfaceClassServices g_services;
WindowObjectAccess g_windowAccess;

CIBaseClassImpl* MakeSurface(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISurface(interpreter, descriptor);
}

// Callers add positions and sizes in 64 bits, and the sum may not fit a RECT. For x = 2147483647
// and w = 10 the right edge 2147483657 is stored as 2147483647 instead of wrapping to a negative
// number.
std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// A flag is an integer whose upper 16 bits are 0xABCD; the lower 16 carry the flag bits.
// 0xABCD0020 reaches the script as the negative number -1412628448, so the shift is done unsigned:
// a signed shift would bring in sign bits and the comparison would fail.
bool IsFlag(const CValue* value) {
  return value->GetKind() == ValueKind::Integer && (static_cast<std::uint32_t>(value->GetInt()) >> 16) == 0xABCD;
}

// The comparisons are strict, so rectangles that only touch do not overlap: {0,0,10,10} and
// {10,0,20,10} remain two entries of the changed list.
bool Overlap(const win::RECT& a, const win::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges count as contained, so a rectangle equal to a stored one needs no new entry.
bool Contains(const win::RECT& outer, const win::RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The palette of an 8-bit surface selected into a window DC for the length of a scope.
class PaletteSelection {
 public:
  // A null palette leaves m_previous null, and the destructor then does nothing. The last
  // argument, 1, selects the palette as a background palette; RealizePalette is what maps its
  // entries to the system palette.
  PaletteSelection(win::HDC dc, win::HPALETTE palette) : m_dc(dc) {
    if (palette != nullptr) {
      m_previous = win::SelectPalette(dc, palette, 1);
      win::RealizePalette(dc);
    }
  }
  // Must run before the DC is released, which is why the users of this class keep it in an inner
  // block that ends ahead of ReleaseDC.
  ~PaletteSelection() {
    if (m_previous != nullptr) win::SelectPalette(m_dc, m_previous, 1);
  }
  // A copy would select the previous palette back a second time when it is destroyed.
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  win::HDC m_dc;
  win::HPALETTE m_previous = nullptr;
};

// Each value gives a function of its own, so the table can hold plain function pointers. Values
// above 0x7FFFFFFF, such as the 0xABCD flags, become negative script integers, and IsFlag reads
// them back as unsigned.
template <std::uint32_t Value>
void SurfaceConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 67 to 86 in order.
const StaticMemberFunction kStatics[] = {
    &SurfaceConstant<0>,          &SurfaceConstant<2>,          &SurfaceConstant<3>,
    &SurfaceConstant<4>,          &SurfaceConstant<5>,          &SurfaceConstant<1>,
    &SurfaceConstant<0xABCD0020>, &SurfaceConstant<0xABCD0010>, &SurfaceConstant<0xABCD0040>,
    &SurfaceConstant<0x20504D42>, &SurfaceConstant<0x4745504A>, &SurfaceConstant<0x20474E50>,
    &SurfaceConstant<0xFF0000>,   &SurfaceConstant<0x00FF00>,   &SurfaceConstant<0x0000FF>,
    &SurfaceConstant<0xFFFFFF>,   &SurfaceConstant<0>,          &SurfaceConstant<0xC0C0C0>,
    &SurfaceConstant<0x808080>,   &SurfaceConstant<9>,
};

// CISurface has several base classes, so the object is identified by a run-time cast from its
// CIRefresh part. A null object answers false.
bool IsSurfaceRefresh(const CIRefresh* object) { return dynamic_cast<const CISurface*>(object) != nullptr; }

}  // namespace

void SetWindowObjectAccess(const WindowObjectAccess& access) { g_windowAccess = access; }
const WindowObjectAccess& GetWindowObjectAccess() { return g_windowAccess; }
const SurfaceClassServices& GetSurfaceClassServices() { return g_services; }

// Besides the script class, this installs the test by which other code recognises a surface among
// refreshable objects. The services are copied, so the caller's structure need not outlive the
// call.
void RegisterSurfaceClass(const SurfaceClassServices& services) {
  g_services = services;
  ScriptClassEntry entry;
  entry.create = &MakeSurface;
  entry.firstStaticId = kSurfaceFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSurface, entry);
  NeighbourHooks& hooks = GetNeighbourHooks();
  hooks.isSurface = &IsSurfaceRefresh;
  // Thread hooks that are already installed are kept. The attach hook stands for the pair: both
  // are set together or neither is.
  if (hooks.attachGraphicsThread == nullptr) {
    hooks.attachGraphicsThread = &AttachGraphicsThread;
    hooks.detachGraphicsThread = &DetachGraphicsThread;
  }
}

// The object starts without pixels. m_pixels stays null until CreateSurface runs, which is why so
// many methods test it first.
CISurface::CISurface(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      CIFontContainer(interpreter),
      CIRefresh(&interpreter, true),
      m_run(interpreter) {}

CISurface::CISurface(CInterpretor& interpreter) : CISurface(interpreter, interpreter.GetClassDescriptor(kClassSurface)) {}

// On the way through Destroy both handles are already null, so these deletes do nothing there;
// they count when the object is deleted directly.
CISurface::~CISurface() {
  ReleaseSprites();
  delete m_pixels;
  delete m_background;
}

// Separates the surface from its window and sprites before freeing the pixels they may use, then
// unregisters it. It ends with delete this, so the caller must not touch the object afterwards.
void CISurface::Destroy() {
  m_fillStyle.reset();
  m_penStyle.reset();
  if (m_owner != nullptr) {
    CISurfaceOwner* owner = m_owner;
    // Cleared before the owner is told, so that a call coming back from the owner during
    // ReleaseSurface finds a surface without a window.
    m_owner = nullptr;
    owner->ReleaseSurface();
  }
  ReleaseSprites();
  delete m_background;
  m_background = nullptr;
  delete m_pixels;
  m_pixels = nullptr;
  m_changed.reset();
  m_changedCount = 0;
  Unregister();
  CIBaseClassImpl::Destroy();
  delete this;
}

// When the deleted object is the one behind the owner window, the surface drops the link and
// answers true; its pixels stay usable. A deleted sprite is taken out of the image users, so that
// MarkImageUsers does not meet a dangling pointer.
bool CISurface::OnObjectDeleted(CIBaseClassImpl* object) {
  if (m_owner != nullptr && m_owner->GetOwnerObject() == object) {
    CISurfaceOwner* owner = m_owner;
    m_owner = nullptr;
    owner->ReleaseSurface();
    return true;
  }
  if (object != nullptr && object->GetClassId() == kClassSprite) RemoveImageUser(static_cast<CISprite*>(object));
  return false;
}

CFltList* CISurface::Filters() { return g_services.filters != nullptr ? g_services.filters(&m_run) : nullptr; }

// Sorts the arguments by kind, not by position: strings give the name, flags are combined, and
// other values fill width, height and depth in order. For (100, 0xABCD0020, 50) the result is
// width 100, height 50, depth missing and flags 0x0020. If a name is given, the numbers are not
// used.
void CISurface::Construct() {
  const std::int32_t count = m_run.GetArgumentCount();
  std::uint32_t flags = 0;
  const char* name = nullptr;
  std::int32_t numbers[3] = {MISSING_INT, MISSING_INT, MISSING_INT};
  std::int32_t numberCount = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const CValue* value = m_run.GetArgument(i);
    if (value->GetKind() == ValueKind::String) {
      name = value->GetStringOrEmpty();
    } else if (IsFlag(value)) {
      flags |= static_cast<std::uint32_t>(value->GetInt()) & 0xFFFF;
    } else {
      // The test comes before the store because numbers has three places; the code relies on
      // RaiseError not returning. A defaulted argument still takes its place, so (default, 50)
      // sets the height and leaves the width missing.
      if (numberCount == 3) m_run.RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
      numbers[numberCount++] = value->IsDefault() ? MISSING_INT : m_run.GetIntArgument(i);
    }
  }
  if (name != nullptr) {
    LoadFromName(name, flags);
  } else {
    CreateSurface(numbers[0], numbers[1], numbers[2], flags);
  }
}

// The members follow the surface that was really made, not the values asked for. m_pixels must
// hold a valid surface here.
void CISurface::ReadBack() {
  cSurface* surface = m_pixels->GetSurface();
  m_width = surface->Width();
  m_height = surface->Height();
  m_depth = surface->Bpp();
}

// Makes or remakes the pixels, then resets the drawing state and fills with white. A depth of 0 or
// a missing one means the screen depth, while a width or height of 0 is passed on as given.
void CISurface::CreateSurface(std::int32_t width, std::int32_t height, std::int32_t depth, std::uint32_t flags) {
  if (depth == 0 || depth == MISSING_INT) depth = m_run.GetScreenDepthValue();
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
    m_run.RaiseError(ScriptError::UNSUPPORTED_DEPTH);
  cSurfaceHandle* prototype = nullptr;
  // The kind and option chosen here are read back from the handle by Recreate, so a resized
  // surface is made in the same way.
  GetPrototypeSurface(&prototype, depth, (flags & SURFACE_FLAG_WINDOW) ? 2 : 1,
                      (flags & SURFACE_FLAG_DIRECTDRAW) ? 2 : 0);
  if (prototype == nullptr) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  // An existing handle object is reused, since sprites may hold pointers to it.
  if (m_pixels == nullptr) {
    m_pixels = NewSurfaceHandle();
    if (m_pixels == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  // A missing width becomes 640 and a missing height 480, each independently of the other.
  m_pixels->Create(width == MISSING_INT ? 640 : width, height == MISSING_INT ? 480 : height, prototype);
  if (!m_pixels->IsValid()) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  // An 8-bit surface keeps the thread's default palette unless the application has one of its own.
  if (m_pixels->GetSurface()->Bpp() == 8 && m_run.GetContainer() != nullptr) {
    if (cPalette* palette = m_run.GetContainer()->GetPalette()) m_pixels->SetPalette(palette, 0);
  }
  // The size must be known before the reset: its fill is skipped while width or height is 0, and
  // covers the area these members give.
  ReadBack();
  ResetDrawingState(1, 0xFFFFFF, 0);
  Create();
}

// Turns the creation flags into the loader's mode. No flag gives 3, 0x0020 gives 1, 0x0010 gives 2
// and both together give 0. The callers take a zero result as failure.
int CISurface::LoadStreamInto(cSurfaceHandle* handle, CInputStream* stream, std::uint32_t flags) {
  int mode = (flags & SURFACE_FLAG_IMAGE_PALETTE) ? 1 : 3;
  if (flags & SURFACE_FLAG_IMAGE_DEPTH) mode &= ~1;
  return LoadImageIntoSurface(Filters(), handle, stream, mode, nullptr);
}

// Looks for an image element of that name in the application first, then for a resource of the
// container. Without a container the name is opened directly as a file.
void CISurface::LoadFromName(const char* name, std::uint32_t flags) {
  if (name == nullptr || *name == '\0') m_run.RaiseError(ScriptError::NO_FILE_NAME);
  m_run.SelectScriptModule();
  CAppContainer* container = m_run.GetContainer();
  if (container != nullptr) {
    if (CElement* element = container->FindElement(name, 1, 1)) {
      // An element without a bank, or in a bank of another type, does not end the search; the name
      // is then tried as a resource.
      if (element->GetBank() != nullptr && element->GetBank()->GetType() == 1) {
        LoadFromElement(element);
        return;
      }
    }
  }
  // The loader needs an existing handle to load into, so a small surface is made first. Its 32 by
  // 32 size is provisional: ReadBack replaces it after the load.
  CreateSurface(32, 32, 0, flags);
  Invalidate();
  std::unique_ptr<CInputStream> stream;
  if (container != nullptr) {
    stream.reset(container->OpenResource(name, 1, 1));
  } else {
    auto file = std::make_unique<CFileInputStream>();
    // If the file cannot be opened, stream stays empty and the check below raises the same error
    // as for a missing resource.
    if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
  }
  if (!stream) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  // An image that is found but cannot be decoded is as good as missing.
  const int loaded = LoadStreamInto(m_pixels, stream.get(), flags);
  stream.reset();
  if (!loaded || !m_pixels->IsValid()) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  // The size is read again before marking, because MarkAllDirty would otherwise cover just the 32
  // by 32 area.
  ReadBack();
  MarkAllDirty();
  Create();
}

// Copies the decoded image of an element into a surface of the same size and depth. Once
// LoadElement has succeeded, it must be matched by UnloadElement, also when the image is invalid
// or CreateSurface raises an error.
void CISurface::LoadFromElement(CElement* element) {
  CBank* bank = element->GetBank();
  const std::int32_t index = element->GetIndex();
  if (bank == nullptr || !bank->LoadElement(index, 0)) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  cSurfaceHandle* image = g_services.elementImage != nullptr ? g_services.elementImage(element) : nullptr;
  if (image == nullptr || !image->IsValid()) {
    bank->UnloadElement(index);
    m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  }
  cSurface* s = image->GetSurface();
  // CreateSurface reports errors by raising them; the element is unloaded here and the error
  // passed on unchanged.
  try {
    CreateSurface(s->Width(), s->Height(), s->Bpp(), 0);
  } catch (...) {
    bank->UnloadElement(index);
    throw;
  }
  // The copy has to be finished before the unload, since the image belongs to the loaded element.
  image->CopyTo(m_pixels);
  bank->UnloadElement(index);
  // Called with fill 0, because a fill at this point would wipe out the picture just copied.
  ResetDrawingState(0, 0xFFFFFF, 0);
  Create();
}

// Puts the drawing members back to their defaults and detaches the sprites. A non-zero fill also
// paints the surface in the background colour; callers that have just put a picture in pass 0.
void CISurface::ResetDrawingState(std::int32_t fill, win::COLORREF background, win::COLORREF pen) {
  m_autoBack = 1;
  m_autoRefresh = 1;
  m_locked = 0;
  if (m_pixels != nullptr) MarkAllDirty();
  SetFont(GetDefaultScriptFont(m_run));
  m_backgroundColour = background;
  m_penColour = pen;
  m_transparent = m_drawMode = m_drawLevel = m_antialias = m_fillKind = m_penKind = 0;
  m_x = m_y = 0;
  m_penSize = 1;
  m_plainPen = 1;
  m_fillPath = 0;
  m_fillStyle.reset();
  m_penStyle.reset();
  if (m_pixels != nullptr) m_pixels->SetOrigin(0, 0);
  // The sprites leave the surface; a visible one leaves a ghost until the next pass.
  RemoveAllSprites(false);
  m_spritesChanged = 1;
  SetDirty();
  if (fill && m_width > 0 && m_height > 0 && m_pixels != nullptr) {
    if (!m_locked) MarkWhole();
    m_pixels->FillRect(0, 0, m_width, m_height, m_backgroundColour);
  }
}

// Replaces the pixels by a surface of the new size and depth, keeping the picture. Answers 1 when
// the pixels were replaced and 0 when they were left as they were.
std::int32_t CISurface::Recreate(std::int32_t width, std::int32_t height, std::int32_t depth) {
  if (m_pixels == nullptr) return 0;
  const int kind = m_pixels->GetCreationKind(), option = m_pixels->GetCreationOption();
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, depth, kind, option);
  if (prototype == nullptr) {
    // No prototype exists for the wanted depth. With an unchanged size nothing remains to be done;
    // otherwise the resize goes on in the old depth.
    if (width == m_width && height == m_height) return 0;
    GetPrototypeSurface(&prototype, m_depth, kind, option);
    if (prototype == nullptr) return 0;
  }
  cPalette* appPalette = m_run.GetContainer() != nullptr ? m_run.GetContainer()->GetPalette() : nullptr;
  // The new pixels go into the same handle object: sprites keep pointers to it.
  auto remake = [&](cSurfaceHandle* handle) {
    // The new surface is completed in a temporary handle, so a failed creation leaves the old
    // pixels in place.
    cSurfaceHandle fresh;
    fresh.Create(width, height, prototype);
    if (!fresh.IsValid()) return false;
    if (fresh.GetSurface()->Bpp() == 8 && appPalette != nullptr) fresh.SetPalette(appPalette, 0);
    // Cleared before the copy, so that any part the old picture does not cover shows the
    // background colour.
    fresh.Clear(m_backgroundColour);
    handle->CopyTo(&fresh);
    SurfacePoint origin{0, 0};
    handle->GetOrigin(&origin);
    // The temporary gives up its surface before it goes out of scope. The origin was read
    // beforehand and is set again after the exchange, so that it survives the new pixels.
    handle->Attach(fresh.Detach());
    handle->SetOrigin(origin.x, origin.y);
    return true;
  };
  if (!remake(m_pixels)) return 0;
  if (m_background != nullptr) remake(m_background);
  // The window was attached to the old pixels, so the new ones are attached again.
  if (m_owner != nullptr && m_owner->GetOwnerWindowHandle() != nullptr)
    m_pixels->AttachWindow(m_owner->GetOwnerWindowHandle());
  ReadBack();
  return 1;
}

void CISurface::SetOwnerWindow(CISurfaceOwner* owner) {
  m_owner = owner;
  if (owner != nullptr && owner->GetOwnerWindowHandle() != nullptr && m_pixels != nullptr)
    m_pixels->AttachWindow(owner->GetOwnerWindowHandle());
}

// Runs on each size change of the owner. An equal size returns at once, which spares the cost of
// rebuilding the pixels; the depth is kept.
void CISurface::OnOwnerResized(std::int32_t width, std::int32_t height) {
  if (width == m_width && height == m_height) return;
  Recreate(width, height, m_depth);
  SetDirty();
}

// A plain colour replaces a styled pen: the style is dropped and the pen state worked out again.
// Without a style the colour alone changes.
void CISurface::SetColor(win::COLORREF colour) {
  m_penColour = colour;
  if (m_penStyle) {
    m_penStyle.reset();
    m_penKind = 0;
    UpdatePenState();
  }
}

void CISurface::SetFontObject(CIFont* font) { SetFont(font); }

// Null for depths above 8, which PaletteSelection takes as nothing to select.
win::HPALETTE CISurface::GetGdiPalette() {
  if (m_pixels == nullptr || m_depth > 8) return nullptr;
  return GetPaletteGdiHandle(m_pixels->GetPaletteObject());
}

// Change marking -----------------------------------------------------------------------------------

void CISurface::AddDirtyRect(const win::RECT& given) {
  if (m_owner == nullptr) return;
  // Corners may come in either order: {10,10,0,0} becomes {0,0,10,10}. The tests below need left
  // <= right and top <= bottom.
  win::RECT rect{std::min(given.left, given.right), std::min(given.top, given.bottom),
                 std::max(given.left, given.right), std::max(given.top, given.bottom)};
  if (!m_changed) {
    m_changed.reset(new (std::nothrow) win::RECT[kMaxChangedRects]());
    if (!m_changed) return;
  }
  for (;;) {
    bool restart = false;
    for (std::int32_t i = 0; i < m_changedCount; ++i) {
      win::RECT& stored = m_changed[i];
      if (!Overlap(rect, stored)) continue;
      if (Contains(stored, rect)) return;
      rect = {std::min(rect.left, stored.left), std::min(rect.top, stored.top), std::max(rect.right, stored.right),
              std::max(rect.bottom, stored.bottom)};
      // The last entry fills the gap, as the order of the list has no meaning. The scan then
      // starts again, because the grown rectangle may now reach entries already passed; each
      // restart removes one entry, so the loop ends.
      stored = m_changed[--m_changedCount];
      restart = true;
      break;
    }
    if (restart) continue;
    if (m_changedCount < kMaxChangedRects) {
      m_changed[m_changedCount++] = rect;
      return;
    }
    // The list is full, so its 1024 entries are replaced by their common bounds. The loop then
    // runs once more to merge the new rectangle with that entry or append it. More is repainted
    // than needed, but no change is lost.
    win::RECT all = m_changed[0];
    for (std::int32_t i = 1; i < m_changedCount; ++i) {
      const win::RECT& r = m_changed[i];
      all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
             std::max(all.bottom, r.bottom)};
    }
    m_changed[0] = all;
    m_changedCount = 1;
  }
}

// While locked, drawing does not mark: LockMember has already marked the locked area once.
// InvalidateCoords itself ignores the lock.
void CISurface::Mark(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (m_locked) return;
  InvalidateCoords(x1, y1, x2, y2);
}

void CISurface::InvalidateArea(const win::RECT& rect) { InvalidateCoords(rect.left, rect.top, rect.right, rect.bottom); }

// Records the area for the window, lets the sprites react when auto back is on, and notes a
// pending refresh. The sprite step gets the full 64-bit values; the stored rectangle is clamped.
void CISurface::InvalidateCoords(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (m_owner != nullptr) AddDirtyRect({Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2)});
  if (m_autoBack) RestoreUnderSprites(x1, y1, x2, y2);
  SetDirty();
}

// Adds to the window's list alone, without requesting a refresh, so callers that need one call
// SetDirty themselves.
void CISurface::MarkAllDirty() {
  if (m_pixels != nullptr) AddDirtyRect({0, 0, m_width, m_height});
}

void CISurface::EraseArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t mark) {
  if (w <= 0 || h <= 0 || m_pixels == nullptr) return;
  // The mark precedes the fill because it may run RestoreUnderSprites over the same area, and the
  // erased colour must be what remains. With mark 0 the fill is silent.
  if (mark && !m_locked) InvalidateCoords(x, y, std::int64_t{x} + w, std::int64_t{y} + h);
  m_pixels->FillRect(x, y, w, h, m_backgroundColour);
}

// Refresh ----------------------------------------------------------------------------------------------

std::int32_t CISurface::IsDirty() { return m_autoRefresh && m_refreshPending ? 1 : 0; }

// The pending state is remembered in both modes, but the interpreter is told just when auto
// refresh is on.
std::int32_t CISurface::SetDirty() {
  m_refreshPending = 1;
  if (m_autoRefresh) m_run.SetRefreshPending(1);
  return 1;
}

std::int32_t CISurface::HasWindow() { return m_owner != nullptr ? 1 : 0; }

// The sprite pass comes before the painting, so that what it draws reaches the window in the same
// refresh. If auto back is off, m_spritesChanged stays set and the pass waits for a later refresh.
void CISurface::Refresh() {
  m_refreshPending = 0;
  if (m_spritesChanged && m_autoBack) {
    EraseDirtySprites();
    CommitSprites();
    SaveSpriteBackgrounds();
    DrawPendingSprites();
    m_spritesChanged = 0;
  }
  if (m_owner != nullptr) PaintChangedRects();
  MarkImageUsers();
  // Cleared again because the steps above may have set it through SetDirty, which would ask for
  // another refresh straight away.
  m_refreshPending = 0;
  m_dirty = 0;
}

// Copies the listed areas to the same positions in the owner window, then empties the list. The
// list is emptied even when no window or DC could be had.
void CISurface::PaintChangedRects() {
  if (m_changedCount == 0 || m_owner == nullptr || m_pixels == nullptr) return;
  if (m_run.IsRefreshInProgress() && m_run.GetVBSync()) m_pixels->WaitVerticalBlank();
  const win::HWND window = m_owner->GetOwnerWindowHandle();
  win::HDC dc = window != nullptr ? win::GetDC(window) : nullptr;
  if (dc != nullptr) {
    {
      // This block ends before ReleaseDC, so the palette is restored and the target handle
      // destroyed while the DC is still held.
      PaletteSelection palette(dc, m_depth <= 8 ? GetGdiPalette() : nullptr);
      cSurfaceHandle target;
      target.CreateFromDC(dc);
      // False means that nothing was painted, for few rectangles or a failed step, and each
      // rectangle is then copied on its own.
      if (!PaintThroughClip(dc, &target)) {
        for (std::int32_t i = 0; i < m_changedCount; ++i) {
          const win::RECT& r = m_changed[i];
          m_pixels->BlitTo(&target, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, 0);
        }
      }
    }
    win::ReleaseDC(window, dc);
  }
  // The array is freed, not just emptied: 1024 rectangles of 16 bytes take 16 KB, which an
  // unchanged surface need not hold. AddDirtyRect allocates it again.
  m_changed.reset();
  m_changedCount = 0;
}

// Many changed rectangles are copied in one transfer of their bounds, clipped to the region they
// make: the same pixels reach the window as with one copy per rectangle, at the cost of one.
bool CISurface::PaintThroughClip(win::HDC dc, cSurfaceHandle* target) {
  constexpr std::int32_t kFewRects = 8;
  if (m_changedCount <= kFewRects) return false;
  std::vector<char> data;
  try {
    // RGNDATA is a header followed directly by the rectangles. For 9 of them that makes 32 + 9 *
    // 16 = 176 bytes.
    data.resize(sizeof(win::RGNDATAHEADER) + sizeof(win::RECT) * static_cast<std::size_t>(m_changedCount));
  } catch (const std::bad_alloc&) {
    return false;
  }
  win::RGNDATAHEADER header{};
  header.dwSize = sizeof header;
  header.iType = win::RDH_RECTANGLES;
  header.nCount = static_cast<win::DWORD>(m_changedCount);
  win::RECT bounds = m_changed[0];
  for (std::int32_t i = 0; i < m_changedCount; ++i) {
    const win::RECT& r = m_changed[i];
    bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
              std::max(bounds.bottom, r.bottom)};
    std::memcpy(data.data() + sizeof header + sizeof(win::RECT) * static_cast<std::size_t>(i), &r, sizeof r);
  }
  header.rcBound = bounds;
  std::memcpy(data.data(), &header, sizeof header);
  win::HRGN region =
      win::ExtCreateRegion(nullptr, static_cast<win::DWORD>(data.size()), reinterpret_cast<const win::RGNDATA*>(data.data()));
  if (region == nullptr) return false;
  const bool clipped = win::SelectClipRgn(dc, region) != win::ERROR;
  // SelectClipRgn works with a copy of the region, so the region can be deleted here whether or
  // not the selection succeeded.
  win::DeleteObject(region);
  if (!clipped) return false;
  m_pixels->BlitTo(target, bounds.left, bounds.top, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, 0, 0, 0, 0);
  // Removes the clip, which could otherwise restrict later drawing through this DC.
  win::SelectClipRgn(dc, nullptr);
  return true;
}

// Paints from the pixels whatever the changed list holds, and leaves that list alone. A null dc
// means one is got from the window and released here; a null source means the whole surface.
void CISurface::PaintToWindow(win::HDC dc, const win::RECT* clip, const win::RECT* source) {
  if (m_owner == nullptr || m_pixels == nullptr) return;
  const win::HWND window = m_owner->GetOwnerWindowHandle();
  // The clip just decides whether to paint: if it misses the client area, nothing is copied. It
  // does not narrow the copy, which source governs.
  if (clip != nullptr) {
    win::RECT client{};
    if (window == nullptr || !win::GetClientRect(window, &client)) return;
    const win::RECT c = *clip;
    if (!(c.left < client.right && client.left < c.right && c.top < client.bottom && client.top < c.bottom)) return;
  }
  win::HDC own = nullptr;
  if (dc == nullptr) {
    if (window == nullptr || (own = win::GetDC(window)) == nullptr) return;
    dc = own;
  }
  {
    // The palette is selected into a DC got here; a DC handed in by the caller keeps its own.
    PaletteSelection palette(dc, own != nullptr && m_depth <= 8 ? GetGdiPalette() : nullptr);
    cSurfaceHandle target;
    target.CreateFromDC(dc);
    const win::RECT r = source != nullptr ? *source : win::RECT{0, 0, m_width, m_height};
    m_pixels->BlitTo(&target, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, 0);
  }
  if (own != nullptr) win::ReleaseDC(window, own);
}

// Marks the whole area once and then suspends marking, so that many drawings cost one mark. An
// area entirely outside the surface returns early and leaves the surface unlocked.
void CISurface::LockMember() {
  if (m_autoRefresh) m_run.RaiseError(ScriptError::AUTO_REFRESH_ON);
  std::int64_t x = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
  std::int64_t y = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
  std::int64_t w = m_run.IsArgumentMissing(2) ? m_width : m_run.GetIntArgument(2);
  std::int64_t h = m_run.IsArgumentMissing(3) ? m_height : m_run.GetIntArgument(3);
  if (x >= m_width || x + w <= 0 || y >= m_height || y + h <= 0) return;
  // Clips to the surface, in 64 bits so that the sums cannot overflow. x = -10 with w = 50 becomes
  // x = 0 with w = 40; on a surface 100 wide, x = 80 with w = 50 is cut to w = 20.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  w = std::min(w, m_width - x);
  h = std::min(h, m_height - y);
  if (m_owner != nullptr) AddDirtyRect({Clamp32(x), Clamp32(y), Clamp32(x + w), Clamp32(y + h)});
  if (m_autoBack) RestoreUnderSprites(x, y, x + w, y + h);
  m_locked = 1;
}

void CISurface::EraseRectMember() {
  std::int64_t x = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
  std::int64_t y = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
  std::int64_t w = m_run.IsArgumentMissing(2) ? m_width : m_run.GetIntArgument(2);
  std::int64_t h = m_run.IsArgumentMissing(3) ? m_height : m_run.GetIntArgument(3);
  if (x >= m_width || y >= m_height) return;
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  w = std::min(w, m_width - x);
  h = std::min(h, m_height - y);
  // Catches areas left of or above the surface: x = -30 with w = 20 has become w = -10. After this
  // test the values lie within the surface and the casts below lose nothing.
  if (w <= 0 || h <= 0) return;
  EraseArea(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(w),
            static_cast<std::int32_t>(h), 1);
}

// Answers the simple members itself and hands the others on: text members by name, remaining ids
// from 1 to 65 to the drawing members, anything else to the base class. The surface must have
// pixels, whichever member is called.
void CISurface::CallMember(std::int32_t member_id) {
  if (m_pixels == nullptr) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  CValue* result = m_run.ResultCell();
  // Reduces a non-zero argument to 1, so that the Is members answer exactly 0 or 1.
  auto flagArgument = [&](std::int32_t index) { return m_run.GetIntArgument(index) != 0 ? 1 : 0; };
  switch (static_cast<SurfaceMember>(member_id)) {
    case SurfaceMember::SetAutoBack:
      m_autoBack = flagArgument(0);
      return;
    case SurfaceMember::SetAutoRefresh:
      m_autoRefresh = flagArgument(0);
      return;
    case SurfaceMember::IsAutoBack:
      result->SetInt(m_autoBack);
      return;
    case SurfaceMember::IsAutoRefresh:
      result->SetInt(m_autoRefresh);
      return;
    case SurfaceMember::Refresh:
      // Scripts may refresh by hand just when auto refresh is off; otherwise the call is an error,
      // not a no-op.
      if (m_autoRefresh) m_run.RaiseError(ScriptError::AUTO_REFRESH_ON);
      if (m_refreshPending) Refresh();
      return;
    case SurfaceMember::Lock:
      LockMember();
      return;
    case SurfaceMember::Unlock:
      m_locked = 0;
      // LockMember marked its area without requesting a refresh, and drawing while locked
      // requested none through Mark, so the request is made here.
      SetDirty();
      return;
    case SurfaceMember::GetPixelWidth:
      result->SetInt(m_width);
      return;
    case SurfaceMember::GetPixelHeight:
      result->SetInt(m_height);
      return;
    case SurfaceMember::GetDepth:
      result->SetInt(m_depth);
      return;
    case SurfaceMember::GetXPos:
      result->SetInt(m_x);
      return;
    case SurfaceMember::GetYPos:
      result->SetInt(m_y);
      return;
    case SurfaceMember::GetFont:
      if (CIFont* font = GetFont()) {
        result->SetObject(font);
      } else {
        result->SetInt(0);
      }
      return;
    case SurfaceMember::SetFont: {
      const CValue* first = m_run.GetArgument(0);
      // The argument is a font object, or else a face name and size from which a new font is
      // built. Missing values give Arial and 16.
      if (m_run.GetArgumentCount() > 0 && first->IsObjectOfClass(kClassFont)) {
        SetFont(static_cast<CIFont*>(first->GetObject()));
        return;
      }
      CIFont* font = NewFontObject(m_run);
      if (font == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
      const char* face = m_run.GetArgumentCount() > 0 && first->GetKind() == ValueKind::String
                             ? first->GetStringOrEmpty()
                             : "Arial";
      const std::int32_t size = m_run.IsArgumentMissing(1) ? 16 : m_run.GetIntArgument(1);
      font->SetFaceAndSize(face, size);
      SetFont(font);
      return;
    }
    case SurfaceMember::SetBackgroundColor: {
      // Script colours have red in the high byte: 0xFF8000 becomes 0x0080FF. The default white
      // reads the same both ways and needs no swap.
      const win::COLORREF colour =
          m_run.IsArgumentMissing(0) ? 0xFFFFFF : SwapRedBlue(static_cast<std::uint32_t>(m_run.GetIntArgument(0)));
      // A window surface leaves the change to its owner instead of setting its own member here.
      if (m_owner != nullptr) {
        m_owner->ApplyBackColor(colour);
      } else {
        m_backgroundColour = colour;
      }
      return;
    }
    case SurfaceMember::GetBackgroundColor:
      result->SetInt(static_cast<std::int32_t>(SwapRedBlue(m_backgroundColour)));
      return;
    case SurfaceMember::EraseRect:
      EraseRectMember();
      return;
    case SurfaceMember::Write:
    case SurfaceMember::WriteLn:
    case SurfaceMember::DrawText:
    case SurfaceMember::GetStringWidth:
    case SurfaceMember::GetStringHeight:
      CallTextMember(member_id);
      return;
    case SurfaceMember::SetWrapping:
      m_wrapping = flagArgument(0);
      return;
    case SurfaceMember::IsWrapping:
      result->SetInt(m_wrapping);
      return;
    default:
      break;
  }
  if (member_id >= 1 && member_id <= 65) {
    CallDrawingMember(member_id);
    return;
  }
  CIBaseClassImpl::CallMember(member_id);
}
