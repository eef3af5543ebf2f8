// The script-object base: reference counts, the values that hold an object, instance lists,
// serials, delete marks and the guarded calls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/tests/value_test_interpretor.h"

namespace {

// The interpreter is new for each test, so its instance lists start out empty. Tests destroy their
// objects by hand, because values count an object but do not own it.
class ObjectBaseTest : public ::testing::Test {
 protected:
  FakeInterpretor interpreter;
};

TEST_F(ObjectBaseTest, ValuesCountTheirObject) {
  auto* object = new CTestObject(&interpreter);
  EXPECT_EQ(object->GetReferenceCount(), 0);
  EXPECT_FALSE(object->IsAlive());
  {
    CValue first(object);
    EXPECT_EQ(first.GetInterpreter(), &interpreter);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    // A value made without an object adds no reference until something is assigned to it.
    CValue second(&interpreter);
    second.Assign(first);
    EXPECT_EQ(object->GetReferenceCount(), 2);
    EXPECT_EQ(object->GetReferrerCount(), 2);
    EXPECT_TRUE(object->IsAlive());
    second.Assign(first);  // the same object again
    EXPECT_EQ(object->GetReferenceCount(), 2);
    // Overwriting a holder gives up its reference and takes it off the referring list, which
    // leaves second as entry 0.
    first.SetInt(3);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    EXPECT_EQ(object->GetReferrer(0), &second);
  }
  // A count of zero does not destroy the object; it is still usable here and needs the explicit
  // Destroy.
  EXPECT_EQ(object->GetReferenceCount(), 0);
  EXPECT_EQ(object->GetReferrerCount(), 0);
  object->Destroy();
}

TEST_F(ObjectBaseTest, DestroyingAnObjectZeroesEveryValueThatHoldsIt) {
  auto* object = new CTestObject(&interpreter);
  // More holders than one step of the referring list, some in an array.
  std::vector<std::unique_ptr<CValue>> holders;
  for (int i = 0; i < 40; ++i) holders.push_back(std::make_unique<CValue>(object));
  CValue list(&interpreter);
  list.MakeArray();
  // The array element is a holder of its own, in addition to holders[0].
  list.SetArrayValue(0, holders[0].get());
  // Letting some go in the middle keeps the list consistent.
  for (int i = 5; i < 15; ++i) holders[static_cast<std::size_t>(i)]->SetInt(i);
  // 40 holders, less the ten overwritten at 5 to 14, plus the array element make 31.
  EXPECT_EQ(object->GetReferenceCount(), 31);
  EXPECT_EQ(object->GetReferrerCount(), 31);

  object->Destroy();
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(holders[static_cast<std::size_t>(i)]->GetKind(), ValueKind::Integer);
    // Holders that let go earlier keep their own integers; the destroyed object must no longer
    // reach them.
    EXPECT_EQ(holders[static_cast<std::size_t>(i)]->GetInt(), i >= 5 && i < 15 ? i : 0);
  }
  std::int32_t zero = 0;
  EXPECT_EQ(list.FindArrayElement(&zero, 1)->GetKind(), ValueKind::Integer);
  EXPECT_EQ(interpreter.InstanceCount(0), 0);
}

TEST_F(ObjectBaseTest, ThreeHoldersBecomeZero) {
  auto* object = new CTestObject(&interpreter);
  CValue a(object), b(object), c(&interpreter);
  // A copy made from another value has to be listed as well, or c would be left pointing at a dead
  // object.
  c.Assign(b);
  object->Destroy();
  EXPECT_EQ(a.GetInt(), 0);
  EXPECT_EQ(b.GetInt(), 0);
  EXPECT_EQ(c.GetInt(), 0);
  EXPECT_EQ(a.GetKind(), ValueKind::Integer);
}

TEST_F(ObjectBaseTest, SwappedValuesStayListedAtTheirNewPlaces) {
  auto* first = new CTestObject(&interpreter);
  auto* second = new CTestObject(&interpreter);
  CValue a(first), b(second), text(&interpreter, "t", false);
  // The referring list knows holders by address, so a swap has to relist both values. Without
  // that, destroying first would zero a value that no longer holds it.
  a.Swap(b);
  EXPECT_EQ(a.GetObject(), second);
  EXPECT_EQ(b.GetObject(), first);
  b.Swap(text);
  EXPECT_EQ(text.GetObject(), first);
  EXPECT_STREQ(b.GetString(), "t");
  // After the two swaps first is held by text and b holds the string, so only text turns into an
  // integer.
  first->Destroy();
  EXPECT_EQ(text.GetKind(), ValueKind::Integer);
  second->Destroy();
  EXPECT_EQ(a.GetKind(), ValueKind::Integer);
  EXPECT_STREQ(b.GetString(), "t");
}

TEST_F(ObjectBaseTest, LinkedObjectsSitAtTheHeadOfTheirClassList) {
  ClassDescriptor file;
  file.class_id = 6;
  auto* first = new CTestObject(&interpreter, &file);
  auto* second = new CTestObject(&interpreter, &file);
  // The false keeps this object off its class list, which is why it has instance id 0 and the
  // count below is 2, not 3.
  auto* unlisted = new CTestObject(&interpreter, &file, false);
  EXPECT_EQ(first->GetClassId(), 6);
  EXPECT_EQ(first->GetDescriptor(), &file);
  EXPECT_EQ(unlisted->GetInstanceId(), 0);
  EXPECT_EQ(interpreter.InstanceCount(6), 2);
  // The newest listed object is at the head, in front of first.
  EXPECT_EQ(interpreter.instances[6].GetPointer(interpreter.instances[6].UsedHead()), second);
  first->Destroy();
  EXPECT_EQ(interpreter.InstanceCount(6), 1);
  second->Destroy();
  unlisted->Destroy();
  EXPECT_EQ(interpreter.InstanceCount(6), 0);
}

TEST_F(ObjectBaseTest, SerialsCountPerClassAndIdentitiesAreDistinct) {
  ClassDescriptor sound, timer;
  sound.class_id = 13;
  timer.class_id = 37;
  auto* a = new CTestObject(&interpreter, &sound);
  auto* b = new CTestObject(&interpreter, &sound);
  auto* c = new CTestObject(&interpreter, &timer);
  EXPECT_EQ(a->GetSerial(), 0);
  EXPECT_FALSE(a->IsValid());
  // The serial is 0 until Create, which numbers objects within their class: b follows a, while the
  // timer starts its own count at 1.
  std::int32_t n = a->Create();
  EXPECT_EQ(b->Create(), n + 1);
  EXPECT_EQ(c->Create(), 1);
  EXPECT_TRUE(a->IsValid());
  a->Invalidate();
  EXPECT_FALSE(a->IsValid());
  EXPECT_NE(a->GetIdentity(), b->GetIdentity());
  EXPECT_GT(a->GetIdentity(), 0);
  EXPECT_EQ(a->GetAllowedModes(), -1);
}

TEST_F(ObjectBaseTest, MarkForDeletionAnswersOnce) {
  auto* object = new CTestObject(&interpreter);
  EXPECT_TRUE(object->MarkForDeletion());
  // Only the first request answers true, so a caller can tell a new mark from a repeated one.
  EXPECT_FALSE(object->MarkForDeletion());
  EXPECT_EQ(object->GetDeleteMark(), CIBaseClassImpl::DELETE_MARK_REQUESTED);
  EXPECT_FALSE(object->OnObjectDeleted(object));
}

// Raises an error from both guarded entry points. create_first chooses whether Construct fails
// before or after the object counts as created, which GuardedConstruct treats differently.
class CFailingObject : public CTestObject {
 public:
  using CTestObject::CTestObject;
  void Construct() override {
    if (create_first) Create();
    interpreter_->RaiseError(21);
  }
  void CallMember(std::int32_t member_id) override { interpreter_->RaiseError(member_id); }

  CInterpretorServices* interpreter_ = GetInterpreter();
  bool create_first = false;
};

TEST_F(ObjectBaseTest, GuardedCallsHandTheirErrorsToTheInterpreter) {
  auto* object = new CFailingObject(&interpreter);
  // Conversion is still off, so the error reaches the caller as 21. With it on, the interpreter
  // records the code and the call returns normally, which ErrorOf shows as -1.
  EXPECT_EQ(ErrorOf([&] { object->GuardedCallMember(21); }), 21);
  interpreter.convert_errors = true;
  EXPECT_EQ(ErrorOf([&] { object->GuardedCallMember(22); }), -1);
  // A construction that failed is still not created.
  EXPECT_EQ(ErrorOf([&] { object->GuardedConstruct(); }), 38);
  object->create_first = true;
  EXPECT_EQ(ErrorOf([&] { object->GuardedConstruct(); }), -1);
  // 22 comes from the member call and one 21 from each failed construction. The first 21 was
  // raised before conversion was on, and 38 was not converted.
  EXPECT_EQ(interpreter.converted, (std::vector<std::int32_t>{22, 21, 21}));
  auto* plain = new CTestObject(&interpreter);
  EXPECT_EQ(ErrorOf([&] { plain->GuardedConstruct(); }), -1);
  EXPECT_TRUE(plain->IsValid());
}

TEST_F(ObjectBaseTest, TeardownReleasesWithoutCounting) {
  auto* object = new CTestObject(&interpreter);
  auto* holder = new CValue(object);
  interpreter.tearing_down = true;
  // During teardown a dying value takes itself off the referring list but leaves the count alone,
  // so the count stays at 1 with no referrer.
  delete holder;
  interpreter.tearing_down = false;
  EXPECT_EQ(object->GetReferenceCount(), 1);
  EXPECT_EQ(object->GetReferrerCount(), 0);  // and the freed value is not left listed
  object->Destroy();
}

}  // namespace
