// The layer-ordered sprite list and the spread of changes between overlapping sprites.
#include "graphics/sprite_list.h"

#include <algorithm>
#include <new>

namespace {

// A box in 64 bits, so that unions of distant boxes neither wrap nor overflow.
struct WideBox {
  std::int64_t left, top, right, bottom;
};

// The result is the bounding box of both, including the gap between them: 0..10 and 100..110 give
// 0..110, so a sprite at 50..60 counts as touched.
WideBox UnionOf(const SpriteBox& a, const SpriteBox& b) {
  return {std::min<std::int64_t>(a.left, b.left), std::min<std::int64_t>(a.top, b.top),
          std::max<std::int64_t>(a.right, b.right), std::max<std::int64_t>(a.bottom, b.bottom)};
}

bool Overlaps(const WideBox& a, const SpriteBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool SpriteBoxesOverlap(const SpriteBox& a, const SpriteBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Searches the vector itself, whereas Contains only looks at the sprite's list pointer.
std::size_t CSpriteList::IndexOf(const SpriteDisplayState* sprite) const {
  if (sprite == nullptr) return kNone;
  const auto found = std::find(m_sprites.begin(), m_sprites.end(), sprite);
  return found == m_sprites.end() ? kNone : static_cast<std::size_t>(found - m_sprites.begin());
}

// The list stores the pointer and does not own the state. Going back from the front past higher
// layers places the sprite in front of its equals: 1 inserted into layers 0, 1, 1, 3 takes index
// 3. The list pointer is set only after the insertion has succeeded.
bool CSpriteList::Insert(SpriteDisplayState* sprite) {
  if (sprite == nullptr || Contains(sprite)) return false;
  std::size_t at = m_sprites.size();
  while (at > 0 && m_sprites[at - 1]->layer > sprite->layer) --at;
  try {
    m_sprites.insert(m_sprites.begin() + static_cast<std::ptrdiff_t>(at), sprite);
  } catch (const std::bad_alloc&) {
    return false;
  }
  sprite->list = this;
  if (!(sprite->flags & SPRITE_HIDDEN)) MarkDirty(sprite);
  return true;
}

bool CSpriteList::Remove(SpriteDisplayState* sprite) {
  if (!Contains(sprite)) return false;
  // m_unspread may still hold this sprite's pointer, so the queue is emptied before the sprite
  // leaves and may be destroyed. The flush also lets its waiting change reach its neighbours while
  // it is still here.
  FlushSpread();
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  m_sprites.erase(m_sprites.begin() + static_cast<std::ptrdiff_t>(at));
  sprite->list = nullptr;
  return true;
}

bool CSpriteList::Replace(SpriteDisplayState* sprite, SpriteDisplayState* replacement) {
  if (!Contains(sprite) || replacement == nullptr) return false;
  FlushSpread();
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  // The replacement takes the same index and its layer is not compared, so it must carry the same
  // layer for the order to hold. Nothing is marked dirty here.
  m_sprites[at] = replacement;
  sprite->list = nullptr;
  replacement->list = this;
  return true;
}

void CSpriteList::MarkDirty(SpriteDisplayState* sprite) {
  // A sprite that is already dirty is taken as already spread, so a caller that wants a new spread
  // clears the flag first, as Changed does.
  if (sprite == nullptr || (sprite->flags & SPRITE_DIRTY)) return;
  sprite->flags |= SPRITE_DIRTY;
  m_work.clear();
  try {
    m_work.push_back(sprite);
    // The spread is transitive: with boxes 0..10, 5..15 and 12..20, the first marks the second and
    // the second marks the third. Each sprite is flagged before it is pushed, so it enters the
    // list once and the loop ends.
    while (!m_work.empty()) {
      SpriteDisplayState* dirty = m_work.back();
      m_work.pop_back();
      const WideBox area = UnionOf(dirty->current, dirty->pending);
      for (SpriteDisplayState* other : m_sprites) {
        // The low byte reaches 0x40 exactly when the dirty or the hidden bit is set. The mask
        // keeps higher flags out of the test: 0x0103 becomes 0x03 and passes.
        if ((other->flags & 0xFF) >= 0x40) continue;  // dirty or hidden
        if (!Overlaps(area, other->current) && !Overlaps(area, other->pending)) continue;
        other->flags |= SPRITE_DIRTY;
        m_work.push_back(other);
      }
    }
  } catch (const std::bad_alloc&) {
    // Without room for the work list every sprite is redrawn.
    for (SpriteDisplayState* other : m_sprites)
      if (!(other->flags & SPRITE_HIDDEN)) other->flags |= SPRITE_DIRTY;
  }
  m_work.clear();
}

bool CSpriteList::Changed(SpriteDisplayState* sprite) {
  if (!Contains(sprite)) return false;
  if (!(sprite->flags & SPRITE_HIDDEN)) {
    // Without this MarkDirty would return at once, and sprites that the changed boxes now reach
    // would stay clean.
    sprite->flags &= ~SPRITE_DIRTY;
    MarkDirty(sprite);
  }
  return true;
}

// The flag is set at once and only the search for neighbours waits. A sprite may be queued several
// times; repeats find fewer clean sprites left to test.
bool CSpriteList::ChangedLater(SpriteDisplayState* sprite) {
  if (!Contains(sprite)) return false;
  if (sprite->flags & SPRITE_HIDDEN) return true;
  sprite->flags |= SPRITE_DIRTY;
  try {
    m_unspread.push_back(sprite);
  } catch (const std::bad_alloc&) {
    // When the queue cannot grow, the spread runs right away, and MarkDirty needs the flag cleared
    // for that.
    sprite->flags &= ~SPRITE_DIRTY;
    MarkDirty(sprite);
  }
  return true;
}

// Tests each queued sprite against a shrinking list of clean ones and stops early once none are
// left. The queued pointers are read here, so the sprites must still exist.
void CSpriteList::FlushSpread() {
  if (m_unspread.empty()) return;
  try {
    m_clean.clear();
    for (SpriteDisplayState* other : m_sprites)
      if ((other->flags & 0xFF) < 0x40) m_clean.push_back(other);
    // Swapping hands over the queue without allocating memory.
    m_work.swap(m_unspread);
    m_unspread.clear();
    while (!m_work.empty() && !m_clean.empty()) {
      SpriteDisplayState* dirty = m_work.back();
      m_work.pop_back();
      const WideBox area = UnionOf(dirty->current, dirty->pending);
      for (std::size_t i = 0; i < m_clean.size();) {
        SpriteDisplayState* other = m_clean[i];
        const bool clean = (other->flags & 0xFF) < 0x40;
        if (clean && !Overlaps(area, other->current) && !Overlaps(area, other->pending)) {
          ++i;
          continue;
        }
        if (clean) {
          other->flags |= SPRITE_DIRTY;
          m_work.push_back(other);
        }
        // The last entry fills the gap, so i stays put and that entry is tested next. Removing the
        // first of A, B, C leaves C, B; order does not matter in this list.
        m_clean[i] = m_clean.back();
        m_clean.pop_back();
      }
    }
  } catch (const std::bad_alloc&) {
    // Without room for the work lists every sprite is redrawn.
    for (SpriteDisplayState* other : m_sprites)
      if (!(other->flags & SPRITE_HIDDEN)) other->flags |= SPRITE_DIRTY;
  }
  m_work.clear();
  m_clean.clear();
  m_unspread.clear();
}

// Both indexes must be valid. The sprites in between shift by one and keep their order: in A, B,
// C, D, moving 0 to 2 gives B, C, A, D, and moving 3 to 1 gives A, D, B, C.
void CSpriteList::MoveTo(std::size_t from, std::size_t to) {
  if (from == to) return;
  SpriteDisplayState* sprite = m_sprites[from];
  if (from < to) {
    std::rotate(m_sprites.begin() + static_cast<std::ptrdiff_t>(from),
                m_sprites.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                m_sprites.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  } else {
    std::rotate(m_sprites.begin() + static_cast<std::ptrdiff_t>(to),
                m_sprites.begin() + static_cast<std::ptrdiff_t>(from),
                m_sprites.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  }
  (void)sprite;
}

bool CSpriteList::EndMove(SpriteDisplayState* sprite) { return Changed(sprite); }

bool CSpriteList::SetLayer(SpriteDisplayState* sprite, std::int32_t layer) {
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  // An unchanged layer keeps the sprite's place and does not mark it dirty again.
  if (sprite->layer == layer) return true;
  const bool lower = layer < sprite->layer;
  sprite->layer = layer;
  // The front-most other sprite whose layer is at most the new one: from the sprite's own place
  // toward the back when the layer goes down, from the front when it goes up.
  std::size_t after = kNone;
  for (std::size_t i = lower ? at : m_sprites.size(); i-- > 0;) {
    if (i == at) continue;
    if (m_sprites[i]->layer <= layer) {
      after = i;
      break;
    }
  }
  // The index the sprite takes: right after that one (at the back when there is none).
  std::size_t to = after == kNone ? 0 : (after < at ? after + 1 : after);
  // Raising the first of layers 0, 1, 2, 5 to 2 finds index 2, which is also the target because
  // taking the sprite out shifts the others down. Lowering the one at index 3 of 0, 1, 2, 5 to 1
  // finds index 1 and gives 2.
  MoveTo(at, to);
  return EndMove(sprite);
}

// Moves only within the sprite's own layer. Equal layers lie side by side, so the first match is
// the back of that run, at the latest the sprite itself.
bool CSpriteList::ToBack(SpriteDisplayState* sprite) {
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  std::size_t first = at;
  for (std::size_t i = 0; i < m_sprites.size(); ++i) {
    if (m_sprites[i]->layer == sprite->layer) {
      first = i;
      break;
    }
  }
  MoveTo(at, first);
  return EndMove(sprite);
}

// The mirror of ToBack: the search from the front ends at the last sprite of the same layer.
bool CSpriteList::ToFront(SpriteDisplayState* sprite) {
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  std::size_t last = at;
  for (std::size_t i = m_sprites.size(); i-- > 0;) {
    if (m_sprites[i]->layer == sprite->layer) {
      last = i;
      break;
    }
  }
  MoveTo(at, last);
  return EndMove(sprite);
}

bool CSpriteList::Backward(SpriteDisplayState* sprite) {
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  // Swapping only with a neighbour of the same layer keeps the layer order. At the edge of its
  // layer the sprite stays where it is but is still marked again.
  if (at > 0 && m_sprites[at - 1]->layer == sprite->layer) std::swap(m_sprites[at - 1], m_sprites[at]);
  return EndMove(sprite);
}

bool CSpriteList::Forward(SpriteDisplayState* sprite) {
  const std::size_t at = IndexOf(sprite);
  if (at == kNone) return false;
  if (at + 1 < m_sprites.size() && m_sprites[at + 1]->layer == sprite->layer)
    std::swap(m_sprites[at], m_sprites[at + 1]);
  return EndMove(sprite);
}

// Places the sprite directly behind the other one. From index 1 with the other at 4 it goes to 3,
// since its leaving shifts those between down. When the other is absent, the same sprite or on
// another layer, nothing moves, yet the answer is still true.
bool CSpriteList::Before(SpriteDisplayState* sprite, SpriteDisplayState* other) {
  const std::size_t at = IndexOf(sprite), target = IndexOf(other);
  if (at == kNone) return false;
  if (target != kNone && other != sprite && other->layer == sprite->layer)
    MoveTo(at, at < target ? target - 1 : target);
  return EndMove(sprite);
}

// Places the sprite directly in front of the other one: from 4 with the other at 1 it goes to 2,
// and from 1 with the other at 4 it takes 4 while the other drops to 3.
bool CSpriteList::After(SpriteDisplayState* sprite, SpriteDisplayState* other) {
  const std::size_t at = IndexOf(sprite), target = IndexOf(other);
  if (at == kNone) return false;
  if (target != kNone && other != sprite && other->layer == sprite->layer)
    MoveTo(at, at < target ? target : target + 1);
  return EndMove(sprite);
}
