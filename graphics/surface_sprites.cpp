// CISurface's sprites: the list operations, ghosts, the four steps of the sprite pass (erase,
// commit, save, draw), the restore under sprites that drawing runs first, the collision tests and
// the sprite members of Surface.
#include <algorithm>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/surface_members.h"
#include "graphics/sprite_class.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"

namespace {

// Box in 64-bit coordinates, so that left + width or a box grown by a pixel cannot overflow on the
// way. Right and bottom are exclusive: a box with left equal to right holds no pixels.
struct WideRect {
  std::int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

WideRect Wide(const SpriteBox& b) { return {b.left, b.top, b.right, b.bottom}; }

WideRect Grown(const SpriteBox& b, std::int64_t by) { return {b.left - by, b.top - by, b.right + by, b.bottom + by}; }

bool Overlaps(const WideRect& a, const WideRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Boxes that do not meet give an inverted result, not a normalised one: 0..10 and 20..30 become
// 20..10. Test Empty() before taking a width from it.
WideRect Cut(const WideRect& a, const WideRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Clamps each edge to 32 bits; a plain cast would let a far-off edge wrap round to the other side.
SpriteBox Narrow(const WideRect& r) {
  auto n = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {n(r.left), n(r.top), n(r.right), n(r.bottom)};
}

WideRect ClipOf(cSurfaceHandle* pixels) {
  int left = 0, top = 0, width = 0, height = 0;
  pixels->GetClipRect(&left, &top, &width, &height);
  return {left, top, std::int64_t{left} + width, std::int64_t{top} + height};
}

}  // namespace

// Only records that a pass is due and marks the surface dirty; no pixel changes here.
void CISurface::RequestSpritePass() {
  m_spritesChanged = 1;
  SetDirty();
}

// A refused insertion leaves the surface as it was and asks for no pass.
bool CISurface::InsertSprite(SpriteDisplayState* sprite) {
  if (!m_sprites.Insert(sprite)) return false;
  RequestSpritePass();
  return true;
}

// A visible sprite leaves a ghost in its place in the list: a copy of its state from which a later
// erase can still restore the picture under it. With noGhost set, nothing is restored here and the
// drawn pixels stay until something else covers them. A sprite that is not listed is ignored.
void CISurface::RemoveSprite(SpriteDisplayState* sprite, bool noGhost) {
  if (!m_sprites.Contains(sprite)) return;
  RequestSpritePass();
  SpriteDisplayState* ghost = nullptr;
  if (!noGhost && !(sprite->flags & SPRITE_HIDDEN)) {
    // Marking comes before the copy so that the ghost takes over the resulting flags.
    // EraseDirtySprites restores under a ghost only when both the dirty and the drawn flag are
    // set.
    m_sprites.MarkDirty(sprite);
    // A failed allocation gives null rather than an exception, and the branch for removal without
    // a ghost takes over.
    ghost = new (std::nothrow) SpriteDisplayState(*sprite);
  }
  if (ghost != nullptr) {
    // The null pointer marks the state as owned by the list: ReleaseSprites deletes such states,
    // while those with a CISprite are only detached.
    ghost->sprite = nullptr;
    ghost->flags = (ghost->flags & ~SPRITE_COLLISION) | SPRITE_GHOST;
    m_sprites.Replace(sprite, ghost);
  } else {
    // Without room for a ghost the picture under a drawn sprite is put back at once.
    if (!noGhost && (sprite->flags & SPRITE_DRAWN) && m_pixels != nullptr && m_background != nullptr) {
      const SpriteBox& d = sprite->drawn;
      m_background->BlitTo(m_pixels, d.left, d.top, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, 0, 0);
      AddDirtyRect({d.left, d.top, d.right, d.bottom});
    }
    m_sprites.Remove(sprite);
  }
  // The state lives on with its CISprite. Were these flags kept, a later insertion would start
  // with a drawn box that no longer matches any saved background.
  sprite->flags &= ~(SPRITE_DRAWN | SPRITE_TO_DRAW | SPRITE_DIRTY);
  if (sprite->sprite != nullptr) sprite->sprite->LeaveSurface();
}

// The change is handed over for later spreading; EraseDirtySprites and CommitSprites both call
// FlushSpread before they look at SPRITE_DIRTY.
void CISurface::SpriteChanged(SpriteDisplayState* sprite) {
  m_sprites.ChangedLater(sprite);
  RequestSpritePass();
}

// The layer argument is read only for SpriteMove::Layer, and other only for Before and After. A
// move that the list reports as not done asks for no pass.
void CISurface::MoveSprite(SpriteDisplayState* sprite, SpriteMove move, SpriteDisplayState* other, std::int32_t layer) {
  bool listed = false;
  switch (move) {
    case SpriteMove::Layer:
      listed = m_sprites.SetLayer(sprite, layer);
      break;
    case SpriteMove::Back:
      listed = m_sprites.ToBack(sprite);
      break;
    case SpriteMove::Front:
      listed = m_sprites.ToFront(sprite);
      break;
    case SpriteMove::Backward:
      listed = m_sprites.Backward(sprite);
      break;
    case SpriteMove::Forward:
      listed = m_sprites.Forward(sprite);
      break;
    case SpriteMove::Before:
      listed = m_sprites.Before(sprite, other);
      break;
    case SpriteMove::After:
      listed = m_sprites.After(sprite, other);
      break;
  }
  if (listed) RequestSpritePass();
}

// Entered at most once, so that a single RemoveImageUser takes the sprite out completely. The list
// holds plain pointers and does not own the sprites.
void CISurface::AddImageUser(CISprite* sprite) {
  if (std::find(m_imageUsers.begin(), m_imageUsers.end(), sprite) == m_imageUsers.end()) m_imageUsers.push_back(sprite);
}

void CISurface::RemoveImageUser(CISprite* sprite) {
  const auto found = std::find(m_imageUsers.begin(), m_imageUsers.end(), sprite);
  if (found != m_imageUsers.end()) m_imageUsers.erase(found);
}

// The change is reported to the surface each user is listed on, which can be a different one from
// this. Users that are on no surface are skipped.
void CISurface::MarkImageUsers() {
  // A copy: marking a user may not change the list, but a user on this very surface must not
  // see the walk change under it either.
  const std::vector<CISprite*> users = m_imageUsers;
  for (CISprite* user : users) {
    if (CISurface* surface = user->GetSurface()) surface->SpriteChanged(user->State());
  }
}

// Takes a listed ghost that was made with new. The pointer is dead afterwards, and the list is one
// shorter, so callers that walk by index must not advance.
void CISurface::DestroyGhost(SpriteDisplayState* ghost) {
  ghost->flags &= ~SPRITE_TO_DRAW;
  // Its neighbours are redrawn where it was.
  m_sprites.Changed(ghost);
  m_sprites.Remove(ghost);
  delete ghost;
}

// Walks a copy, because RemoveSprite edits the list. Ghosts already there are passed over, and
// unless noGhost is set new ones join them, so the list need not be empty on return.
void CISurface::RemoveAllSprites(bool noGhost) {
  std::vector<SpriteDisplayState*> listed(m_sprites.Sprites());
  for (SpriteDisplayState* sprite : listed) {
    if (sprite->sprite != nullptr) RemoveSprite(sprite, noGhost);
  }
  RequestSpritePass();
}

// Empties the list without restoring any pixels or leaving ghosts. Ownership decides what happens
// to each state: one with a CISprite is detached and its sprite told, a ghost is deleted.
void CISurface::ReleaseSprites() {
  std::vector<SpriteDisplayState*> listed(m_sprites.Sprites());
  for (SpriteDisplayState* sprite : listed) {
    m_sprites.Remove(sprite);
    if (sprite->sprite != nullptr) {
      sprite->flags &= ~(SPRITE_DRAWN | SPRITE_TO_DRAW | SPRITE_DIRTY);
      sprite->sprite->LeaveSurface();
    } else {
      delete sprite;
    }
  }
  const std::vector<CISprite*> users = m_imageUsers;
  // Cleared before the users are told, so that a user that takes itself off the list in response
  // finds nothing there, and the walk over the copy goes on undisturbed.
  m_imageUsers.clear();
  for (CISprite* user : users) user->ForgetImageSurface(this);
}

// The sprite pass ----------------------------------------------------------------------------------

void CISurface::EraseDirtySprites() {
  if (m_sprites.Empty()) return;
  // Deferred changes have to reach the neighbours first, or a sprite overlapping a changed one
  // would be missing its dirty flag during the walk.
  m_sprites.FlushSpread();
  bool restored = false;
  for (std::size_t i = 0; i < m_sprites.Size();) {
    SpriteDisplayState* sprite = m_sprites.At(i);
    if ((sprite->flags & SPRITE_DIRTY) && (sprite->flags & SPRITE_DRAWN)) {
      // The drawn flag goes off so that the same area is not restored twice. SPRITE_DIRTY stays
      // on, because CommitSprites picks its sprites by it.
      sprite->flags &= ~SPRITE_DRAWN;
      const SpriteBox& d = sprite->drawn;
      if (m_pixels != nullptr && m_background != nullptr)
        m_background->BlitTo(m_pixels, d.left, d.top, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, 0, 0);
      AddDirtyRect({d.left, d.top, d.right, d.bottom});
      restored = true;
    }
    // A ghost goes at the first erase that meets it, whether or not it had anything to restore.
    if (sprite->flags & SPRITE_GHOST) {
      // Taking it out moves the next sprite to this index.
      DestroyGhost(sprite);
      continue;
    }
    ++i;
  }
  if (restored) SetDirty();
}

// Makes the pending state of each dirty sprite the current one. It has to follow
// EraseDirtySprites, since it clears the SPRITE_DIRTY flag by which that step finds the old
// pictures.
void CISurface::CommitSprites() {
  m_sprites.FlushSpread();
  for (std::size_t i = 0; i < m_sprites.Size(); ++i) {
    SpriteDisplayState* sprite = m_sprites.At(i);
    if (!(sprite->flags & SPRITE_DIRTY)) continue;
    // A requested hide takes effect before the next test, so the sprite is already hidden in this
    // pass and does not get SPRITE_TO_DRAW.
    if (sprite->flags & SPRITE_HIDE_REQUESTED) sprite->flags = (sprite->flags & ~SPRITE_HIDE_REQUESTED) | SPRITE_HIDDEN;
    if (!(sprite->flags & SPRITE_HIDDEN)) sprite->flags |= SPRITE_TO_DRAW;
    if (sprite->sprite != nullptr) {
      sprite->sprite->Commit();
    } else {
      sprite->current = sprite->pending;
      sprite->currentClip = sprite->pendingClip;
    }
    sprite->flags &= ~(SPRITE_DIRTY | SPRITE_IMAGE_STALE);
  }
}

// Copies the pixels under all pending sprites before DrawPendingSprites draws the first. If saving
// and drawing alternated, the picture of one sprite would be stored as the background of the next
// one overlapping it.
void CISurface::SaveSpriteBackgrounds() {
  if (m_sprites.Empty() || m_pixels == nullptr) return;
  const WideRect clip = ClipOf(m_pixels);
  for (std::size_t i = 0; i < m_sprites.Size(); ++i) {
    SpriteDisplayState* sprite = m_sprites.At(i);
    if (!(sprite->flags & SPRITE_TO_DRAW)) continue;
    // Antialiased drawing may touch one pixel beyond the box, so the saved area grows by one on
    // each side: 10..20 becomes 9..21.
    const std::int64_t a = (sprite->drawWord & SPRITE_DRAW_ANTIALIAS) ? 1 : 0;
    const WideRect grown = Grown(sprite->current, a);
    // Nothing of the sprite can show, so no background is kept. SPRITE_TO_DRAW stays set here and
    // is cleared by DrawPendingSprites.
    if (!Overlaps(grown, clip)) {
      sprite->flags &= ~SPRITE_DRAWN;
      continue;
    }
    WideRect drawn = Cut(grown, clip);
    if (SpriteHasClip(sprite->currentClip)) drawn = Cut(drawn, Wide(sprite->currentClip));
    // An inverted box is collapsed to zero size: 30..20 becomes 30..30, so that later restores
    // compute a width of 0 and not -10.
    if (drawn.Empty()) drawn = {drawn.left, drawn.top, drawn.left, drawn.top};
    // The background surface is made when the first sprite needs it. If that fails, the method
    // leaves before setting SPRITE_DRAWN, which would claim a saved background for this sprite.
    if (m_background == nullptr) {
      cSurfaceHandle* background = NewSurfaceHandle();
      if (background == nullptr) return;
      background->Create(m_width, m_height, m_pixels);
      // m_background stays null after a failure, so the next pass tries again.
      if (!background->IsValid()) {
        delete background;
        return;
      }
      m_background = background;
    }
    sprite->flags |= SPRITE_DRAWN;
    // Restores copy exactly this box and not the current one, because only this part was saved.
    sprite->drawn = Narrow(drawn);
    const SpriteBox& d = sprite->drawn;
    if (d.right > d.left && d.bottom > d.top)
      m_pixels->BlitTo(m_background, d.left, d.top, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, 0, 0);
  }
}

// Draws in list order, so later entries cover earlier ones. The surface's own clip rectangle is
// read once and put back after each sprite that narrows it.
void CISurface::DrawPendingSprites() {
  // Lock is tried last, so the early exits hold no lock; past this line the single Unlock at the
  // end balances it.
  if (m_sprites.Empty() || m_pixels == nullptr || m_pixels->Lock() == nullptr) return;
  int clipLeft = 0, clipTop = 0, clipWidth = 0, clipHeight = 0;
  m_pixels->GetClipRect(&clipLeft, &clipTop, &clipWidth, &clipHeight);
  const WideRect clip{clipLeft, clipTop, std::int64_t{clipLeft} + clipWidth, std::int64_t{clipTop} + clipHeight};
  bool drew = false;
  for (std::size_t i = 0; i < m_sprites.Size(); ++i) {
    SpriteDisplayState* sprite = m_sprites.At(i);
    if (!(sprite->flags & SPRITE_TO_DRAW)) continue;
    // Cleared before the checks below, so that a sprite without an image or with an empty clip
    // does not stay pending.
    sprite->flags &= ~SPRITE_TO_DRAW;
    cSurfaceHandle* image = sprite->sprite != nullptr ? sprite->sprite->DrawnImage() : nullptr;
    if (image == nullptr || !image->IsValid()) continue;
    const std::int64_t a = (sprite->drawWord & SPRITE_DRAW_ANTIALIAS) ? 1 : 0;
    WideRect changed = Cut(Grown(sprite->current, a), clip);
    bool clipped = false;
    if (SpriteHasClip(sprite->currentClip)) {
      // The intersection of the sprite's clip and the surface's.
      const WideRect cut = Cut(Wide(sprite->currentClip), clip);
      // Leaving here is possible because the surface's clip has not been changed yet.
      if (cut.Empty()) continue;
      m_pixels->SetClipRect(static_cast<int>(cut.left), static_cast<int>(cut.top), static_cast<int>(cut.right - cut.left),
                            static_cast<int>(cut.bottom - cut.top));
      changed = Cut(changed, cut);
      clipped = true;
    }
    cSurface* picture = image->GetSurface();
    // The whole picture is drawn from its corner 0, 0 at its own size; the clip rectangle does the
    // trimming.
    image->BlitTo(m_pixels, sprite->current.left, sprite->current.top, 0, 0, picture->Width(), picture->Height(),
                  (sprite->drawWord & SPRITE_DRAW_TRANSPARENT) ? 1 : 0, static_cast<int>(sprite->drawWord & 0xFFFF),
                  sprite->drawParameter, a != 0 ? 1 : 0);
    if (!changed.Empty()) {
      const SpriteBox c = Narrow(changed);
      AddDirtyRect({c.left, c.top, c.right, c.bottom});
    }
    if (clipped) m_pixels->SetClipRect(clipLeft, clipTop, clipWidth, clipHeight);
    drew = true;
  }
  m_pixels->Unlock();
  if (drew) SetDirty();
}

// Takes the drawn sprites off an area, whose corners may come in any order, and flags them to be
// drawn again. Ghosts met on the way are destroyed.
void CISurface::RestoreUnderSprites(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (m_sprites.Empty()) return;
  WideRect area{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // An area covering the whole surface cannot gain any visible part, so the growing is skipped.
  if (!(area.left <= 0 && area.top <= 0 && area.right >= m_width && area.bottom >= m_height)) {
    // Restoring a sprite puts back its whole box and would cut a hole into another sprite
    // overlapping it, so the area grows over the whole chain. With area 0..10 and sprites at 5..20
    // and 15..30, it becomes 0..20 and then 0..30, and both are restored. Each further round needs
    // a larger area, bounded by the sprites' boxes, so the loop ends.
    for (bool grew = true; grew;) {
      grew = false;
      for (SpriteDisplayState* sprite : m_sprites.Sprites()) {
        if (!(sprite->flags & SPRITE_DRAWN)) continue;
        const WideRect box = Wide(sprite->current);
        if (!Overlaps(area, box)) continue;
        const WideRect joined{std::min(area.left, box.left), std::min(area.top, box.top),
                              std::max(area.right, box.right), std::max(area.bottom, box.bottom)};
        if (joined.left != area.left || joined.top != area.top || joined.right != area.right ||
            joined.bottom != area.bottom) {
          area = joined;
          grew = true;
          // Starts over from the first sprite, since those already passed may overlap the larger
          // area.
          break;
        }
      }
    }
  }
  if (m_pixels == nullptr || m_background == nullptr) return;
  bool restored = false;
  for (std::size_t i = 0; i < m_sprites.Size();) {
    SpriteDisplayState* sprite = m_sprites.At(i);
    if ((sprite->flags & SPRITE_DRAWN) && Overlaps(area, Wide(sprite->current))) {
      sprite->flags &= ~SPRITE_DRAWN;
      const SpriteBox& d = sprite->drawn;
      m_background->BlitTo(m_pixels, d.left, d.top, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, 0, 0);
      AddDirtyRect({d.left, d.top, d.right, d.bottom});
      restored = true;
      if (sprite->flags & SPRITE_GHOST) {
        DestroyGhost(sprite);
        continue;
      }
      // Position and image are unchanged, so the sprite needs no commit: saving and drawing it
      // again is enough.
      sprite->flags |= SPRITE_TO_DRAW;
    }
    ++i;
  }
  if (restored) RequestSpritePass();
}

// Collisions ---------------------------------------------------------------------------------------

bool CISurface::PixelsCollide(CISprite* a, cSurfaceHandle* imageA, CISprite* b, cSurfaceHandle* imageB) {
  // Without both images there are no pixels to disprove the hit that the boxes gave.
  if (imageA == nullptr || imageB == nullptr) return true;
  const SpriteBox& pa = a->State()->pending;
  const SpriteBox& pb = b->State()->pending;
  const std::int64_t left = std::max(pa.left, pb.left), top = std::max(pa.top, pb.top);
  const std::int64_t width = std::int64_t{std::min(pa.right, pb.right)} - left;
  const std::int64_t height = std::int64_t{std::min(pa.bottom, pb.bottom)} - top;
  if (width <= 0 || height <= 0) return false;
  auto n = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  // The common box is expressed in each image's own coordinates, those of b first. With a at
  // 10..30 and b at 20..40, the shared part starts at 20 and is 10 wide: offset 0 in b and 10 in
  // a.
  return imageA->Collides(imageB, n(left - pb.left), n(top - pb.top), n(left - pa.left), n(top - pa.top), n(width),
                          n(height)) != 0;
}

// Goes from cheap tests to costly ones: flags, boxes, then pixels. The pending boxes are used, so
// a sprite moved since the last commit is tested at its new place.
std::int32_t CISurface::SpritesCollide(CISprite* a, CISprite* b) {
  if (a == nullptr || b == nullptr) return 0;
  const SpriteDisplayState* sa = a->State();
  const SpriteDisplayState* sb = b->State();
  if ((sa->flags & SPRITE_GHOST) || (sb->flags & SPRITE_GHOST)) return 0;
  if (!(sa->flags & SPRITE_COLLISION) || !(sb->flags & SPRITE_COLLISION)) return 0;
  if (!SpriteBoxesOverlap(sa->pending, sb->pending)) return 0;
  // One sprite that asks for box collision, or has no pending image, is enough to let the overlap
  // of the boxes decide.
  if ((sa->flags & SPRITE_BOX_COLLISION) || (sb->flags & SPRITE_BOX_COLLISION) || !a->HasPendingImage() ||
      !b->HasPendingImage())
    return 1;
  cSurfaceHandle* imageA = a->CollisionImage();
  cSurfaceHandle* imageB = b->CollisionImage();
  return PixelsCollide(a, imageA, b, imageB) ? 1 : 0;
}

// Passing the previous answer as after continues the search behind it, so repeated calls list the
// hits in list order. If after is not listed, the search starts at the beginning.
CISprite* CISurface::FindCollidingSprite(CISprite* sprite, CISprite* after) {
  SpriteDisplayState* own = sprite->State();
  if ((own->flags & SPRITE_GHOST) || !(own->flags & SPRITE_COLLISION)) return nullptr;
  const bool precise = !(own->flags & SPRITE_BOX_COLLISION) && sprite->HasPendingImage();
  cSurfaceHandle* image = precise ? sprite->CollisionImage() : nullptr;
  const std::uint32_t saved = own->flags;
  // With its own collision flag off, the sprite is skipped by the loop and cannot hit itself. The
  // flags are put back before the single return below.
  own->flags &= ~SPRITE_COLLISION;
  std::size_t start = 0;
  if (after != nullptr) {
    const auto& list = m_sprites.Sprites();
    const auto found = std::find(list.begin(), list.end(), after->State());
    if (found != list.end()) start = static_cast<std::size_t>(found - list.begin()) + 1;
  }
  CISprite* answer = nullptr;
  for (std::size_t i = start; i < m_sprites.Size() && answer == nullptr; ++i) {
    SpriteDisplayState* candidate = m_sprites.At(i);
    if (candidate->sprite == nullptr || (candidate->flags & SPRITE_GHOST) || !(candidate->flags & SPRITE_COLLISION))
      continue;
    if (!SpriteBoxesOverlap(own->pending, candidate->pending)) continue;
    CISprite* other = candidate->sprite;
    if (!precise || (candidate->flags & SPRITE_BOX_COLLISION) || !other->HasPendingImage() ||
        PixelsCollide(sprite, image, other, other->CollisionImage()))
      answer = other;
  }
  own->flags = saved;
  return answer;
}

// Members --------------------------------------------------------------------------------------------

void CISurface::CallSpriteMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  auto setSprite = [&](const SpriteDisplayState* state) {
    if (state != nullptr && state->sprite != nullptr) {
      result->SetObject(state->sprite);
    } else {
      result->SetInt(0);
    }
  };
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  const auto& list = m_sprites.Sprites();
  switch (static_cast<SurfaceMember>(member_id)) {
    case SurfaceMember::ClearSprites:
      if (m_autoBack) m_run.RaiseError(ScriptError::AUTO_BACK_ON);
      // Without arguments the area is the whole surface.
      RestoreUnderSprites(intOr(0, 0), intOr(1, 0), intOr(2, m_width), intOr(3, m_height));
      return;
    case SurfaceMember::UpdateSprites:
      if (m_autoBack) m_run.RaiseError(ScriptError::AUTO_BACK_ON);
      CommitSprites();
      return;
    case SurfaceMember::DrawSprites:
      if (m_autoBack) m_run.RaiseError(ScriptError::AUTO_BACK_ON);
      // Saving must come first, or the backgrounds would already contain the sprites.
      SaveSpriteBackgrounds();
      DrawPendingSprites();
      return;
    case SurfaceMember::ScrollSprites: {
      const std::int64_t dx = intOr(0, 0), dy = intOr(1, 0);
      if (dx == 0 && dy == 0) return;
      const bool oneLayer = !m_run.IsArgumentMissing(2);
      const std::int32_t layer = oneLayer ? m_run.GetIntArgument(2) : 0;
      // A copy, so that the loop stays valid even if MoveBy changes the live list that the
      // reference points to.
      const std::vector<SpriteDisplayState*> listed(list);
      bool moved = false;
      for (SpriteDisplayState* sprite : listed) {
        // Ghosts stay put, as they stand for pictures already drawn. The layer counts only when
        // the third argument was given.
        if (sprite->sprite == nullptr || (oneLayer && sprite->layer != layer)) continue;
        sprite->sprite->MoveBy(static_cast<std::int32_t>(std::clamp<std::int64_t>(dx, INT32_MIN, INT32_MAX)),
                               static_cast<std::int32_t>(std::clamp<std::int64_t>(dy, INT32_MIN, INT32_MAX)));
        moved = true;
      }
      if (moved) RequestSpritePass();
      return;
    }
    case SurfaceMember::GetFirstSprite: {
      // Ghosts are passed over, so a script does not see removed sprites that still wait for their
      // erase.
      const auto found = std::find_if(list.begin(), list.end(), [](auto* s) { return !(s->flags & SPRITE_GHOST); });
      setSprite(found != list.end() ? *found : nullptr);
      return;
    }
    case SurfaceMember::GetLastSprite: {
      const auto found = std::find_if(list.rbegin(), list.rend(), [](auto* s) { return !(s->flags & SPRITE_GHOST); });
      setSprite(found != list.rend() ? *found : nullptr);
      return;
    }
    case SurfaceMember::GetNextSprite:
    case SurfaceMember::GetPrevSprite: {
      const CValue* value = m_run.GetArgumentCount() > 0 ? m_run.GetArgument(0) : nullptr;
      // The next line uses value without another check and so relies on RaiseError not returning.
      if (value == nullptr || !value->IsObjectOfClass(kClassSprite)) m_run.RaiseError(ScriptError::WRONG_CLASS);
      auto* given = static_cast<CISprite*>(value->GetObject());
      const auto at = std::find(list.begin(), list.end(), given->State());
      const SpriteDisplayState* answer = nullptr;
      // A sprite that belongs to another surface has no neighbour here, and the result is 0.
      if (given->GetSurface() == this && at != list.end()) {
        if (static_cast<SurfaceMember>(member_id) == SurfaceMember::GetNextSprite) {
          const auto found = std::find_if(at + 1, list.end(), [](auto* s) { return !(s->flags & SPRITE_GHOST); });
          if (found != list.end()) answer = *found;
        } else {
          // Steps back before testing, so the given sprite itself is not an answer and the first
          // entry ends the walk.
          for (auto it = at; it != list.begin();) {
            --it;
            if (!((*it)->flags & SPRITE_GHOST)) {
              answer = *it;
              break;
            }
          }
        }
      }
      setSprite(answer);
      return;
    }
    case SurfaceMember::DeleteSprites:
      // Ghosts are wanted here: through them the next erase removes the pictures.
      RemoveAllSprites(false);
      return;
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
