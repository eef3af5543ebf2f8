// Script arrays: shape on first use, growth, re-layout, sharing, and the errors of indexing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tests/value_test_interpretor.h"

namespace {

// Checks script arrays as CValue exposes them: the first index list fixes the number of dimensions
// and their sizes, later ones may enlarge them, and a refused list leaves the array as it was. The
// fixture's helpers turn brace lists into pointer and count, so that a test shapes with Index,
// fills with Store and looks with Read. Further tests follow shared and nested arrays, counted
// objects, teardown, and integers kept in a slot without a CValue. The fake interpreter holds the
// table of live arrays, which shows whether an array was freed.
class ArrayTest : public ::testing::Test {
 protected:
  CScriptArray* ArrayOf(const CValue& value) {
    CScriptArray* array = value.GetArray();
    EXPECT_NE(array, nullptr);
    return array;
  }
  // Returns the flat position, but also shapes or grows the array on the way, so tests call it for
  // that effect alone.
  std::int32_t Index(CValue& value, std::vector<std::int32_t> indices) {
    return value.ArrayElementIndex(indices.data(), static_cast<std::int32_t>(indices.size()));
  }
  // Gives the error number that Index ends in. For error 45 on several dimensions the argument is
  // the one-based position of the index at fault; for error 66 it is the number of dimensions the
  // array has.
  std::int32_t ErrorOfIndex(CValue& value, std::vector<std::int32_t> indices, std::int32_t* argument = nullptr) {
    return ErrorOf([&] { Index(value, indices); }, argument);
  }
  void Store(CValue& value, std::vector<std::int32_t> indices, std::int32_t n) {
    // The element dies when Store returns, so a later Read can only find what the array keeps for
    // itself.
    CValue element(&interpreter, n);
    value.SetArrayElement(indices.data(), static_cast<std::int32_t>(indices.size()), &element);
  }
  // The integer stored at a position, or -1 when nothing is stored there.
  std::int32_t Read(const CValue& value, std::vector<std::int32_t> indices) {
    // The lookup neither shapes nor grows the array, so Read can be used between other checks.
    // Tests must not store -1 where they want to tell it from an empty slot.
    CValue* element = value.FindArrayElement(indices.data(), static_cast<std::int32_t>(indices.size()));
    return element != nullptr ? element->GetInt() : -1;
  }

  FakeInterpretor interpreter;
};

TEST_F(ArrayTest, OneDimensionTakesItsShapeThenGrows) {
  CValue a(&interpreter);
  a.MakeArray();
  CScriptArray* array = ArrayOf(a);
  EXPECT_EQ(array->GetDimensionCount(), 0);
  // A size is the highest index plus one: index 4 gives 5 elements, index 2 then changes nothing,
  // and index 9 makes it 10.
  EXPECT_EQ(Index(a, {4}), 4);
  EXPECT_EQ(array->GetDimensionCount(), 1);
  EXPECT_EQ(array->GetElementCount(), 5);
  EXPECT_EQ(Index(a, {2}), 2);
  EXPECT_EQ(array->GetElementCount(), 5);
  // Stored before the growth to 10, so that the read afterwards shows that growing keeps elements.
  Store(a, {3}, 33);
  EXPECT_EQ(Index(a, {9}), 9);
  EXPECT_EQ(array->GetElementCount(), 10);
  EXPECT_EQ(array->GetSize(0), 10);
  EXPECT_EQ(Read(a, {3}), 33);

  std::int32_t argument = 0;
  // With one dimension already fixed, a bad index is reported without an argument number.
  EXPECT_EQ(ErrorOfIndex(a, {-1}, &argument), 45);
  EXPECT_EQ(argument, CIError::NO_ARGUMENT);
  EXPECT_EQ(ErrorOfIndex(a, {0x1FFFFFFF}, &argument), 45);
  EXPECT_EQ(ErrorOfIndex(a, {1, 1}, &argument), 66);
  EXPECT_EQ(argument, 1);
  EXPECT_EQ(array->GetElementCount(), 10);
}

TEST_F(ArrayTest, TwoDimensionsAreLaidOutAnewKeepingCoordinates) {
  CValue b(&interpreter);
  b.MakeArray();
  // The first index runs fastest: in a 3 x 4 layout {2, 3} lies at 2 + 3 * 3 = 11, the last of 12
  // elements.
  EXPECT_EQ(Index(b, {2, 3}), 11);
  CScriptArray* array = ArrayOf(b);
  EXPECT_EQ(array->GetSize(0), 3);
  EXPECT_EQ(array->GetSize(1), 4);
  EXPECT_EQ(array->GetElementCount(), 12);
  Store(b, {2, 3}, 23);
  Store(b, {1, 1}, 11);
  Store(b, {0, 2}, 2);

  // Dimensions grow separately: the first becomes 6 and the second stays 4. The stride changes
  // from 3 to 6, so {2, 3} has to move from position 11 to 2 + 3 * 6 = 20.
  EXPECT_EQ(Index(b, {5, 0}), 5);
  EXPECT_EQ(array->GetSize(0), 6);
  EXPECT_EQ(array->GetSize(1), 4);
  EXPECT_EQ(array->GetElementCount(), 24);
  EXPECT_EQ(Read(b, {2, 3}), 23);
  EXPECT_EQ(Read(b, {1, 1}), 11);
  EXPECT_EQ(Read(b, {0, 2}), 2);
  // Never stored, so it must still be empty after the move.
  EXPECT_EQ(Read(b, {2, 2}), -1);

  std::int32_t argument = 0;
  EXPECT_EQ(ErrorOfIndex(b, {1}, &argument), 66);
  EXPECT_EQ(argument, 2);
  // A negative index is refused, as on more dimensions, instead of reaching outside the array.
  EXPECT_EQ(ErrorOfIndex(b, {0, -1}, &argument), 45);
  EXPECT_EQ(argument, 2);
  EXPECT_EQ(ErrorOfIndex(b, {-3, 0}, &argument), 45);
  EXPECT_EQ(argument, 1);
  EXPECT_EQ(array->GetElementCount(), 24);
}

TEST_F(ArrayTest, EveryElementKeepsItsCoordinatesOnMoreDimensions) {
  for (int dimensions = 3; dimensions <= 5; ++dimensions) {
    SCOPED_TRACE(dimensions);
    CValue c(&interpreter);
    c.MakeArray();
    std::vector<std::int32_t> last(static_cast<std::size_t>(dimensions), 2);
    Index(c, last);  // sizes 3 x 3 x ...
    // Store the coordinates' code in every element.
    std::vector<std::int32_t> at(static_cast<std::size_t>(dimensions), 0);
    // Reads the coordinates as decimal digits, so {1, 0, 2} becomes 102. No index exceeds 2, so
    // two elements cannot share a code and a misplaced one shows up.
    auto code = [&](const std::vector<std::int32_t>& p) {
      std::int32_t n = 0;
      for (std::int32_t i : p) n = n * 10 + i;
      return n;
    };
    // Counts like an odometer with the first coordinate fastest: a coordinate that reaches 3 goes
    // back to 0 and carries into the next, so {2, 2, 0} is followed by {0, 0, 1}. When the carry
    // leaves the last coordinate, the walk is over.
    auto each = [&](auto&& visit) {
      std::vector<std::int32_t> p(static_cast<std::size_t>(dimensions), 0);
      for (;;) {
        visit(p);
        std::size_t d = 0;
        while (d < p.size() && ++p[d] == 3) p[d++] = 0;
        if (d == p.size()) return;
      }
    };
    each([&](const std::vector<std::int32_t>& p) { Store(c, p, code(p)); });
    std::vector<std::int32_t> far(static_cast<std::size_t>(dimensions), 0);
    // Enlarges two dimensions at once and leaves the others at 3. With three dimensions the array
    // goes from 3 x 3 x 3 to 3 x 5 x 6, which changes the stride of the last one.
    far[1] = 4;
    far.back() = 5;
    Index(c, far);
    CScriptArray* array = ArrayOf(c);
    EXPECT_EQ(array->GetSize(1), 5);
    EXPECT_EQ(array->GetSize(dimensions - 1), 6);
    each([&](const std::vector<std::int32_t>& p) { EXPECT_EQ(Read(c, p), code(p)); });
    // Index made room for this position but stored nothing there.
    EXPECT_EQ(Read(c, far), -1);
    std::vector<std::int32_t> negative(static_cast<std::size_t>(dimensions), 0);
    negative[2] = -1;
    std::int32_t argument = 0;
    EXPECT_EQ(ErrorOfIndex(c, negative, &argument), 45);
    EXPECT_EQ(argument, 3);
  }
}

TEST_F(ArrayTest, FirstIndexListMustHoldOneToTenIndices) {
  CValue a(&interpreter);
  a.MakeArray();
  std::int32_t argument = 0;
  // For error 14 the argument is the number of indices given. The refused lists must not fix a
  // shape, or the list of ten below would fail with error 66.
  EXPECT_EQ(ErrorOfIndex(a, std::vector<std::int32_t>(11, 0), &argument), 14);
  EXPECT_EQ(argument, 11);
  EXPECT_EQ(ErrorOf([&] { a.ArrayElementIndex(nullptr, 0); }, &argument), 14);
  EXPECT_EQ(argument, 0);
  // Ten indices of 1 give ten sizes of 2, so 1024 elements with the last at 1023.
  EXPECT_EQ(Index(a, std::vector<std::int32_t>(10, 1)), 1023);
  EXPECT_EQ(ArrayOf(a)->GetElementCount(), 1024);
}

TEST_F(ArrayTest, SizesBeyondTheLimitAreRefusedBeforeAnythingIsAllocated) {
  std::int32_t argument = 0;
  CValue a(&interpreter);
  a.MakeArray();
  EXPECT_EQ(ErrorOfIndex(a, {0x1FFFFFFE}, &argument), 45);  // a size of 0x1FFFFFFF
  EXPECT_EQ(argument, 1);
  EXPECT_EQ(ErrorOfIndex(a, {-1}, &argument), 45);
  // The product of the sizes, not only each size, is held to the limit.
  EXPECT_EQ(ErrorOfIndex(a, {0xFFFF, 0x7FFF}, &argument), 45);
  EXPECT_EQ(argument, 2);
  // The first size, 0x7FFFFFFF, is already too large, so the second is not reached.
  EXPECT_EQ(ErrorOfIndex(a, {0x7FFFFFFE, 0x7FFFFFFE}, &argument), 45);
  EXPECT_EQ(argument, 1);
  EXPECT_EQ(ArrayOf(a)->GetDimensionCount(), 0);

  CValue b(&interpreter);
  b.MakeArray();
  Index(b, {2, 3});
  Store(b, {1, 2}, 12);
  // A first size of 0x1FFFFFFE still passes; multiplied by 11 it does not, hence argument 2. One
  // more in the first index, as in the next call, fails at argument 1.
  EXPECT_EQ(ErrorOfIndex(b, {0x1FFFFFFD, 10}, &argument), 45);
  EXPECT_EQ(argument, 2);
  EXPECT_EQ(ErrorOfIndex(b, {0x1FFFFFFE, 0}, &argument), 45);
  EXPECT_EQ(argument, 1);
  // The array is as it was.
  EXPECT_EQ(ArrayOf(b)->GetSize(0), 3);
  EXPECT_EQ(ArrayOf(b)->GetSize(1), 4);
  EXPECT_EQ(Read(b, {1, 2}), 12);
}

TEST_F(ArrayTest, AReadThatFindsNothingChangesNothing) {
  CValue a(&interpreter);
  a.MakeArray();
  EXPECT_EQ(Read(a, {3}), -1);
  EXPECT_EQ(ArrayOf(a)->GetDimensionCount(), 0);  // no shape taken
  Index(a, {4});
  EXPECT_EQ(Read(a, {1000}), -1);
  EXPECT_EQ(ArrayOf(a)->GetElementCount(), 5);  // not grown
  // Only a valid position may be missing quietly: a negative index or a wrong number of indices is
  // an error for reads too.
  EXPECT_EQ(ErrorOf([&] { Read(a, {-1}); }), 45);
  EXPECT_EQ(ErrorOf([&] { Read(a, {1, 1}); }), 66);

  CValue b(&interpreter);
  b.MakeArray();
  Index(b, {1, 1});
  EXPECT_EQ(Read(b, {5, 0}), -1);
  EXPECT_EQ(ArrayOf(b)->GetElementCount(), 4);

  // A plain value read with an index is left as it is.
  CValue plain(&interpreter, 3);
  EXPECT_EQ(Read(plain, {0}), -1);
  EXPECT_EQ(plain.GetKind(), ValueKind::Integer);
}

TEST_F(ArrayTest, IndexingAPlainValueMakesItAnArray) {
  CValue x(&interpreter, 7);
  std::int32_t index = 5;
  // The call replaces the integer 7 by an array and grows it to 6 elements, yet returns null
  // because slot 5 holds nothing.
  EXPECT_EQ(x.ArrayElement(&index, 1), nullptr);
  ASSERT_EQ(x.GetKind(), ValueKind::Array);
  EXPECT_EQ(ArrayOf(x)->GetElementCount(), 6);
  CValue one(&interpreter, 1);
  x.SetArrayElementAt(5, &one);
  ASSERT_NE(x.ArrayElement(&index, 1), nullptr);
  EXPECT_EQ(x.ArrayElement(&index, 1)->GetInt(), 1);
  x.SetArrayElementAt(6, &one);  // beyond the list: nothing
  EXPECT_EQ(ArrayOf(x)->GetElementCount(), 6);

  CValue plain(&interpreter, 7);
  // Unlike ArrayElement, these calls do not convert a plain value: the index lookup answers 0 and
  // the stores end in error 44.
  EXPECT_EQ(plain.ArrayElementIndex(&index, 1), 0);
  EXPECT_EQ(ErrorOf([&] { plain.SetArrayElement(&index, 1, &one); }), 44);
  EXPECT_EQ(ErrorOf([&] { plain.SetArrayElementAt(0, &one); }), 44);
  EXPECT_EQ(ErrorOf([&] { plain.SetArrayString(0, "x"); }), 44);
  EXPECT_EQ(ErrorOf([&] { plain.SetArrayValue(0, &one); }), 44);
}

TEST_F(ArrayTest, MembersFillListsElementByElement) {
  CValue list(&interpreter);
  list.MakeArray();
  list.SetArrayString(0, "zero");
  list.SetArrayString(1, "one");
  CValue two(&interpreter, 2);
  list.SetArrayValue(2, &two);
  list.SetArrayString(5, nullptr);  // stores nothing, but the array grows
  CScriptArray* array = ArrayOf(list);
  EXPECT_EQ(array->GetElementCount(), 6);
  EXPECT_STREQ(array->GetElementAt(1)->GetString(), "one");
  EXPECT_EQ(array->GetElementAt(2)->GetInt(), 2);
  EXPECT_EQ(array->GetElementAt(5), nullptr);
  // Storing a placeholder is refused and stores nothing.
  CValue placeholder(&interpreter);
  EXPECT_EQ(ErrorOf([&] { list.SetArrayValue(3, &placeholder); }), 41);
  EXPECT_EQ(array->GetElementAt(3), nullptr);
  // The same refusal on an occupied slot must come before the old text is let go.
  EXPECT_EQ(ErrorOf([&] { list.SetArrayValue(1, &placeholder); }), 41);
  EXPECT_STREQ(array->GetElementAt(1)->GetString(), "one");
}

TEST_F(ArrayTest, ArrayValuesShareOneArray) {
  {
    CValue a(&interpreter);
    a.MakeArray();
    CValue b(&interpreter);
    // Assign shares the array instead of copying its elements, so the count is 2 and a store
    // through one value is seen through the other.
    b.Assign(a);
    EXPECT_EQ(a.GetArray(), b.GetArray());
    EXPECT_EQ(ArrayOf(a)->GetReferenceCount(), 2);
    Store(a, {2}, 5);
    EXPECT_EQ(Read(b, {2}), 5);
    a.SetInt(0);
    EXPECT_EQ(ArrayOf(b)->GetReferenceCount(), 1);
    EXPECT_EQ(interpreter.arrays.Count(), 1);
  }
  // Checked outside the block, because b holds the last reference until its destructor runs.
  EXPECT_TRUE(interpreter.arrays.IsEmpty());
}

TEST_F(ArrayTest, ArraysOfArraysAreFreedWithTheirLastReference) {
  {
    CValue outer(&interpreter);
    outer.MakeArray();
    CValue inner(&interpreter);
    inner.MakeArray();
    inner.SetArrayString(0, "deep");
    outer.SetArrayValue(0, &inner);
    // From here the inner array lives only through the element in the outer one.
    inner.SetInt(0);
    EXPECT_EQ(interpreter.arrays.Count(), 2);
    // Assigning an element of the only array to its holder frees the array after the copy.
    std::int32_t zero = 0;
    CValue* element = outer.FindArrayElement(&zero, 1);
    ASSERT_NE(element, nullptr);
    // The source lies inside the array that this assignment lets go. Were the old array released
    // first, the element and the inner array would be gone before they could be taken over.
    outer.Assign(*element);
    EXPECT_EQ(interpreter.arrays.Count(), 1);
    EXPECT_STREQ(ArrayOf(outer)->GetElementAt(0)->GetString(), "deep");
  }
  EXPECT_TRUE(interpreter.arrays.IsEmpty());
}

TEST_F(ArrayTest, ObjectElementsAreCountedAndLetGo) {
  auto* object = new CTestObject(&interpreter);
  CValue a(&interpreter);
  a.MakeArray();
  CValue holder(object);
  a.SetArrayValue(0, &holder);
  a.SetArrayValue(1, &holder);
  CScriptArray* array = ArrayOf(a);
  EXPECT_EQ(array->GetObjectElementCount(), 2);
  CValue one(&interpreter, 1);
  a.SetArrayValue(1, &one);
  EXPECT_EQ(array->GetObjectElementCount(), 1);
  // The two are holder and slot 0; overwriting slot 1 gave its reference back.
  EXPECT_EQ(object->GetReferenceCount(), 2);

  // An array that holds itself and the object: the release walk ends.
  a.SetArrayValue(2, &a);
  CValue nested(&interpreter);
  nested.MakeArray();
  nested.SetArrayValue(0, &holder);
  a.SetArrayValue(3, &nested);
  // Holder, slot 0 and the element in the nested array. Only the last is reached through another
  // array, so the release has to descend.
  EXPECT_EQ(object->GetReferenceCount(), 3);
  a.ReleaseIfRefersTo(object);
  EXPECT_EQ(object->GetReferenceCount(), 1);  // only holder is left
  // A released element stays in its slot as an integer instead of leaving the slot empty.
  EXPECT_EQ(array->GetElementAt(0)->GetKind(), ValueKind::Integer);
  EXPECT_EQ(ArrayOf(nested)->GetElementAt(0)->GetKind(), ValueKind::Integer);
  EXPECT_EQ(array->GetObjectElementCount(), 0);
  // The array that holds itself stays until the run is torn down.
}

TEST_F(ArrayTest, TeardownLeavesCountsAloneAndFreesEverything) {
  auto* object = new CTestObject(&interpreter);
  // On the heap, so that the value can be destroyed while the teardown flag is set and before the
  // table is emptied.
  auto* a = new CValue(&interpreter);
  a->MakeArray();
  CValue holder(object);
  a->SetArrayValue(0, &holder);
  CScriptArray* array = ArrayOf(*a);
  EXPECT_EQ(object->GetReferenceCount(), 2);
  interpreter.tearing_down = true;
  delete a;  // the array's count is left alone
  EXPECT_EQ(interpreter.arrays.Find(array->GetId()), array);
  interpreter.arrays.DestroyAll();
  EXPECT_EQ(object->GetReferenceCount(), 2);  // counts are left alone while tearing down
  // The array's element is gone by now, and an entry left in the object's list would point to
  // freed memory.
  EXPECT_EQ(object->GetReferrerCount(), 1);   // but no released value stays listed
  interpreter.tearing_down = false;
  EXPECT_TRUE(interpreter.arrays.IsEmpty());
}

TEST_F(ArrayTest, IntegersKeptInPlaceGetAValueThatTheyKeep) {
  // The ends of the 32-bit range, both signs and values just beyond 16 bits, so that an in-place
  // form that drops high bits or the sign is noticed.
  const std::int32_t values[] = {0, 1, -1, 0x7FFFFFFF, INT32_MIN, 0x10000, -0x10000};
  CValue a(&interpreter);
  a.MakeArray();
  const auto count = static_cast<std::int32_t>(sizeof values / sizeof values[0]);
  for (std::int32_t i = 0; i < count; ++i) Store(a, {i}, values[i]);
  CScriptArray* array = ArrayOf(a);
  ASSERT_EQ(array->GetElementCount(), count);
  for (std::int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(values[i]);
    std::int32_t read = 0;
    EXPECT_TRUE(array->HasElementAt(i));
    EXPECT_EQ(array->FindValueAt(i), nullptr);  // in place: no value of its own yet
    ASSERT_TRUE(array->ReadIntegerAt(i, &read));
    EXPECT_EQ(read, values[i]);
    // Asked for, the element gets a value, the same one every time after that.
    CValue* element = array->GetElementAt(i);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetKind(), ValueKind::Integer);
    EXPECT_EQ(element->GetInt(), values[i]);
    EXPECT_EQ(array->FindValueAt(i), element);
    // The exclusive or with 5 always gives a different number, 0 becoming 5 for instance, so the
    // store is visible. It must change the existing value, since callers may still hold the
    // pointer.
    EXPECT_TRUE(array->StoreIntegerAt(i, values[i] ^ 5));
    EXPECT_EQ(array->GetElementAt(i), element);
    EXPECT_EQ(element->GetInt(), values[i] ^ 5);
    ASSERT_TRUE(array->ReadIntegerAt(i, &read));
    EXPECT_EQ(read, values[i] ^ 5);
  }
  // What the integer reads and stores refuse.
  std::int32_t read = 0;
  a.SetArrayString(1, "text");
  EXPECT_FALSE(array->ReadIntegerAt(1, &read));
  EXPECT_TRUE(array->StoreIntegerAt(1, 4));  // a text gives way to an integer
  EXPECT_EQ(Read(a, {1}), 4);
  CValue inner(&interpreter);
  inner.MakeArray();
  a.SetArrayValue(2, &inner);
  EXPECT_FALSE(array->StoreIntegerAt(2, 4));  // an array is stored the general way
  EXPECT_EQ(array->GetElementAt(2)->GetKind(), ValueKind::Array);
  // Position count is one past the end: integer stores do not grow the array, unlike Store below.
  EXPECT_FALSE(array->StoreIntegerAt(count, 4));
  EXPECT_FALSE(array->StoreIntegerAt(-1, 4));
  EXPECT_FALSE(array->ReadIntegerAt(count, &read));
  EXPECT_EQ(array->GetElementCount(), count);
  // Index 9 on 7 elements makes 10 and leaves slots 7 and 8 empty.
  Store(a, {count + 2}, 8);  // grown: the slots between hold nothing
  EXPECT_FALSE(array->HasElementAt(count));
  EXPECT_FALSE(array->ReadIntegerAt(count + 1, &read));
  EXPECT_EQ(array->GetElementAt(count + 1), nullptr);
  EXPECT_EQ(Read(a, {count + 2}), 8);
}

TEST_F(ArrayTest, ANewLayoutMovesIntegersAndValuesAlike) {
  CValue a(&interpreter);
  a.MakeArray();
  for (std::int32_t i = 0; i < 2; ++i)
    for (std::int32_t j = 0; j < 3; ++j) Store(a, {i, j}, 10 * i + j);
  CScriptArray* array = ArrayOf(a);
  std::int32_t at12[] = {1, 2};
  // Gives {1, 2} a value of its own while the other five integers stay in place, so the new layout
  // has to move both kinds.
  CValue* boxed = array->GetElementAt(array->ElementIndex(at12, 2));
  // Turns 2 x 3 into 5 x 6, which takes {1, 2} from position 1 + 2 * 2 = 5 to 1 + 2 * 5 = 11.
  Store(a, {4, 5}, 99);
  EXPECT_EQ(array->GetSize(0), 5);
  EXPECT_EQ(array->GetSize(1), 6);
  for (std::int32_t i = 0; i < 2; ++i)
    for (std::int32_t j = 0; j < 3; ++j) EXPECT_EQ(Read(a, {i, j}), 10 * i + j) << i << "," << j;
  EXPECT_EQ(a.FindArrayElement(at12, 2), boxed);  // the value did not move
  // Position 2 held {0, 1} in the old layout and belongs to {2, 0} in the new one, so a leftover
  // integer would be read here.
  EXPECT_EQ(Read(a, {2, 0}), -1);
  EXPECT_EQ(Read(a, {0, 3}), -1);
  EXPECT_EQ(Read(a, {4, 5}), 99);
}

}  // namespace
