// Memory that cannot be had on a script's behalf: every such failure is error 15 and leaves the
// values, objects, variables and arrays involved as they were.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/memory.h"
#include "engine/values/object_var.h"
#include "engine/tests/value_test_interpretor.h"

namespace {

class AllocationFailureTest : public ::testing::Test {
 protected:
  FakeInterpretor interpreter;
};

TEST_F(AllocationFailureTest, AFullReferrerListThatCannotGrowRefusesTheNewHolder) {
  auto* object = new CTestObject(&interpreter);
  // Sixteen holders fill the first step of the list.
  std::vector<std::unique_ptr<CValue>> holders;
  for (int i = 0; i < 16; ++i) holders.push_back(std::make_unique<CValue>(object));
  ASSERT_EQ(object->GetReferrerCount(), 16);
  CValue text(&interpreter, "kept", false);
  CValue number(&interpreter, 7);
  {
    AllocationFailureScope limit(0);
    EXPECT_EQ(ErrorOf([&] { text.Assign(*holders[0]); }), 15);
    EXPECT_EQ(ErrorOf([&] { number.SetObject(object); }), 15);
    EXPECT_EQ(ErrorOf([&] { CValue another(object); }), 15);
  }
  EXPECT_STREQ(text.GetString(), "kept");
  EXPECT_EQ(number.GetInt(), 7);
  EXPECT_EQ(object->GetReferenceCount(), 16);
  EXPECT_EQ(object->GetReferrerCount(), 16);
  number.SetObject(object);  // with memory again
  EXPECT_EQ(object->GetReferrerCount(), 17);
  number.SetInt(0);
  holders.clear();
  object->Destroy();
}

TEST_F(AllocationFailureTest, AVariableTableThatCannotGrowAddsNoVariable) {
  auto* object = new CIBaseObjectVar(&interpreter, nullptr, true);
  CValue one(&interpreter, 1);
  {
    // The very first node pool.
    AllocationFailureScope limit(0);
    EXPECT_EQ(ErrorOf([&] { object->AddVariable(1, &one, 0); }), 15);
  }
  EXPECT_EQ(object->FindVariable(1), nullptr);
  // Sixteen variables fill the first pool; the seventeenth needs a larger one.
  for (std::int32_t key = 1; key <= 15; ++key) object->AddVariable(key, &one, 0);
  CValue text(&interpreter, "lost", false);
  {
    // The copy of the text is made; the larger pool is not.
    AllocationFailureScope limit(1);
    EXPECT_EQ(ErrorOf([&] { object->AddVariable(16, &text, 2); }), 15);
  }
  EXPECT_EQ(object->FindVariable(16), nullptr);
  EXPECT_EQ(object->GetVarTable().GetCount(), 15);
  for (std::int32_t key = 1; key <= 15; ++key) EXPECT_EQ(object->FindVariable(key)->value.GetInt(), 1) << key;
  EXPECT_NE(object->AddVariable(16, &one, 0), nullptr);
  object->Destroy();
}

TEST_F(AllocationFailureTest, AnArrayStoreWithoutMemoryKeepsTheArrayAsItWas) {
  CValue a(&interpreter);
  CValue b(&interpreter);
  CValue nine(&interpreter, 9);
  a.MakeArray();
  b.MakeArray();
  std::int32_t at3 = 3;
  a.SetArrayElement(&at3, 1, &nine);
  std::int32_t at11[] = {1, 1};
  b.SetArrayElement(at11, 2, &nine);
  {
    AllocationFailureScope limit(0);
    // Growth of one dimension and a new layout of two.
    std::int32_t at100 = 100;
    EXPECT_EQ(ErrorOf([&] { a.SetArrayElement(&at100, 1, &nine); }), 15);
    std::int32_t at91[] = {9, 1};
    EXPECT_EQ(ErrorOf([&] { b.SetArrayElement(at91, 2, &nine); }), 15);
  }
  // New arrays until the array table must grow for one: that one is refused, and the value that
  // was to refer to it keeps what it held.
  std::vector<std::unique_ptr<CValue>> others;
  std::int32_t error = -1;
  while (error == -1 && others.size() < 100) {
    others.push_back(std::make_unique<CValue>(&interpreter, 4));
    AllocationFailureScope limit(0);
    error = ErrorOf([&] { others.back()->MakeArray(); });
  }
  EXPECT_EQ(error, 15);
  EXPECT_EQ(others.back()->GetKind(), ValueKind::Integer);
  EXPECT_EQ(others.back()->GetInt(), 4);
  EXPECT_EQ(a.GetArray()->GetElementCount(), 4);
  EXPECT_EQ(a.FindArrayElement(&at3, 1)->GetInt(), 9);
  EXPECT_EQ(b.GetArray()->GetSize(0), 2);
  EXPECT_EQ(b.GetArray()->GetSize(1), 2);
  EXPECT_EQ(b.FindArrayElement(at11, 2)->GetInt(), 9);
}

TEST_F(AllocationFailureTest, AnIntegerElementThatCannotGetAValueStaysAnInteger) {
  CValue a(&interpreter);
  a.MakeArray();
  CValue seven(&interpreter, 7);
  for (std::int32_t i = 0; i < 3; ++i) a.SetArrayValue(i, &seven);
  CScriptArray* array = a.GetArray();
  CValue text(&interpreter, "text", false);
  {
    // The integers are kept in place: their first value needs the first block of values.
    AllocationFailureScope limit(0);
    EXPECT_EQ(ErrorOf([&] { array->GetElementAt(1); }), 15);
    EXPECT_EQ(ErrorOf([&] { a.SetArrayValue(2, &text); }), 15);
    std::int32_t at1 = 1;
    EXPECT_EQ(ErrorOf([&] { a.FindArrayElement(&at1, 1); }), 15);
    EXPECT_TRUE(array->StoreIntegerAt(0, 8));  // a store in place needs no memory
  }
  std::int32_t read = 0;
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(array->FindValueAt(i), nullptr) << i;
    ASSERT_TRUE(array->ReadIntegerAt(i, &read)) << i;
    EXPECT_EQ(read, i == 0 ? 8 : 7) << i;
  }
  a.SetArrayValue(2, &text);
  EXPECT_STREQ(array->GetElementAt(2)->GetString(), "text");
  EXPECT_EQ(array->GetElementAt(1)->GetInt(), 7);
}

TEST_F(AllocationFailureTest, TextsBeyondOneGibibyteAreRefusedWithoutAskingForMemory) {
  CValue text(&interpreter, "abc", false);
  CValue more(&interpreter, "def", false);
  {
    AllocationFailureScope limit(1);
    EXPECT_EQ(ErrorOf([&] { text.SetStringBuffer(static_cast<std::int32_t>(MAX_TEXT_LENGTH) + 1); }), 15);
    EXPECT_STREQ(text.GetString(), "abc");
    // The one allocation left is still there for a text within the limit; then none is.
    EXPECT_NE(text.SetStringBuffer(16), nullptr);
    EXPECT_EQ(ErrorOf([&] { more.Add(more); }), 15);
  }
  EXPECT_STREQ(more.GetString(), "def");
}

}  // namespace
