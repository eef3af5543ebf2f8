/*
 * Checks a list that keeps pointers in numbered slots, where the slot number is the id and 0 means
 * none. The slots form two chains, one of used and one of free entries, and adding or removing an
 * entry moves its slot from one chain to the other. The fixture walks the chains and compares
 * them, so a test can change the list and then check all its links at once. The last test runs
 * random operations beside a std::list that serves as the model.
 */
#include "engine/foundation/handle_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <random>
#include <vector>

namespace {

// Only the addresses of these items matter; their values are never read.
int g_items[512];
void* Item(int i) { return &g_items[i]; }

class HandleListTest : public ::testing::Test {
 protected:
  std::vector<std::int32_t> Forward() const {
    std::vector<std::int32_t> ids;
    // The bound ends the walk after 1001 ids if broken links run in a circle, so the test fails
    // instead of hanging.
    for (std::int32_t id = list.UsedHead(); id != 0 && ids.size() <= 1000;) {
      ids.push_back(id);
      // Next moves the id on to the following slot, or to 0 after the last one, so the id is
      // stored before the call.
      list.Next(id);
    }
    return ids;
  }
  std::vector<std::int32_t> Backward() const {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = list.UsedTail(); id != 0 && ids.size() <= 1000;) {
      ids.push_back(id);
      list.Prev(id);
    }
    return ids;
  }
  std::vector<std::int32_t> FreeSlots() const {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = list.FreeHead(); id != 0 && ids.size() <= 1000;) {
      ids.push_back(id);
      // Next works on free slots too, because both chains use the same links.
      list.Next(id);
    }
    return ids;
  }
  // Both lists are consistent in both directions and together hold every slot once.
  void ExpectLinked() const {
    std::vector<std::int32_t> forward = Forward();
    std::vector<std::int32_t> backward = Backward();
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    std::vector<std::int32_t> all = forward;
    std::vector<std::int32_t> free_slots = FreeSlots();
    // With no free slot left there is no last element to look at.
    if (!free_slots.empty()) {
      EXPECT_EQ(free_slots.back(), list.FreeTail());
    }
    for (std::int32_t id : forward) EXPECT_TRUE(list.IsInUse(id)) << id;
    for (std::int32_t id : free_slots) EXPECT_FALSE(list.IsInUse(id)) << id;
    all.insert(all.end(), free_slots.begin(), free_slots.end());
    std::sort(all.begin(), all.end());
    std::vector<std::int32_t> expected;
    // Slot 0 is never handed out, so a capacity of 16 means the ids 1 to 15. A lost slot, or one
    // that sits in both chains, makes the sorted lists differ.
    for (std::int32_t id = 1; id < list.Capacity(); ++id) expected.push_back(id);
    EXPECT_EQ(all, expected);
  }

  CHandleList list;
};

TEST_F(HandleListTest, FirstBlockAndGrowth) {
  EXPECT_EQ(list.AddTail(Item(1)), 1);
  // Sixteen slots hold 15 entries because slot 0 is not used. Each growth adds 32 slots, giving 48
  // and then 80.
  EXPECT_EQ(list.Capacity(), 16);
  for (int i = 2; i <= 15; ++i) EXPECT_EQ(list.AddTail(Item(i)), i);
  EXPECT_EQ(list.Capacity(), 16);
  EXPECT_EQ(list.AddTail(Item(16)), 16);  // the 16th entry needs the first growth
  EXPECT_EQ(list.Capacity(), 48);
  for (int i = 17; i <= 47; ++i) EXPECT_EQ(list.AddTail(Item(i)), i);
  EXPECT_EQ(list.AddTail(Item(48)), 48);
  EXPECT_EQ(list.Capacity(), 80);
  ExpectLinked();
  // Growing must keep every id and its pointer, since callers hold the ids.
  for (int i = 1; i <= 48; ++i) EXPECT_EQ(list.GetPointer(i), Item(i));
}

TEST_F(HandleListTest, RemovedIdsComeBackOldestFreedFirst) {
  for (int i = 1; i <= 5; ++i) list.AddTail(Item(i));
  // A freed slot goes to the end of the free chain and new entries take its front. The chain is
  // now 6 to 15 and then 3, so the next entry gets 6.
  list.Remove(3);
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{1, 2, 4, 5}));
  EXPECT_EQ(list.GetPointer(3), nullptr);
  EXPECT_EQ(list.AddTail(Item(6)), 6);
  for (int i = 7; i <= 15; ++i) EXPECT_EQ(list.AddTail(Item(i)), i);
  EXPECT_EQ(list.AddTail(Item(3)), 3);  // only after 6 to 15
  // The fifteenth used entry takes the returned slot 3, so the list did not have to grow.
  EXPECT_EQ(list.Capacity(), 16);
  ExpectLinked();
}

TEST_F(HandleListTest, IdsStayWithTheirEntries) {
  std::int32_t a = list.AddTail(Item(1));
  std::int32_t b = list.AddHead(Item(2));
  std::int32_t c = list.InsertAfter(b, Item(3));
  // The ids are 1, 2 and 3 in order of creation, but the chain runs 2, 3, 1: an id says nothing
  // about the position.
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{b, c, a}));
  list.Remove(c);
  EXPECT_EQ(list.GetPointer(a), Item(1));
  EXPECT_EQ(list.GetPointer(b), Item(2));
  EXPECT_EQ(list.FindId(Item(1)), a);
  EXPECT_EQ(list.FindId(Item(3)), 0);
  // Changing the pointer keeps the id and the position of the entry.
  list.SetPointer(a, Item(9));
  EXPECT_EQ(list.FindId(Item(9)), a);
  list.SetPointer(1000, Item(9));  // ignored
  ExpectLinked();
}

TEST_F(HandleListTest, InsertAfter) {
  std::int32_t only = list.InsertAfter(0, Item(1));
  EXPECT_EQ(list.UsedHead(), only);
  EXPECT_EQ(list.UsedTail(), only);
  std::int32_t tail = list.InsertAfter(999, Item(2));  // beyond the block: at the tail
  EXPECT_EQ(list.UsedTail(), tail);
  // Inserting after 0 means at the head, also when the list has entries.
  std::int32_t head = list.InsertAfter(0, Item(3));
  EXPECT_EQ(list.UsedHead(), head);
  std::int32_t middle = list.InsertAfter(only, Item(4));
  // The chain grows from only, to only and tail, to head, only and tail; the last entry then goes
  // between only and tail.
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{head, only, middle, tail}));
  ExpectLinked();
}

TEST_F(HandleListTest, MoveAfter) {
  for (int i = 1; i <= 5; ++i) list.AddTail(Item(i));
  list.MoveAfter(4, 0);
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{4, 1, 2, 3, 5}));
  list.MoveAfter(4, 0);  // already at the head
  list.MoveAfter(2, 1);  // already behind 1
  // An entry cannot move behind itself, id 0 names no entry, and a target beyond the block is
  // ignored. InsertAfter treats such a target differently and adds at the tail.
  list.MoveAfter(3, 3);
  list.MoveAfter(0, 3);
  list.MoveAfter(3, 999);
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{4, 1, 2, 3, 5}));
  // Moving behind the last entry must also change the tail, here from 5 to 4.
  list.MoveAfter(4, 5);
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{1, 2, 3, 5, 4}));
  EXPECT_EQ(list.UsedTail(), 4);
  list.MoveAfter(1, 3);
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{2, 3, 1, 5, 4}));
  ExpectLinked();
}

TEST_F(HandleListTest, FreeIdsNameNoEntry) {
  for (int i = 1; i <= 4; ++i) list.AddTail(Item(i));
  list.Remove(2);
  // A free slot cannot be linked after, nor moved: the free list stays intact.
  std::int32_t added = list.InsertAfter(2, Item(5));
  // Slot 2 is free, so it cannot be a place in the used chain and the new entry goes to the tail.
  EXPECT_EQ(list.UsedTail(), added);
  list.MoveAfter(2, 1);
  list.MoveAfter(3, 2);
  list.MoveAfter(9, 0);  // never used, inside the block
  EXPECT_EQ(Forward(), (std::vector<std::int32_t>{1, 3, 4, added}));
  // A second removal must not put the slot into the free chain again, or one id would be handed
  // out twice.
  list.Remove(2);  // twice: harmless
  list.Remove(0);
  list.Remove(-3);
  // With a capacity of 16, this is the first id outside the block.
  list.Remove(16);
  ExpectLinked();
}

TEST_F(HandleListTest, IterationOutsideTheBlock) {
  std::int32_t id = 5;
  // Before the first entry there is no block at all. Next answers null and leaves the id alone, so
  // a loop that waits for 0 must start from a valid id.
  EXPECT_EQ(list.Next(id), nullptr);
  EXPECT_EQ(id, 5);
  list.AddTail(Item(1));
  id = 0;
  EXPECT_EQ(list.Prev(id), nullptr);
  EXPECT_EQ(id, 0);
  id = 1;
  // On the last entry Next still answers its pointer, and only the id becomes 0.
  EXPECT_EQ(list.Next(id), Item(1));
  EXPECT_EQ(id, 0);
}

TEST_F(HandleListTest, FreeAllStartsAfresh) {
  for (int i = 1; i <= 20; ++i) list.AddTail(Item(i));
  list.FreeAll();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.UsedHead(), 0);
  EXPECT_EQ(list.UsedTail(), 0);
  EXPECT_EQ(list.FreeHead(), 0);
  EXPECT_EQ(list.FreeTail(), 0);
  // Numbering begins at 1 again, so ids from before FreeAll may now name other entries.
  EXPECT_EQ(list.AddTail(Item(1)), 1);
  EXPECT_EQ(list.Capacity(), 16);
}

TEST_F(HandleListTest, AgreesWithAListUnderRandomOperations) {
  // The fixed seed gives the same steps on every run, so a failing step number can be repeated.
  std::mt19937 random(12345);
  std::list<std::int32_t> model;
  auto pick = [&]() -> std::int32_t {
    if (model.empty()) return 0;
    auto it = model.begin();
    std::advance(it, static_cast<long>(random() % model.size()));
    return *it;
  };
  for (int step = 0; step < 4000; ++step) {
    int op = static_cast<int>(random() % 6);
    // With fewer than three entries the step always adds one, so the other operations have
    // something to pick.
    if (op == 0 || model.size() < 3) {
      std::int32_t id = list.AddTail(Item(static_cast<int>(model.size() % 512)));
      ASSERT_NE(id, 0);
      model.push_back(id);
    } else if (op == 1) {
      // A null pointer is a valid entry: the slot counts as used although it holds no item.
      std::int32_t id = list.AddHead(nullptr);
      model.push_front(id);
    } else if (op == 2) {
      std::int32_t after = pick();
      std::int32_t id = list.InsertAfter(after, nullptr);
      // The picked id is in the model, so the search finds it and the place after it exists.
      model.insert(std::next(std::find(model.begin(), model.end(), after)), id);
    } else if (op == 3 || op == 4) {
      std::int32_t id = pick();
      list.Remove(id);
      model.remove(id);
    } else {
      std::int32_t id = pick();
      // About one move in four goes to the head.
      std::int32_t after = random() % 4 == 0 ? 0 : pick();
      list.MoveAfter(id, after);
      // The list ignores a move behind itself, so the model must too. Removing the id first would
      // leave the search below without a match.
      if (id != after) {
        model.remove(id);
        // The place is looked up after the removal, so it cannot refer to the element just erased.
        auto at = after == 0 ? model.begin() : std::next(std::find(model.begin(), model.end(), after));
        model.insert(at, id);
      }
    }
    // Comparing after every step stops the test at the operation that first broke the order. The
    // links and the free chain are checked once, after the loop.
    ASSERT_EQ(Forward(), std::vector<std::int32_t>(model.begin(), model.end())) << "step " << step;
  }
  ExpectLinked();
}

}  // namespace
