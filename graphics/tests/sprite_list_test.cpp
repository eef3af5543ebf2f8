// The layer order of the sprite list, its layer moves and the spread of changes between
// overlapping sprites.
#include "graphics/sprite_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>

namespace {

// Drives the sprite list with display states that the fixture owns and reads back two things: the
// order, as a string of letters, and the dirty bits. A test makes states, inserts pointers to
// them, changes the list and compares. The tests of the spread clear the dirty bits between
// setting up and the call they examine, so that the marks they read come from that call.
class SpriteListTest : public ::testing::Test {
 protected:
  SpriteDisplayState* Make(std::int32_t layer, SpriteBox box = {}) {
    // A deque keeps its elements in place when it grows at the end, so the pointers already handed
    // to the list stay valid.
    states_.emplace_back();
    states_.back().layer = layer;
    // Equal boxes mean that the sprite has not moved; a test makes a move by changing pending
    // alone.
    states_.back().pending = states_.back().current = box;
    return &states_.back();
  }
  // The order as the letters given to the states (a, b, c, ... in making order).
  std::string Order() const {
    std::string out;
    // Matches by address, so the letter depends on when a state was made and not on its layer.
    for (SpriteDisplayState* s : list_.Sprites())
      for (std::size_t i = 0; i < states_.size(); ++i)
        if (&states_[i] == s) out += static_cast<char>('a' + i);
    return out;
  }
  void Clean() {
    // Clears the dirty bit only, so that a hidden sprite stays hidden.
    for (auto& s : states_) s.flags &= ~SPRITE_DIRTY;
  }
  std::deque<SpriteDisplayState> states_;
  CSpriteList list_;
};

TEST_F(SpriteListTest, InsertsByLayer) {
  auto* a = Make(2);
  auto* b = Make(1);
  auto* c = Make(1);
  auto* d = Make(2);
  auto* e = Make(0);
  ASSERT_TRUE(list_.Insert(a));
  ASSERT_TRUE(list_.Insert(b));
  EXPECT_EQ(Order(), "ba");
  ASSERT_TRUE(list_.Insert(c));
  EXPECT_EQ(Order(), "bca") << "an equal layer goes in front of its equals";
  ASSERT_TRUE(list_.Insert(d));
  ASSERT_TRUE(list_.Insert(e));
  EXPECT_EQ(Order(), "ebcad");
  EXPECT_FALSE(list_.Insert(a)) << "a sprite is in the list once";
}

TEST_F(SpriteListTest, LayerMoves) {
  SpriteDisplayState* s[6];
  const std::int32_t layers[6] = {0, 1, 1, 1, 2, 2};
  // The layers rise and an equal layer goes in front, so the order starts as the making order.
  for (int i = 0; i < 6; ++i) list_.Insert(s[i] = Make(layers[i]));
  ASSERT_EQ(Order(), "abcdef");
  const struct {
    const char* what;
    std::function<void()> move;
    const char* order;
  } steps[] = {
      {"ToFront of the middle", [&] { list_.ToFront(s[2]); }, "abdcef"},
      {"ToBack", [&] { list_.ToBack(s[2]); }, "acbdef"},
      {"Forward", [&] { list_.Forward(s[2]); }, "abcdef"},
      {"Forward at its layer's front", [&] { list_.Forward(s[3]); }, "abcdef"},
      {"Backward", [&] { list_.Backward(s[3]); }, "abdcef"},
      {"Backward at its layer's back", [&] { list_.Backward(s[1]); }, "abdcef"},
      {"After", [&] { list_.After(s[1], s[2]); }, "adcbef"},
      {"Before", [&] { list_.Before(s[1], s[3]); }, "abdcef"},
      {"Before another layer", [&] { list_.Before(s[1], s[4]); }, "abdcef"},
      {"SetLayer up", [&] { list_.SetLayer(s[0], 2); }, "bdcefa"},
      {"SetLayer down", [&] { list_.SetLayer(s[5], 1); }, "bdcfea"},
      {"SetLayer to the bottom", [&] { list_.SetLayer(s[4], -1); }, "ebdcfa"},
      {"ToFront of the only one", [&] { list_.ToFront(s[4]); }, "ebdcfa"},
  };
  // The steps build on each other: each expected order starts from the one before it. SetLayer
  // puts a sprite in front of its new layer, so a moved to layer 2 turns "abdcef" into "bdcefa".
  for (const auto& step : steps) {
    step.move();
    EXPECT_EQ(Order(), step.order) << step.what;
    // Starts at the smallest value so that the first sprite passes whatever its layer, even the -1
    // of a later step.
    std::int32_t last = INT32_MIN;
    for (SpriteDisplayState* p : list_.Sprites()) {
      EXPECT_GE(p->layer, last) << step.what;
      last = p->layer;
    }
  }
}

TEST_F(SpriteListTest, DirtySpreadReachesOnlyOverlappingSprites) {
  auto* a = Make(0, {0, 0, 10, 10});
  auto* b = Make(0, {5, 5, 15, 15});
  auto* c = Make(0, {14, 14, 30, 30});
  auto* far = Make(0, {100, 100, 110, 110});
  auto* touching = Make(0, {30, 0, 40, 10});
  // This box covers a, b, c and touching, so a spread that went through a hidden sprite would also
  // show in touching.
  auto* hidden = Make(0, {0, 0, 50, 50});
  hidden->flags = SPRITE_HIDDEN;
  for (auto* s : {a, b, c, far, touching, hidden}) list_.Insert(s);
  Clean();
  list_.MarkDirty(a);
  EXPECT_TRUE(a->flags & SPRITE_DIRTY);
  EXPECT_TRUE(b->flags & SPRITE_DIRTY);
  EXPECT_TRUE(c->flags & SPRITE_DIRTY) << "through b";
  EXPECT_FALSE(far->flags & SPRITE_DIRTY);
  EXPECT_FALSE(touching->flags & SPRITE_DIRTY) << "touching boxes do not overlap";
  EXPECT_FALSE(hidden->flags & SPRITE_DIRTY);
  // A move: the union of the old and the new box spreads.
  Clean();
  // current still holds the old box, so the union is {25, 25, 110, 110}. It meets c between 25 and
  // 30, and c leads on to b and a.
  far->pending = {25, 25, 35, 35};
  list_.Changed(far);
  EXPECT_TRUE(c->flags & SPRITE_DIRTY);
  EXPECT_TRUE(a->flags & SPRITE_DIRTY) << "through c and b";
  EXPECT_FALSE(touching->flags & SPRITE_DIRTY);
}

TEST_F(SpriteListTest, DirtySpreadOverManyAndDistantSprites) {
  // Ten thousand overlapping sprites in a chain: no recursion to run out of stack.
  for (int i = 0; i < 10000; ++i) list_.Insert(Make(0, {i, 0, i + 2, 2}));
  Clean();
  list_.MarkDirty(list_.At(0));
  for (SpriteDisplayState* s : list_.Sprites()) ASSERT_TRUE(s->flags & SPRITE_DIRTY);
  // Beyond 32767 boxes keep their place: a distant sprite does not meet one near the origin.
  CSpriteList other;
  SpriteDisplayState nearby, distant, huge;
  nearby.pending = nearby.current = {0, 0, 10, 10};
  // Cut to 16 bits these edges would become {0, 0, 10, 10}, exactly the box of nearby.
  distant.pending = distant.current = {65536, 65536, 65546, 65546};
  // Lies at both ends of the integer range, where the width of a union or the difference of two
  // edges can overflow.
  huge.pending = huge.current = {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 10};
  other.Insert(&nearby);
  other.Insert(&distant);
  other.Insert(&huge);
  nearby.flags = distant.flags = huge.flags = 0;
  other.MarkDirty(&distant);
  EXPECT_FALSE(nearby.flags & SPRITE_DIRTY);
  EXPECT_FALSE(huge.flags & SPRITE_DIRTY);
  other.MarkDirty(&huge);
  EXPECT_FALSE(nearby.flags & SPRITE_DIRTY);
}

TEST_F(SpriteListTest, PutOffSpreadReachesTheSameSprites) {
  // Random boxes, some moved, some hidden: the spread put off until the flush marks exactly the
  // sprites that the spread at each change marks.
  std::mt19937 random(5);
  for (int round = 0; round < 50; ++round) {
    // Two equal sets of states, one for each way of spreading, since the marks are kept in the
    // states themselves.
    std::deque<SpriteDisplayState> eager, later;
    CSpriteList eagerList, laterList;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(random() % 200), y = static_cast<int>(random() % 200);
      SpriteDisplayState state;
      state.current = {x, y, x + 1 + static_cast<int>(random() % 40), y + 1 + static_cast<int>(random() % 40)};
      state.pending = state.current;
      // About one in four has a move waiting, 30 to the right, so its old and new boxes may or may
      // not overlap.
      if (random() % 4 == 0) state.pending = {state.current.left + 30, state.current.top, state.current.right + 30,
                                              state.current.bottom};
      state.flags = random() % 8 == 0 ? SPRITE_HIDDEN : 0;
      eager.push_back(state);
      later.push_back(state);
    }
    for (int i = 0; i < count; ++i) {
      eagerList.Insert(&eager[i]);
      laterList.Insert(&later[i]);
    }
    for (int i = 0; i < count; ++i) eager[i].flags &= ~SPRITE_DIRTY, later[i].flags &= ~SPRITE_DIRTY;
    for (int i = 0; i < count; ++i) {
      // Drawn once for both lists, so that they get the same changes in the same order.
      if (random() % 3 != 0) continue;
      eagerList.Changed(&eager[i]);
      laterList.ChangedLater(&later[i]);
    }
    laterList.FlushSpread();
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(eager[i].flags, later[i].flags) << "round " << round << ", sprite " << i;
  }
  // A sprite taken out before the flush is forgotten by it.
  auto* a = Make(0, {0, 0, 10, 10});
  auto* b = Make(0, {5, 5, 15, 15});
  list_.Insert(a);
  list_.Insert(b);
  Clean();
  list_.ChangedLater(a);
  // No flush has run yet, so the mark on b has to come from the removal. The flush further down
  // must then find nothing left of a.
  ASSERT_TRUE(list_.Remove(a));
  EXPECT_TRUE(b->flags & SPRITE_DIRTY) << "the change was spread before a left";
  Clean();
  list_.FlushSpread();
  EXPECT_FALSE(b->flags & SPRITE_DIRTY);
}

}  // namespace
