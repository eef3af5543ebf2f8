// CISprite: construction, picture sources, the box and the transformed image, and the members.
#include "graphics/sprite_class.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/sprite_members.h"
#include "engine/services/app_container.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"
#include "platform/base/clock.h"
#include "player/imagefiles/image_codec.h"

namespace {

// RegisterSpriteClass fills these hooks, and each is tested for null before it is called. Without
// elementImage, every image bank element given to SetImage raises SPRITE_IMAGE; without
// elementHotSpot, the hot spot of a bank element is 0,0.
SpriteClassServices g_services;

CIBaseClassImpl* MakeSprite(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISprite(interpreter, descriptor);
}

// One instantiation per constant, so that kStatics can hold plain function pointers.
template <std::int32_t Value>
void SpriteConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Ids 58 to 69 in order.
const StaticMemberFunction kStatics[] = {
    &SpriteConstant<2>, &SpriteConstant<3>, &SpriteConstant<4>, &SpriteConstant<0>,
    &SpriteConstant<1>, &SpriteConstant<2>, &SpriteConstant<3>, &SpriteConstant<4>,
    &SpriteConstant<5>, &SpriteConstant<9>, &SpriteConstant<static_cast<std::int32_t>(0xABCD0001u)>,
    &SpriteConstant<-1>,
};

// Sizes, hot spots and offsets stay within this distance of 0 before they are truncated, so a huge
// scale or position can neither overflow nor convert out of range.
constexpr double kCoordinateLimit = 1073741824.0;

// std::clamp passes NaN through, and converting NaN to an integer is undefined, so it becomes 0
// first.
double Clamped(double v) {
  if (std::isnan(v)) return 0.0;
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Rounds towards zero: 2.7 gives 2 and -2.7 gives -2. The result is small enough that the 64-bit
// sums of positions and corners in UpdateBounds cannot overflow.
std::int64_t Trunc(double v) { return static_cast<std::int64_t>(Clamped(v)); }

std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The corner offset of a side of length v under the factor t.
std::int64_t CornerOffset(double v, double t) { return Trunc(t >= 0 ? v * t + (1 - t) : v * t - (t + 1)); }

// Right and bottom edges are exclusive, so areas that only touch do not overlap: 0 to 10 against
// 10 to 20 fails on b.left < x2, as 10 < 10 is false.
bool BoxesOverlap(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, const SpriteBox& b) {
  return x1 < b.right && b.left < x2 && y1 < b.bottom && b.top < y2;
}

}  // namespace

CFltList* SpriteFilters(CInterpretor* interpreter) {
  return g_services.filters != nullptr ? g_services.filters(interpreter) : nullptr;
}

// The entry keeps a pointer to kStatics, which lives as long as the program. The position of a
// function in that table gives its id, counted from firstStaticId.
void RegisterSpriteClass(const SpriteClassServices& services) {
  g_services = services;
  ScriptClassEntry entry;
  entry.create = &MakeSprite;
  entry.firstStaticId = kSpriteFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSprite, entry);
}

// The new sprite has no surface and is in no list; Construct and SetImage do that later. The back
// pointer in m_state leads from a list entry to its sprite.
CISprite::CISprite(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      m_run(interpreter),
      m_privateData(CValue::InitForInterpreter(interpreter.Services())) {
  m_state.sprite = this;
  m_privateData.SetInt(0);
}

// Defined here because the unique_ptr members need complete types, which the header only declares
// forward. Locks, image users and the list entry are given up in Destroy, not here.
CISprite::~CISprite() = default;

void CISprite::Unlock(const ElementRef& ref) {
  if (ref.IsSet()) ref.bank->UnlockElement(ref.index);
}

// Undoes everything the sprite holds elsewhere before it frees itself. No member may be touched
// after this call, because it ends in delete this.
void CISprite::Destroy() {
  if (m_surface != nullptr) {
    // The surface is told of the change while the sprite is still its own. The entry must then
    // leave the list, since m_state is part of this object and dies with it.
    m_surface->SpriteChanged(&m_state);
    m_surface->RemoveSprite(&m_state, false);
    m_surface = nullptr;
  }
  FreeAnimation();
  // Must run before the two surface pointers are cleared, as it reads them to find where the
  // sprite is registered.
  LeaveAllImageUsers();
  m_currentImageSurface = m_pendingImageSurface = nullptr;
  Unlock(m_currentElement);
  // When both slots name the same element they share one lock, so it is given back once only.
  if (!(m_pendingElement == m_currentElement)) Unlock(m_pendingElement);
  Unlock(m_currentAnimElement);
  if (!(m_pendingAnimElement == m_currentAnimElement)) Unlock(m_pendingAnimElement);
  m_currentElement = m_pendingElement = m_currentAnimElement = m_pendingAnimElement = {};
  m_transformed.reset();
  m_currentImage = m_pendingImage = nullptr;
  m_privateData.SetInt(0);
  CIBaseClassImpl::Destroy();
  delete this;
}

// Answers true only when the object is the surface the sprite is placed on. Losing the Surface
// used as its picture just drops that picture and answers false.
bool CISprite::OnObjectDeleted(CIBaseClassImpl* object) {
  if (object == nullptr) return false;
  if (object == m_surface) {
    m_surface->RemoveSprite(&m_state, true);
    m_surface = nullptr;
    return true;
  }
  if (object == m_currentImageSurface || object == m_pendingImageSurface) ForgetImageSurface(static_cast<CISurface*>(object));
  return false;
}

// Drops the borrowed image pointers of a Surface that is the sprite's picture. It does not call
// RemoveImageUser, and the pending box keeps its last value.
void CISprite::ForgetImageSurface(CISurface* surface) {
  if (surface == nullptr) return;
  bool touched = false;
  if (surface == m_currentImageSurface) {
    m_currentImageSurface = nullptr;
    m_currentImage = nullptr;
    touched = true;
  }
  if (surface == m_pendingImageSurface) {
    m_pendingImageSurface = nullptr;
    m_pendingImage = nullptr;
    // The transformed image was made from the pending image, so it goes with it; otherwise
    // DrawnImage would still return it.
    m_transformed.reset();
    touched = true;
  }
  if (touched && m_surface != nullptr && m_surface != surface) Changed();
}

// Accepts an optional Surface or window, then either nothing or x, y and image. An object in the
// first place moves the other arguments along by one; without it the surface of the current window
// is used.
void CISprite::Construct() {
  const std::int32_t count = m_run.GetArgumentCount();
  std::int32_t first = 0;
  CISurface* surface = nullptr;
  const CValue* value = count > 0 ? m_run.GetArgument(0) : nullptr;
  if (value != nullptr && value->GetKind() == ValueKind::Object) {
    CIBaseClassImpl* object = value->GetObject();
    if (object != nullptr && object->GetClassId() == kClassSurface) {
      surface = static_cast<CISurface*>(object);
    } else if (object != nullptr && object->GetClassId() == kClassWindow &&
               GetWindowObjectAccess().surfaceOf != nullptr) {
      surface = GetWindowObjectAccess().surfaceOf(object);
    } else {
      m_run.RaiseError(ScriptError::WRONG_CLASS);
    }
    first = 1;
  } else if (CIBaseClassImpl* window = m_run.GetCurrentWindow();
             window != nullptr && GetWindowObjectAccess().surfaceOf != nullptr) {
    surface = GetWindowObjectAccess().surfaceOf(window);
  }
  if (surface == nullptr) m_run.RaiseError(ScriptError::NO_SPRITE_SURFACE);
  // For example, a Surface plus x, y and image is 4 - 1 = 3 and SetImage starts at argument 1; x,
  // y and image alone is 3 - 0 = 3 and it starts at 0. Two plain arguments raise the error.
  if (count - first != 0 && count - first != 3) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  // Set before SetImage runs, because SetImage adds the sprite to the list of m_surface.
  m_surface = surface;
  Create();
  if (count - first == 3) SetImage(first);
}

// The picture ---------------------------------------------------------------------------------------

void CISprite::LeaveImageUsers(CISurface* keep) {
  // The sprite stays a user of the Surface it shows until the next commit replaces it.
  if (m_pendingImageSurface != nullptr && m_pendingImageSurface != keep &&
      m_pendingImageSurface != m_currentImageSurface)
    m_pendingImageSurface->RemoveImageUser(this);
}

// A Surface held in both slots is left once, just as Destroy unlocks a shared element once.
void CISprite::LeaveAllImageUsers() {
  if (m_currentImageSurface != nullptr) m_currentImageSurface->RemoveImageUser(this);
  if (m_pendingImageSurface != nullptr && m_pendingImageSurface != m_currentImageSurface)
    m_pendingImageSurface->RemoveImageUser(this);
}

// Reads position and picture into locals, and writes the position, hot spot and picture slots only
// at the end, so an error while reading arguments or loading an element leaves those as they were.
// A sprite already listed changes only its pending side; one not yet listed sets both sides and
// joins the list.
void CISprite::SetImage(std::int32_t first) {
  std::int32_t x = m_pendingX, y = m_pendingY;
  if (!m_run.IsArgumentMissing(first)) x = m_run.GetIntArgument(first);
  if (!m_run.IsArgumentMissing(first + 1)) y = m_run.GetIntArgument(first + 1);
  std::int32_t hotX = m_pendingHotX, hotY = m_pendingHotY;
  m_run.SelectScriptModule();
  ElementRef element = m_pendingElement, animElement = m_pendingAnimElement;
  bool lockedImage = false, lockedAnim = false;
  CISurface* imageSurface = m_pendingImageSurface;
  cSurfaceHandle* image = m_pendingImage;
  const CValue* value = m_run.GetArgumentCount() > first + 2 ? m_run.GetArgument(first + 2) : nullptr;
  // A missing or default image keeps the present picture, so the call only moves the sprite.
  if (value != nullptr && !value->IsDefault()) {
    const ValueKind kind = value->GetKind();
    if (kind == ValueKind::Integer || kind == ValueKind::Real || kind == ValueKind::String) {
      // The value is looked up as an image element first and as an animation element only if that
      // finds nothing.
      if (CElement* found = m_run.FindBankElement(*value, 1, 1); found != nullptr && found->GetBank() != nullptr) {
        CBank* bank = found->GetBank();
        const ElementRef ref{bank, found->GetIndex()};
        // Same place and same element means nothing to do. Returning here, before LockElement,
        // keeps the lock count right; a sprite whose pending image is null goes on and loads it
        // again.
        if (x == m_pendingX && y == m_pendingY && ref == m_pendingElement && m_pendingImage != nullptr) return;
        if (!bank->LoadElement(ref.index, 0) || !bank->LockElement(ref.index))
          m_run.RaiseError(ScriptError::SPRITE_IMAGE);
        cSurfaceHandle* decoded = g_services.elementImage != nullptr ? g_services.elementImage(found) : nullptr;
        if (decoded == nullptr || !decoded->IsValid()) {
          // The lock was taken just above and no slot records it yet, so it has to be given back
          // before the error is raised.
          bank->UnlockElement(ref.index);
          m_run.RaiseError(ScriptError::SPRITE_IMAGE);
        }
        // Tells Settle that this call took a lock, which may be one too many if the element was
        // already held.
        lockedImage = true;
        LeaveImageUsers(nullptr);
        // A bank element brings its own hot spot, which replaces any set earlier by SetHotSpot.
        hotX = hotY = 0;
        if (g_services.elementHotSpot != nullptr) g_services.elementHotSpot(found, &hotX, &hotY);
        // The old animation is freed only after the new image has proved valid, so a failed load
        // does not cost the sprite its frames.
        if (m_pendingAnimElement.IsSet()) FreeAnimation();
        element = ref;
        animElement = {};
        imageSurface = nullptr;
        image = decoded;
      } else if (CElement* anim = m_run.FindBankElement(*value, 2, 1); anim != nullptr && anim->GetBank() != nullptr) {
        CBank* bank = anim->GetBank();
        const ElementRef ref{bank, anim->GetIndex()};
        if (x == m_pendingX && y == m_pendingY && ref == m_pendingAnimElement && m_pendingImage != nullptr) return;
        if (!bank->LoadElement(ref.index, 0) || !bank->LockElement(ref.index))
          m_run.RaiseError(ScriptError::SPRITE_IMAGE);
        LeaveImageUsers(nullptr);
        OpenAnimation(anim, bank, ref.index);
        lockedAnim = true;
        hotX = hotY = 0;
        if (g_services.elementHotSpot != nullptr) g_services.elementHotSpot(anim, &hotX, &hotY);
        element = {};
        animElement = ref;
        imageSurface = nullptr;
        // Read after OpenAnimation. The sprite itself owns this image through m_frames, while the
        // images of the other two sources belong to someone else.
        image = m_frames.get();
      } else {
        m_run.RaiseError(ScriptError::SPRITE_IMAGE);
      }
    } else if (kind == ValueKind::Object) {
      CIBaseClassImpl* object = value->GetObject();
      // The code relies on RaiseError not returning, as the lines below use the object without
      // another test.
      if (object == nullptr || object->GetClassId() != kClassSurface) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      auto* surface = static_cast<CISurface*>(object);
      if (surface->GetPixels() == nullptr) m_run.RaiseError(ScriptError::SPRITE_IMAGE);
      // Passing the new Surface as the one to keep avoids leaving it when it is already the
      // pending picture.
      LeaveImageUsers(surface);
      // Being registered as a user ties the sprite to the Surface, whose pixels it only borrows.
      // Unlike a bank element, a Surface leaves the hot spot as it was.
      surface->AddImageUser(this);
      if (m_pendingAnimElement.IsSet()) FreeAnimation();
      element = {};
      animElement = {};
      imageSurface = surface;
      image = surface->GetPixels();
    } else {
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
  }
  m_pendingHotX = hotX;
  m_pendingHotY = hotY;
  m_pendingX = x;
  m_pendingY = y;
  // A listed sprite keeps its current slots until Commit, so what is on screen stays valid until
  // then.
  if (m_surface != nullptr && m_surface->HasSprite(&m_state)) {
    // Compared before Settle, which overwrites the pending slots.
    if (!(element == m_pendingElement) || !(animElement == m_pendingAnimElement)) m_state.flags |= SPRITE_IMAGE_STALE;
    Settle(&m_currentElement, &m_pendingElement, element, lockedImage, false);
    Settle(&m_currentAnimElement, &m_pendingAnimElement, animElement, lockedAnim, false);
    if (image != m_pendingImage) m_state.flags |= SPRITE_IMAGE_STALE;
    m_pendingImageSurface = imageSurface;
    m_pendingImage = image;
    // Must follow the assignments above, because the box is computed from the pending image,
    // position and hot spot.
    UpdateBounds();
    m_surface->SpriteChanged(&m_state);
    return;
  }
  // The first picture: every slot takes it and the sprite joins its surface's list.
  if (m_currentImageSurface != nullptr && m_currentImageSurface != imageSurface &&
      m_currentImageSurface != m_pendingImageSurface)
    m_currentImageSurface->RemoveImageUser(this);
  Settle(&m_currentElement, &m_pendingElement, element, lockedImage, true);
  Settle(&m_currentAnimElement, &m_pendingAnimElement, animElement, lockedAnim, true);
  m_currentImageSurface = m_pendingImageSurface = imageSurface;
  m_currentImage = m_pendingImage = image;
  m_state.flags |= SPRITE_IMAGE_STALE;
  UpdateBounds();
  // Both boxes start equal, so a new sprite counts neither as entering nor as leaving an area
  // until it moves.
  m_state.current = m_state.pending;
  m_hotX = m_pendingHotX;
  m_hotY = m_pendingHotY;
  // A sprite whose surface has gone keeps its picture without being listed anywhere.
  if (m_surface != nullptr && !m_surface->InsertSprite(&m_state)) m_run.RaiseError(ScriptError::SPRITE_IMAGE);
}

// Moves a new element into the pending slot, or into both slots when both is set. With current A,
// pending B and given C, B is unlocked and the slots become A and C; with both set, A and B are
// unlocked and both become C.
void CISprite::Settle(ElementRef* current, ElementRef* pending, const ElementRef& given, bool lockedNow, bool both) {
  // Each element held as current or pending holds one lock: what neither slot keeps is unlocked,
  // and a lock taken now on an element already held is given back.
  const ElementRef oldCurrent = *current, oldPending = *pending;
  const ElementRef newCurrent = both ? given : oldCurrent;
  auto kept = [&](const ElementRef& ref) { return ref == newCurrent || ref == given; };
  const bool alreadyHeld = given.IsSet() && (given == oldCurrent || given == oldPending);
  if (oldCurrent.IsSet() && !kept(oldCurrent)) Unlock(oldCurrent);
  if (oldPending.IsSet() && !(oldPending == oldCurrent) && !kept(oldPending)) Unlock(oldPending);
  // If A is current and is given again with a fresh lock, A would hold two locks for one element;
  // this returns the extra one.
  if (lockedNow && alreadyHeld) Unlock(given);
  *current = newCurrent;
  *pending = given;
}

void CISprite::Changed() {
  if (m_surface != nullptr) m_surface->SpriteChanged(&m_state);
}

// Makes the pending position, box, clip and picture current. Resources of the old picture are
// released here and not in SetImage, because until now it was still the current one.
void CISprite::Commit() {
  // The flag is cleared even when no transformed image could be made, so the attempt is not
  // repeated until something marks it stale again.
  if (m_state.flags & SPRITE_IMAGE_STALE) {
    BuildTransformedImage();
    m_state.flags &= ~SPRITE_IMAGE_STALE;
  }
  m_x = m_pendingX;
  m_y = m_pendingY;
  m_hotX = m_pendingHotX;
  m_hotY = m_pendingHotY;
  m_state.current = m_state.pending;
  m_state.currentClip = m_state.pendingClip;
  m_currentImage = m_pendingImage;
  // Carries out the leave that LeaveImageUsers put off for the Surface that was still current.
  if (m_currentImageSurface != m_pendingImageSurface) {
    if (m_currentImageSurface != nullptr && m_currentImageSurface != m_pendingImageSurface)
      m_currentImageSurface->RemoveImageUser(this);
    m_currentImageSurface = m_pendingImageSurface;
  }
  // The old element loses its lock and the pending one keeps the lock it has, now shared by both
  // slots. No new lock is taken.
  if (!(m_pendingElement == m_currentElement)) {
    Unlock(m_currentElement);
    m_currentElement = m_pendingElement;
  }
  if (!(m_pendingAnimElement == m_currentAnimElement)) {
    Unlock(m_currentAnimElement);
    m_currentAnimElement = m_pendingAnimElement;
  }
}

// Does not look at the stale flag; Commit is what brings the transformed image up to date.
cSurfaceHandle* CISprite::DrawnImage() const {
  if (m_transformed != nullptr) return m_transformed.get();
  return m_currentImage;
}

// Collisions are tested against the pending state, so a stale image is rebuilt here without
// waiting for Commit. Clearing the flag spares Commit the same work.
cSurfaceHandle* CISprite::CollisionImage() {
  if (m_state.flags & SPRITE_IMAGE_STALE) {
    BuildTransformedImage();
    m_state.flags &= ~SPRITE_IMAGE_STALE;
  }
  if (m_transformed != nullptr) return m_transformed.get();
  return m_pendingImage;
}

// Adds in 64 bits and then limits the sum, so 2147483647 moved by 1 stays there and does not wrap
// to a negative position.
void CISprite::MoveBy(std::int32_t dx, std::int32_t dy) {
  m_pendingX = Clamp32(std::int64_t{m_pendingX} + dx);
  m_pendingY = Clamp32(std::int64_t{m_pendingY} + dy);
  UpdateBounds();
  Changed();
}

// Computes the pending box from the pending image, position, hot spot, scale and angle, and so
// must be called after any of these changes. It does not notify the surface; callers do that.
// Without a valid image, width and height count as 0.
void CISprite::UpdateBounds() {
  double w = 0, h = 0;
  if (m_pendingImage != nullptr && m_pendingImage->IsValid()) {
    w = m_pendingImage->GetSurface()->Width();
    h = m_pendingImage->GetSurface()->Height();
  }
  double hx = m_pendingHotX, hy = m_pendingHotY;
  // The hot spot is scaled with the picture, so the same point of it stays on the position. Width
  // 100, hot spot 50, scale 0.5 and x 200 give width 50 and hot spot 25, a box from 175 to 225.
  if (m_scaleX != 1.0f) {
    w = Clamped(w * m_scaleX);
    hx = Clamped(hx * m_scaleX);
  }
  if (m_scaleY != 1.0f) {
    h = Clamped(h * m_scaleY);
    hy = Clamped(hy * m_scaleY);
  }
  const std::int64_t x = m_pendingX, y = m_pendingY;
  std::int64_t left, top, right, bottom;
  if (m_angle == 0) {
    left = x - Trunc(hx);
    top = y - Trunc(hy);
    right = left + Trunc(w);
    bottom = top + Trunc(h);
  } else {
    double s, c;
    // Exact values matter at quarter turns, because the sign of the factor picks the branch in
    // CornerOffset: a cosine of 0 gives 1, while one a hair below 0 gives -1.
    if (m_angle == 90) {
      s = 1, c = 0;
    } else if (m_angle == 270) {
      s = -1, c = 0;
    } else {
      s = std::sin(m_angle * 0.01745329251993889);
      c = std::cos(m_angle * 0.01745329251993889);
    }
    // These are the steps from one corner to the next along the turned height (l, p) and width
    // (sx, v). A 100 by 40 picture at 90 degrees gives l = 40, p = 1, sx = 1 and v = -100. With
    // hot spot 0,0 at 200,200 the box runs from 200 to 241 across and from 100 to 201 down.
    const std::int64_t l = CornerOffset(h, s), p = CornerOffset(h, c), sx = CornerOffset(w, c), v = -CornerOffset(w, s);
    // The hot spot offset is turned as well, so the picture rotates around it. At 90 degrees a hot
    // spot of 10,0 gives an offset of 0,-10, which puts y0 at y + 10.
    const std::int64_t x0 = x - Trunc(hx * c + hy * s), y0 = y - Trunc(hy * c - hx * s);
    const std::int64_t xs[4] = {x0, x0 + sx, x0 + l, x0 + l + sx};
    const std::int64_t ys[4] = {y0, y0 + v, y0 + p, y0 + v + p};
    // Which corner lies furthest out depends on the quadrant of the angle, so all four are
    // compared.
    left = *std::min_element(xs, xs + 4);
    right = *std::max_element(xs, xs + 4);
    top = *std::min_element(ys, ys + 4);
    bottom = *std::max_element(ys, ys + 4);
  }
  m_state.pending = {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

// Makes the scaled or rotated copy of the pending image. Its size comes from the pending box, so
// UpdateBounds must have run since the last change of image, scale or angle.
void CISprite::BuildTransformedImage() {
  // A picture neither scaled nor turned is drawn directly, and a copy left from an earlier
  // transform is dropped so that it no longer takes precedence.
  if (m_angle == 0 && m_scaleX == 1.0f && m_scaleY == 1.0f) {
    m_transformed.reset();
    return;
  }
  if (m_pendingImage == nullptr || !m_pendingImage->IsValid()) return;
  // Subtracted in 64 bits, because edges limited to opposite ends of the 32-bit range are further
  // apart than 32 bits can hold.
  const std::int64_t w = std::int64_t{m_state.pending.right} - m_state.pending.left;
  const std::int64_t h = std::int64_t{m_state.pending.bottom} - m_state.pending.top;
  // A box beyond what a surface can hold is drawn without its transformed image.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || w * h > (std::int64_t{1} << 26)) {
    m_transformed.reset();
    return;
  }
  // A copy of the right size is reused, for instance when only the picture changes and the box
  // size stays the same.
  if (m_transformed == nullptr || !m_transformed->IsValid() || m_transformed->GetSurface()->Width() != w ||
      m_transformed->GetSurface()->Height() != h) {
    // Built under a separate pointer, so a failed creation leaves the previous copy in place.
    std::unique_ptr<cSurfaceHandle> fresh(NewSurfaceHandle());
    if (fresh == nullptr) return;
    fresh->Create(static_cast<int>(w), static_cast<int>(h), m_pendingImage);
    if (!fresh->IsValid()) return;
    m_transformed = std::move(fresh);
  }
  if (m_angle == 0) {
    m_pendingImage->StretchToFit(m_transformed.get(), 0);
    return;
  }
  if (m_scaleX == 1.0f && m_scaleY == 1.0f) {
    // A turned picture need not fill its box, so without the clear a reused copy would keep old
    // pixels in the corners.
    m_transformed->Clear(0);
    m_pendingImage->RotateTo(m_transformed.get(), m_angle, m_rotationOption, 0);
    return;
  }
  // Scaling and turning together take two steps through a temporary image. Its size is the scaled
  // picture before rotation, which the box, being measured after it, cannot supply.
  const double sw = Clamped(m_pendingImage->GetSurface()->Width() * static_cast<double>(m_scaleX));
  const double sh = Clamped(m_pendingImage->GetSurface()->Height() * static_cast<double>(m_scaleY));
  // The scaled picture can break the size limits even when its box does not. A width of 1 at scale
  // 0.5 gives 0.5, too small for a pixel, and the result is then a cleared image.
  if (sw < 1 || sh < 1 || sw > 32767 || sh > 32767 || sw * sh > static_cast<double>(std::int64_t{1} << 26)) {
    m_transformed->Clear(0);
    return;
  }
  cSurfaceHandle temporary;
  temporary.Create(static_cast<int>(sw), static_cast<int>(sh), m_pendingImage);
  // Cleared before the temporary image is tested, so if that could not be created the result is
  // empty and not the previous picture.
  m_transformed->Clear(0);
  if (!temporary.IsValid()) return;
  m_pendingImage->StretchToFit(&temporary, 0);
  temporary.RotateTo(m_transformed.get(), m_angle, m_rotationOption, 0);
}

// Members --------------------------------------------------------------------------------------------

CISprite* CISprite::SpriteArgument(std::int32_t index, bool required) {
  const CValue* value = m_run.GetArgumentCount() > index ? m_run.GetArgument(index) : nullptr;
  if (value == nullptr || !value->IsObjectOfClass(kClassSprite)) {
    if (required) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    return nullptr;
  }
  return static_cast<CISprite*>(value->GetObject());
}

// Missing edges default to the whole surface, and a sprite without a surface gets 0 for its width
// and height. SetClipMember and the IsIn group share this reading.
void CISprite::ReadArea(std::int64_t* x1, std::int64_t* y1, std::int64_t* x2, std::int64_t* y2) {
  const std::int32_t width = m_surface != nullptr ? m_surface->GetWidth() : 0;
  const std::int32_t height = m_surface != nullptr ? m_surface->GetHeight() : 0;
  *x1 = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
  *y1 = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
  *x2 = m_run.IsArgumentMissing(2) ? width : m_run.GetIntArgument(2);
  *y2 = m_run.IsArgumentMissing(3) ? height : m_run.GetIntArgument(3);
}

void CISprite::SetDrawEffect() {
  const std::int32_t effect = m_run.IsArgumentMissing(0) ? 0 : m_run.GetIntArgument(0);
  std::uint32_t type = 0;
  if (effect == 1) {
    // Maps a level of 0 to 255 onto 0 to 128: 255 gives 256 / 2 = 128, 127 gives 64 and 0 gives 0.
    // A level outside the range counts as 255.
    std::int64_t level = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
    if (level > 255 || level < 0) level = 255;
    m_state.drawParameter = static_cast<std::uint32_t>((level + 1) / 2);
    // A parameter of 0 selects type 0, the same as asking for no effect; unknown effect numbers
    // end there too.
    type = m_state.drawParameter == 0 ? 0 : 1;
  } else if (effect == 2 || effect == 3 || effect == 4 || effect == 5 || effect == 9) {
    type = static_cast<std::uint32_t>(effect);
  }
  // Only the low 16 bits hold the effect type; the upper half of the word must pass through
  // unchanged.
  m_state.drawWord = (m_state.drawWord & 0xFFFF0000u) | type;
  Changed();
}

void CISprite::SetClipMember() {
  std::int64_t x1, y1, x2, y2;
  ReadArea(&x1, &y1, &x2, &y2);
  const std::int32_t width = m_surface != nullptr ? m_surface->GetWidth() : 0;
  const std::int32_t height = m_surface != nullptr ? m_surface->GetHeight() : 0;
  // An area equal to the whole surface is stored as the all-zero box, so it compares equal to a
  // clip that was left out.
  SpriteBox clip{};
  if (!(x1 == 0 && y1 == 0 && x2 == width && y2 == height))
    clip = {Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2)};
  const SpriteBox& old = m_state.pendingClip;
  if (old.left == clip.left && old.top == clip.top && old.right == clip.right && old.bottom == clip.bottom) return;
  m_state.pendingClip = clip;
  Changed();
}

// Tests the point against the pending box, with right and bottom exclusive: in a box from 175 to
// 225, x = 225 is outside. For a transparent sprite the pixel under the point must also be
// non-zero.
void CISprite::IsPointInMember() {
  if (m_run.IsArgumentMissing(0) || m_run.IsArgumentMissing(1)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::int64_t x = m_run.GetIntArgument(0), y = m_run.GetIntArgument(1);
  const SpriteBox& box = m_state.pending;
  std::int32_t inside = box.left <= x && x < box.right && box.top <= y && y < box.bottom ? 1 : 0;
  if (inside && (m_state.drawWord & SPRITE_DRAW_TRANSPARENT)) {
    cSurfaceHandle* image = m_transformed != nullptr ? m_transformed.get() : m_pendingImage;
    if (image != nullptr && image->IsValid()) {
      std::uint32_t raw = 0;
      win::COLORREF colour = 0;
      // The image starts at the box's corner, so the point is made relative to it. The limits
      // tested above keep both differences at 0 or more.
      const int px = static_cast<int>(x - box.left), py = static_cast<int>(y - box.top);
      // At 8 bits the raw pixel value 0 is the transparent one, whatever its colour; at other
      // depths it is black, with the top byte ignored. A pixel that cannot be read counts as
      // transparent.
      if (image->GetSurface()->Bpp() == 8) {
        if (!image->GetPixelRaw(px, py, &raw)) raw = 0;
        inside = raw != 0 ? 1 : 0;
      } else {
        if (!image->GetPixel(px, py, &colour)) colour = 0;
        inside = (colour & 0xFFFFFF) != 0 ? 1 : 0;
      }
    }
  }
  m_run.ResultCell()->SetInt(inside);
}

// Runs one script member by its id. Getters answer from the pending state, so a script sees its
// own changes before Commit. Setters that alter the appearance end in Changed, directly or through
// the method they call.
void CISprite::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  auto intOr = [&](std::int32_t index, std::int32_t fallback) {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  // Finding no sprite is answered with the integer 0, not with a null object.
  auto setSprite = [&](CISprite* sprite) {
    if (sprite != nullptr) {
      result->SetObject(sprite);
    } else {
      result->SetInt(0);
    }
  };
  switch (static_cast<SpriteMember>(member_id)) {
    case SpriteMember::Set:
      SetImage(0);
      return;
    case SpriteMember::GetX:
      result->SetInt(m_pendingX);
      return;
    case SpriteMember::GetY:
      result->SetInt(m_pendingY);
      return;
    case SpriteMember::GetLeft:
      result->SetInt(m_state.pending.left);
      return;
    case SpriteMember::GetTop:
      result->SetInt(m_state.pending.top);
      return;
    case SpriteMember::GetRight:
      result->SetInt(m_state.pending.right);
      return;
    case SpriteMember::GetBottom:
      result->SetInt(m_state.pending.bottom);
      return;
    // Modes 0 and 2 switch collision off and mode 1 switches it on, all leaving the box flag
    // alone. Mode 3 switches on both flags. Anything else, including the default 4, switches
    // collision on without the box flag. None of this asks for a redraw.
    case SpriteMember::SetCollision: {
      const std::int32_t mode = intOr(0, 4);
      if (mode == 0 || mode == 2) {
        m_state.flags &= ~SPRITE_COLLISION;
      } else if (mode == 1) {
        m_state.flags |= SPRITE_COLLISION;
      } else if (mode == 3) {
        m_state.flags |= SPRITE_COLLISION | SPRITE_BOX_COLLISION;
      } else {
        m_state.flags = (m_state.flags | SPRITE_COLLISION) & ~SPRITE_BOX_COLLISION;
      }
      return;
    }
    case SpriteMember::SetDrawEffect:
      SetDrawEffect();
      return;
    case SpriteMember::Show:
      if (m_state.flags & (SPRITE_HIDDEN | SPRITE_HIDE_REQUESTED)) {
        m_state.flags &= ~(SPRITE_HIDDEN | SPRITE_HIDE_REQUESTED);
        Changed();
      }
      return;
    // Hiding is only requested here, with SPRITE_HIDDEN left unset. The test covers both flags so
    // that a second Hide does nothing, and Show clears both, which also cancels a request not yet
    // carried out.
    case SpriteMember::Hide:
      if (!(m_state.flags & (SPRITE_HIDDEN | SPRITE_HIDE_REQUESTED))) {
        m_state.flags = (m_state.flags & ~SPRITE_TO_DRAW) | SPRITE_HIDE_REQUESTED;
        Changed();
      }
      return;
    case SpriteMember::IsPointIn:
      IsPointInMember();
      return;
    case SpriteMember::IsColliding: {
      CISprite* other = SpriteArgument(0, true);
      result->SetInt(m_surface != nullptr ? m_surface->SpritesCollide(this, other) : 0);
      return;
    }
    // Passing null starts the search from the beginning; the next member passes the sprite after
    // which it continues.
    case SpriteMember::GetFirstCollidingSprite:
      setSprite(m_surface != nullptr ? m_surface->FindCollidingSprite(this, nullptr) : nullptr);
      return;
    case SpriteMember::GetNextCollidingSprite: {
      CISprite* after = SpriteArgument(0, true);
      setSprite(m_surface != nullptr ? m_surface->FindCollidingSprite(this, after) : nullptr);
      return;
    }
    case SpriteMember::SetTransparent:
    case SpriteMember::SetAntiAliasing: {
      const std::uint32_t bit = static_cast<SpriteMember>(member_id) == SpriteMember::SetTransparent
                                    ? SPRITE_DRAW_TRANSPARENT
                                    : SPRITE_DRAW_ANTIALIAS;
      const std::uint32_t word = intOr(0, 0) != 0 ? (m_state.drawWord | bit) : (m_state.drawWord & ~bit);
      if (word != m_state.drawWord) {
        m_state.drawWord = word;
        Changed();
      }
      return;
    }
    case SpriteMember::SetLayer:
      if (!m_run.IsArgumentMissing(0)) {
        const std::int32_t layer = m_run.GetIntArgument(0);
        if (layer == m_state.layer) return;
        // In a list the layer is changed through MoveSprite, so that the surface can handle the
        // order; outside one the number is simply stored.
        if (m_surface != nullptr && m_surface->HasSprite(&m_state)) {
          m_surface->MoveSprite(&m_state, CISurface::SpriteMove::Layer, nullptr, layer);
        } else {
          m_state.layer = layer;
        }
      }
      return;
    case SpriteMember::GetLayer:
      result->SetInt(m_state.layer);
      return;
    case SpriteMember::MoveToBack:
    case SpriteMember::MoveToFront:
    case SpriteMember::MoveBackward:
    case SpriteMember::MoveForward:
    case SpriteMember::MoveBefore:
    case SpriteMember::MoveAfter: {
      static constexpr CISurface::SpriteMove kMoves[] = {
          CISurface::SpriteMove::Back,     CISurface::SpriteMove::Front,  CISurface::SpriteMove::Backward,
          CISurface::SpriteMove::Forward,  CISurface::SpriteMove::Before, CISurface::SpriteMove::After,
      };
      // Used as an index into kMoves, so the six members must keep consecutive ids in the order of
      // that table. MoveBefore and MoveAfter, at 4 and 5, need a second sprite; the others take
      // none.
      const std::int32_t which = member_id - static_cast<std::int32_t>(SpriteMember::MoveToBack);
      CISprite* other = which >= 4 ? SpriteArgument(0, true) : nullptr;
      if (m_surface != nullptr)
        m_surface->MoveSprite(&m_state, kMoves[which], other != nullptr ? other->State() : nullptr, 0);
      return;
    }
    case SpriteMember::IsIn:
    case SpriteMember::IsOut:
    case SpriteMember::IsLeaving:
    case SpriteMember::IsEntering: {
      std::int64_t x1, y1, x2, y2;
      ReadArea(&x1, &y1, &x2, &y2);
      const SpriteBox& p = m_state.pending;
      // Comparing both boxes shows movement across the area's edge. For an area from 0 to 100, a
      // sprite whose current box is 90 to 110 and pending box 100 to 120 is leaving. One that
      // straddles the edge is neither in nor out, as IsIn needs the whole box inside.
      const bool pendingIn = BoxesOverlap(x1, y1, x2, y2, p);
      const bool currentIn = BoxesOverlap(x1, y1, x2, y2, m_state.current);
      bool answer = false;
      switch (static_cast<SpriteMember>(member_id)) {
        case SpriteMember::IsIn:
          answer = x1 <= p.left && y1 <= p.top && p.right <= x2 && p.bottom <= y2;
          break;
        case SpriteMember::IsOut:
          answer = !pendingIn;
          break;
        case SpriteMember::IsLeaving:
          answer = currentIn && !pendingIn;
          break;
        default:
          answer = !currentIn && pendingIn;
          break;
      }
      result->SetInt(answer ? 1 : 0);
      return;
    }
    case SpriteMember::SetScale: {
      float sx = m_run.IsArgumentMissing(0) ? 1.0f : m_run.GetSingleArgument(0);
      // A single argument scales both directions alike.
      float sy = m_run.IsArgumentMissing(1) ? sx : m_run.GetSingleArgument(1);
      // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
      // negative values.
      if (!(sx >= 0)) sx = 0;
      if (!(sy >= 0)) sy = 0;
      if (sx == m_scaleX && sy == m_scaleY) return;
      m_scaleX = sx;
      m_scaleY = sy;
      m_state.flags |= SPRITE_IMAGE_STALE;
      UpdateBounds();
      Changed();
      return;
    }
    case SpriteMember::GetScaleX:
      result->SetFloat(m_scaleX);
      return;
    case SpriteMember::GetScaleY:
      result->SetFloat(m_scaleY);
      return;
    case SpriteMember::SetAngle: {
      const std::int64_t given = intOr(0, 0);
      // Brings any angle into 0 to 359: 450 gives 90, -90 gives 359 - 89 = 270 and -360 gives 359
      // - 359 = 0. The 64-bit value lets even the lowest 32-bit integer be negated.
      const std::int32_t angle = static_cast<std::int32_t>(given >= 0 ? given % 360 : 359 - ((-given - 1) % 360));
      const std::int32_t option = intOr(1, 0);
      if (angle == m_angle && option == m_rotationOption) return;
      m_angle = angle;
      m_rotationOption = option;
      m_state.flags |= SPRITE_IMAGE_STALE;
      UpdateBounds();
      Changed();
      return;
    }
    case SpriteMember::GetAngle:
      result->SetInt(m_angle);
      return;
    // Moves the box but does not mark the image stale, since the hot spot changes where the
    // picture lies and not its pixels.
    case SpriteMember::SetHotSpot: {
      const std::int32_t hx = intOr(0, m_pendingHotX), hy = intOr(1, m_pendingHotY);
      if (hx == m_pendingHotX && hy == m_pendingHotY) return;
      m_pendingHotX = hx;
      m_pendingHotY = hy;
      UpdateBounds();
      Changed();
      return;
    }
    case SpriteMember::GetHotSpotX:
      result->SetInt(m_pendingHotX);
      return;
    case SpriteMember::GetHotSpotY:
      result->SetInt(m_pendingHotY);
      return;
    // Gives the size of the picture before scaling and rotation; the transformed size is the
    // difference between the box edges.
    case SpriteMember::GetWidth:
    case SpriteMember::GetHeight: {
      std::int32_t size = 0;
      if (m_pendingImage != nullptr && m_pendingImage->IsValid())
        size = static_cast<SpriteMember>(member_id) == SpriteMember::GetWidth ? m_pendingImage->GetSurface()->Width()
                                                                              : m_pendingImage->GetSurface()->Height();
      result->SetInt(size);
      return;
    }
    case SpriteMember::SetClipRect:
      SetClipMember();
      return;
    case SpriteMember::IsVisible:
      // A sprite with a pending hide request already answers as invisible.
      result->SetInt(m_state.flags & (SPRITE_HIDDEN | SPRITE_HIDE_REQUESTED) ? 0 : 1);
      return;
    case SpriteMember::SetPrivateData:
      if (m_run.GetArgumentCount() >= 1) m_privateData.AssignWithInterpreter(m_run.Services(), *m_run.GetArgument(0));
      return;
    case SpriteMember::GetPrivateData:
      result->Assign(m_privateData);
      return;
    default:
      break;
  }
  // The frame members are recognised by range, so their ids must stay together between Play and
  // GetSpeedFactor. Any id left over goes to the base class.
  if (member_id >= static_cast<std::int32_t>(SpriteMember::Play) &&
      member_id <= static_cast<std::int32_t>(SpriteMember::GetSpeedFactor)) {
    CallFrameMember(member_id);
    return;
  }
  CIBaseClassImpl::CallMember(member_id);
}
