// The variable table and the script object whose members are variables.
#include <gtest/gtest.h>

#include <vector>

#include "engine/values/object_var.h"
#include "engine/tests/value_test_interpretor.h"

namespace {

// The table keeps pointers and does not delete the variables, so the fixture owns them. Its
// destructor body frees them while the interpreter they were made with still exists.
class VarTableTest : public ::testing::Test {
 protected:
  ~VarTableTest() override {
    for (MemberVariable* v : owned) delete v;
  }
  MemberVariable* Variable(std::int32_t n) {
    owned.push_back(new MemberVariable(&interpreter, 0));
    owned.back()->value.SetInt(n);
    return owned.back();
  }

  FakeInterpretor interpreter;
  std::vector<MemberVariable*> owned;
  CVarTable table;
};

TEST_F(VarTableTest, PoolStartsAtSixteenAndGrowsByThirtyTwo) {
  for (std::int32_t i = 0; i < 20; ++i) {
    std::int32_t index = i;
    // Asking for a node that is not in use gives null and leaves the index as it was, even before
    // the table has a pool.
    EXPECT_EQ(table.Next(index), nullptr);
    EXPECT_EQ(index, i);
  }
  // Node numbers start at 1, since 0 means no node. A pool of 16 therefore has room for 15
  // variables.
  EXPECT_EQ(table.Add(Variable(0), 3), 1);
  EXPECT_EQ(table.GetCapacity(), 16);
  for (std::int32_t key = 1; key < 15; ++key) table.Add(Variable(key), key);
  EXPECT_EQ(table.GetCapacity(), 16);
  // Nodes 1 to 15 are taken, so this one grows the pool from 16 to 48. It gets node 16, and 17 to
  // 47 are left free.
  EXPECT_EQ(table.Add(Variable(15), 15), 16);  // the sixteenth variable
  EXPECT_EQ(table.GetCapacity(), 48);
  EXPECT_EQ(table.GetFreeHead(), 17);
  EXPECT_EQ(table.GetFreeTail(), 47);
  for (std::int32_t key = 0; key < 16; ++key) {
    // The first variable was stored under key 3, not 0, so key 0 is looked up as 3.
    MemberVariable* found = table.Find(key == 0 ? 3 : key);
    ASSERT_NE(found, nullptr);
  }
  // A null variable is refused with node 0, the value that stands for no node.
  EXPECT_EQ(table.Add(nullptr, 1), 0);
}

TEST_F(VarTableTest, NewerVariablesOfAKeyHideOlderOnes) {
  MemberVariable* older = Variable(1);
  MemberVariable* newer = Variable(2);
  table.Add(older, 9);
  table.Add(Variable(3), 1);  // same chain (9 & 7), other key
  std::int32_t node = table.Add(newer, 9);
  EXPECT_EQ(table.Find(9), newer);
  table.Remove(node);
  EXPECT_EQ(table.Find(9), older);
  // Key 17 falls in the same chain (17 & 7 is 1), so the lookup has to compare whole keys and not
  // just find a chain in use.
  EXPECT_EQ(table.Find(17), nullptr);

  // The chain walk visits the newest first.
  std::vector<std::int32_t> seen;
  // Next returns the variable of the node and moves index to the following one, with 0 at the end.
  // The list is therefore 3, then the older 1 that is left under key 9.
  for (std::int32_t index = table.ChainHead(1); index != 0;) seen.push_back(table.Next(index)->value.GetInt());
  EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 1}));
}

TEST_F(VarTableTest, RemovedNodesAreReusedOldestFirst) {
  table.Add(Variable(1), 1);
  std::int32_t second = table.Add(Variable(2), 2);
  table.Add(Variable(3), 3);
  table.Remove(second);
  table.Remove(second);  // already free: ignored
  table.Remove(0);
  table.Remove(99);
  EXPECT_EQ(table.GetCount(), 2);
  // A freed node joins the end of the free list, so the next Add takes node 4 from the front.
  EXPECT_EQ(table.GetFreeTail(), second);
  EXPECT_EQ(table.Add(Variable(4), 4), 4);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_NE(table.Find(1), nullptr);
  EXPECT_NE(table.Find(3), nullptr);
  // Node 2 comes back only after nodes 5 to 15 are used.
  for (std::int32_t key = 5; key <= 15; ++key) EXPECT_EQ(table.Add(Variable(key), key), key);
  // This is the fifteenth variable in use and node 2 is the last free one, so the pool need not
  // grow.
  EXPECT_EQ(table.Add(Variable(16), 16), second);
}

TEST_F(VarTableTest, FreeAllEmptiesTheTable) {
  table.Add(Variable(1), 1);
  table.FreeAll();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.GetCapacity(), 0);
  EXPECT_EQ(table.Find(1), nullptr);
  // After FreeAll the next Add builds a new pool and numbers its nodes from 1 again.
  EXPECT_EQ(table.Add(Variable(2), 2), 1);
}

class ObjectVarTest : public ::testing::Test {
 protected:
  FakeInterpretor interpreter;
};

TEST_F(ObjectVarTest, BlockVariablesGoWhenTheirBlockEnds) {
  auto* object = new CIBaseObjectVar(&interpreter, nullptr, true);
  CValue one(&interpreter, 1), two(&interpreter, 2), text(&interpreter, "local", false);
  // The last argument is the block depth. Depth 0 marks a member of the object, which stays when
  // blocks end.
  object->AddVariable(10, &one, 0);
  object->AddVariable(11, &two, 2);
  object->AddVariable(12, &text, 3);
  object->AddVariable(10, &text, 2);  // shadows the member 10 inside the block
  EXPECT_STREQ(object->FindVariable(10)->value.GetString(), "local");
  // Drops variables of depth 3 and deeper, so 12 goes while 11, at depth 2, stays.
  object->DropBlockVariables(3);
  EXPECT_EQ(object->FindVariable(12), nullptr);
  EXPECT_NE(object->FindVariable(11), nullptr);
  // Both variables of depth 2 go, and the member 10 with its value 1 shows again from behind the
  // shadowing one.
  object->DropBlockVariables(1);
  EXPECT_EQ(object->FindVariable(11), nullptr);
  EXPECT_EQ(object->FindVariable(10)->value.GetInt(), 1);
  MemberVariable* empty = object->AddVariable(20, nullptr, 0);
  EXPECT_EQ(empty->value.GetKind(), ValueKind::Nothing);
  CValue placeholder(&interpreter);
  // A null pointer asks for an empty variable, but a value that holds nothing is an error, and no
  // variable is left behind by it.
  EXPECT_EQ(ErrorOf([&] { object->AddVariable(21, &placeholder, 0); }), 41);
  EXPECT_EQ(object->FindVariable(21), nullptr);
  object->Destroy();
  EXPECT_EQ(interpreter.InstanceCount(0), 0);
}

TEST_F(ObjectVarTest, LeavingABlockReleasesItsValuesAndLaterVariablesStartEmpty) {
  auto* object = new CIBaseObjectVar(&interpreter, nullptr, true);
  auto* target = new CTestObject(&interpreter);
  CValue holder(target);
  CValue text(&interpreter, "abc", false);
  MemberVariable* local = object->AddVariable(1, &holder, 2);
  // Set so that the loop below can show that a link does not survive in a later variable.
  local->value.SetLink(&holder);
  object->AddVariable(2, &text, 2);
  // One reference from holder and one from the local variable that copied it.
  EXPECT_EQ(target->GetReferenceCount(), 2);
  object->DropBlockVariables(3);  // deeper than every variable: nothing goes
  EXPECT_EQ(object->GetVarTable().GetCount(), 2);
  object->DropBlockVariables(2);
  EXPECT_EQ(target->GetReferenceCount(), 1);
  EXPECT_EQ(object->GetVarTable().GetCount(), 0);
  EXPECT_EQ(object->FindVariable(1), nullptr);
  // A variable made afterwards (whatever memory it takes) holds nothing and has no link.
  for (std::int32_t round = 0; round < 40; ++round) {
    for (std::int32_t key = 0; key < 20; ++key) {
      MemberVariable* fresh = object->AddVariable(key, nullptr, 1);
      EXPECT_EQ(fresh->value.GetKind(), ValueKind::Nothing);
      EXPECT_EQ(fresh->value.GetLink(), nullptr);
      EXPECT_EQ(fresh->value.GetInterpreter(), &interpreter);
      EXPECT_EQ(fresh->block_depth, 1);
      fresh->value.Assign(text);
    }
    object->DropBlockVariables(1);
  }
  EXPECT_EQ(object->GetVarTable().GetCount(), 0);
  object->Destroy();
  target->Destroy();
}

TEST_F(ObjectVarTest, ParametersAreFoundAfterTheTableAndGoWithTheirBlock) {
  auto* object = new CIBaseObjectVar(&interpreter, nullptr, true);
  auto* target = new CTestObject(&interpreter);
  CValue holder(target), seven(&interpreter, 7);
  std::vector<MemberVariable*> parameters;
  for (std::int32_t key = 1; key <= CIBaseObjectVar::PARAMETER_SLOTS; ++key) {
    // The second slot takes the name 1 again, so two parameters share a name and no slot is named
    // 2.
    MemberVariable* parameter = object->BindParameter(key == 2 ? 1 : key, 2);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->value.GetKind(), ValueKind::Nothing);
    EXPECT_EQ(parameter->value.GetLink(), nullptr);
    EXPECT_EQ(parameter->block_depth, 2);
    parameters.push_back(parameter);
  }
  EXPECT_EQ(object->BindParameter(99, 2), nullptr);  // all slots taken: the table takes the rest
  parameters[0]->value.Assign(holder);
  parameters[1]->value.SetInt(2);
  EXPECT_EQ(target->GetReferenceCount(), 2);
  EXPECT_EQ(object->FindVariable(1), parameters[1]);  // the later of two with one name
  // The table is searched before the parameter slots, so the local of depth 3 wins until its block
  // ends.
  object->AddVariable(3, &seven, 3);
  EXPECT_EQ(object->FindVariable(3)->value.GetInt(), 7);  // a local hides a parameter
  object->DropBlockVariables(3);
  EXPECT_EQ(object->FindVariable(3), parameters[2]);
  // The answer false means the script object itself does not have to go. Its parameter still lets
  // the target go, which leaves holder's reference.
  EXPECT_FALSE(object->OnObjectDeleted(target));
  EXPECT_EQ(target->GetReferenceCount(), 1);
  parameters[0]->value.Assign(holder);
  // Ending block 2 empties the slots as well as the table and releases what the parameters held.
  object->DropBlockVariables(2);
  EXPECT_EQ(object->GetParameterCount(), 0);
  EXPECT_EQ(object->FindVariable(1), nullptr);
  EXPECT_EQ(target->GetReferenceCount(), 1);
  // Slots are used again, empty.
  MemberVariable* again = object->BindParameter(5, 1);
  // The first slot is handed out again and must come back empty, although it last held the target.
  EXPECT_EQ(again, parameters[0]);
  EXPECT_EQ(again->value.GetKind(), ValueKind::Nothing);
  again->value.Assign(holder);
  object->Destroy();  // releases parameters still bound
  EXPECT_EQ(target->GetReferenceCount(), 1);
  target->Destroy();
}

TEST_F(ObjectVarTest, MembersLetADeletedObjectGo) {
  auto* script_object = new CIBaseObjectVar(&interpreter, nullptr, true);
  auto* target = new CTestObject(&interpreter);
  auto* other = new CTestObject(&interpreter);
  CValue holder(target), kept(other);
  script_object->AddVariable(1, &holder, 0);
  CValue list(&interpreter);
  list.MakeArray();
  list.SetArrayValue(4, &holder);
  // The variable shares the array with list instead of copying its elements, so the target is
  // counted three times: by holder, by variable 1 and by the one array element.
  script_object->AddVariable(2, &list, 0);
  script_object->AddVariable(3, &kept, 0);
  EXPECT_EQ(target->GetReferenceCount(), 3);

  EXPECT_FALSE(script_object->OnObjectDeleted(target));
  // What is left is holder, which is not a member of the script object.
  EXPECT_EQ(target->GetReferenceCount(), 1);
  EXPECT_EQ(script_object->FindVariable(1)->value.GetKind(), ValueKind::Integer);
  std::int32_t four = 4;
  // The element was reached through variable 2, and list sees the change because the array is
  // shared.
  EXPECT_EQ(list.FindArrayElement(&four, 1)->GetKind(), ValueKind::Integer);
  EXPECT_EQ(script_object->FindVariable(3)->value.GetObject(), other);

  // Destroying the script object releases its members.
  script_object->Destroy();
  // Only kept still refers to other; likewise list is the last user of the array.
  EXPECT_EQ(other->GetReferenceCount(), 1);
  EXPECT_EQ(list.GetArray()->GetReferenceCount(), 1);
}

TEST_F(ObjectVarTest, ManyMembersAndADyingMemberObject) {
  auto* script_object = new CIBaseObjectVar(&interpreter, nullptr, true);
  auto* member = new CTestObject(&interpreter);
  CValue holder(member);
  for (std::int32_t key = 0; key < 100; ++key) script_object->AddVariable(key, &holder, 0);
  // 100 members and holder itself.
  EXPECT_EQ(member->GetReferenceCount(), 101);
  // No OnObjectDeleted call is made here: destroying the object zeroes its holders through the
  // referring list, so the script object is left with plain integers to release.
  member->Destroy();
  for (std::int32_t key = 0; key < 100; ++key) EXPECT_EQ(script_object->FindVariable(key)->value.GetInt(), 0);
  script_object->Destroy();
}

}  // namespace
