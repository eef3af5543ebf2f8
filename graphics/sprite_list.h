// The sprites of a Surface, ordered by layer from back to front, with the display state the sprite
// pass works on: the flag word, the layer and the pending and current boxes. The list keeps the
// order (layers never decrease from the back), inserts and moves sprites between layers, and
// spreads a change to every sprite that overlaps a changed one so that they are redrawn together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Flag bits of the sprite display state.
inline constexpr std::uint32_t SPRITE_COLLISION = 0x0003;
inline constexpr std::uint32_t SPRITE_HIDE_REQUESTED = 0x0010;
inline constexpr std::uint32_t SPRITE_GHOST = 0x0020;
inline constexpr std::uint32_t SPRITE_DIRTY = 0x0040;
inline constexpr std::uint32_t SPRITE_HIDDEN = 0x0080;
inline constexpr std::uint32_t SPRITE_BOX_COLLISION = 0x0100;
inline constexpr std::uint32_t SPRITE_TO_DRAW = 0x0800;
inline constexpr std::uint32_t SPRITE_DRAWN = 0x1000;
inline constexpr std::uint32_t SPRITE_IMAGE_STALE = 0x2000;

// Right and bottom are exclusive.
struct SpriteBox {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CISprite;

// Draw word bits besides the draw type in the low 16 bits.
inline constexpr std::uint32_t SPRITE_DRAW_TRANSPARENT = 0x10000000;
inline constexpr std::uint32_t SPRITE_DRAW_ANTIALIAS = 0x20000000;

struct SpriteDisplayState {
  std::uint32_t flags = 0;
  std::int32_t layer = 0;
  SpriteBox pending, current;
  // Clips whose left and right are both 0 mean none.
  SpriteBox pendingClip, currentClip;
  // The area held in the surface's background copy while the sprite is drawn.
  SpriteBox drawn;
  std::uint32_t drawWord = SPRITE_DRAW_TRANSPARENT;
  std::uint32_t drawParameter = 0;
  // The script sprite; null for a ghost, which only keeps the place of a deleted sprite.
  CISprite* sprite = nullptr;
  // The list that holds the state, null when none.
  const class CSpriteList* list = nullptr;
};

inline bool SpriteHasClip(const SpriteBox& clip) { return clip.left != 0 || clip.right != 0; }

class CSpriteList {
 public:
  // Inserts right after the front-most sprite whose layer is at most the new one's (the back when
  // there is none); a sprite that is not hidden is marked dirty. False when memory runs out.
  bool Insert(SpriteDisplayState* sprite);
  // Takes the sprite out; false when it is not here.
  bool Remove(SpriteDisplayState* sprite);
  // Puts another state (a ghost) in the sprite's place.
  bool Replace(SpriteDisplayState* sprite, SpriteDisplayState* replacement);
  bool Contains(const SpriteDisplayState* sprite) const { return sprite != nullptr && sprite->list == this; }

  // Marks the sprite dirty and, through a work list, every sprite that is neither dirty nor hidden
  // whose current or pending box overlaps the union of a dirty one's boxes.
  void MarkDirty(SpriteDisplayState* sprite);
  // A changed sprite in the list that is not hidden: its dirty flag is cleared and the spread runs
  // again. False when it is not in the list.
  bool Changed(SpriteDisplayState* sprite);
  // The same, with the spread put off until FlushSpread: a sprite that changes many times between
  // two passes spreads once, and the spread of many changed sprites only tests them against the
  // sprites that are still clean.
  bool ChangedLater(SpriteDisplayState* sprite);
  void FlushSpread();

  // The layer moves; each answers whether the sprite is in the list (and then re-marks it).
  bool SetLayer(SpriteDisplayState* sprite, std::int32_t layer);
  bool ToBack(SpriteDisplayState* sprite);
  bool ToFront(SpriteDisplayState* sprite);
  bool Backward(SpriteDisplayState* sprite);
  bool Forward(SpriteDisplayState* sprite);
  bool Before(SpriteDisplayState* sprite, SpriteDisplayState* other);
  bool After(SpriteDisplayState* sprite, SpriteDisplayState* other);

  std::size_t Size() const { return m_sprites.size(); }
  bool Empty() const { return m_sprites.empty(); }
  SpriteDisplayState* At(std::size_t index) const { return m_sprites[index]; }
  const std::vector<SpriteDisplayState*>& Sprites() const { return m_sprites; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t IndexOf(const SpriteDisplayState* sprite) const;
  void MoveTo(std::size_t from, std::size_t to);  // to: the index it has afterwards
  bool EndMove(SpriteDisplayState* sprite);

  std::vector<SpriteDisplayState*> m_sprites;  // back to front
  std::vector<SpriteDisplayState*> m_work;
  std::vector<SpriteDisplayState*> m_unspread;
  std::vector<SpriteDisplayState*> m_clean;
};

// Strict overlap of two boxes (touching boxes do not overlap).
bool SpriteBoxesOverlap(const SpriteBox& a, const SpriteBox& b);
