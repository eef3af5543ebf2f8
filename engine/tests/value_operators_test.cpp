// The operators of the language on values: results, the mixed-kind rules and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <limits>
#include <string>

#include "engine/tests/value_test_interpretor.h"

namespace {

// An operand or an expected result, written compactly.
struct Operand {
  enum Kind { INT, REAL, TEXT, NULL_TEXT, OBJECT, OTHER_OBJECT, FUNCTION, ARRAY, MISSING } kind;
  // Serves INT and REAL alike. A double holds every 32-bit integer exactly, so the casts in Build
  // and Check lose nothing.
  double number = 0;
  const char* text = nullptr;
};
Operand I(double n) { return {Operand::INT, n}; }
Operand R(double n) { return {Operand::REAL, n}; }
Operand T(const char* t) { return {Operand::TEXT, 0, t}; }
const Operand NULL_TEXT{Operand::NULL_TEXT};
const Operand OBJ{Operand::OBJECT};
const Operand OBJ2{Operand::OTHER_OBJECT};
const Operand FN{Operand::FUNCTION};
const Operand ARR{Operand::ARRAY};
const Operand MISSING{Operand::MISSING};

enum class Op {
  Add, Subtract, Multiply, Divide, Modulo, ShiftLeft, ShiftRight, BitAnd, BitOr, BitXor,
  Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less, And, Or
};

struct Case {
  Operand left;
  Op op;
  Operand right;
  std::int32_t error;  // 0: the result below
  // Rows that expect an error leave this as {}, which reads as the integer 0, but Check returns
  // before it looks at it.
  Operand result;
};

class ValueOperatorsTest : public ::testing::Test {
 protected:
  // OBJ on both sides gives two values holding the same object, and OBJ2 a different one, which is
  // what the equality rows rely on. ARR makes a new array for each value.
  void Build(CValue& value, const Operand& operand) {
    switch (operand.kind) {
      case Operand::INT: value.SetInt(static_cast<std::int32_t>(operand.number)); break;
      case Operand::REAL: value.SetFloat(operand.number); break;
      case Operand::TEXT: value.SetString(operand.text); break;
      case Operand::NULL_TEXT: value.SetString(nullptr); break;
      case Operand::OBJECT: value.SetObject(first); break;
      case Operand::OTHER_OBJECT: value.SetObject(second); break;
      case Operand::FUNCTION: value.SetFunction(FakeFunction(0)); break;
      case Operand::ARRAY: value.MakeArray(); break;
      case Operand::MISSING: value.SetDefault(); break;
    }
  }

  // Every operator stores its result in the left value. The right one is passed as changeable too,
  // because a comparison may convert it.
  static void Apply(CValue& left, Op op, CValue& right) {
    switch (op) {
      case Op::Add: left.Add(right); break;
      case Op::Subtract: left.Subtract(right); break;
      case Op::Multiply: left.Multiply(right); break;
      case Op::Divide: left.Divide(right); break;
      case Op::Modulo: left.Modulo(right); break;
      case Op::ShiftLeft: left.ShiftLeft(right); break;
      case Op::ShiftRight: left.ShiftRight(right); break;
      case Op::BitAnd: left.BitAnd(right); break;
      case Op::BitOr: left.BitOr(right); break;
      case Op::BitXor: left.BitXor(right); break;
      case Op::Equal: left.CompareEqual(right); break;
      case Op::NotEqual: left.CompareNotEqual(right); break;
      case Op::GreaterEqual: left.CompareGreaterEqual(right); break;
      case Op::LessEqual: left.CompareLessEqual(right); break;
      case Op::Greater: left.CompareGreater(right); break;
      case Op::Less: left.CompareLess(right); break;
      case Op::And: left.LogicalAnd(right); break;
      case Op::Or: left.LogicalOr(right); break;
    }
  }

  void Check(const Case& c, int line) {
    SCOPED_TRACE("case at line " + std::to_string(line));
    CValue left(&interpreter), right(&interpreter);
    Build(left, c.left);
    Build(right, c.right);
    // Only the operator runs inside ErrorOf, so an error raised while the operands are built is
    // not mistaken for the expected one.
    std::int32_t error = ErrorOf([&] { Apply(left, c.op, right); });
    if (c.error != 0) {
      EXPECT_EQ(error, c.error);
      return;
    }
    ASSERT_EQ(error, -1);
    switch (c.result.kind) {
      case Operand::INT:
        // The kind is checked before the number, because GetInt also reads reals: a wrong result
        // of 2.5 would otherwise pass as 2.
        ASSERT_EQ(left.GetKind(), ValueKind::Integer);
        EXPECT_EQ(left.GetInt(), static_cast<std::int32_t>(c.result.number));
        break;
      case Operand::REAL:
        ASSERT_EQ(left.GetKind(), ValueKind::Real);
        EXPECT_DOUBLE_EQ(left.GetFloat(), c.result.number);
        break;
      case Operand::TEXT:
        ASSERT_EQ(left.GetKind(), ValueKind::String);
        EXPECT_STREQ(left.GetString(), c.result.text);
        // The length is asked for separately, so that it can't drift from the characters after an
        // append or a removal.
        EXPECT_EQ(left.GetStringLength(), std::strlen(c.result.text));
        break;
      default:
        FAIL() << "unexpected result kind in the table";
    }
  }

  FakeInterpretor interpreter;
  CTestObject* first = new CTestObject(&interpreter);
  CTestObject* second = new CTestObject(&interpreter);
};

// The arguments are variadic because a row is a list with commas. __LINE__ takes the line where
// CASE is used, so a failure points to its row and not to the loop that runs it.
#define CASE(...) std::make_pair(Case{__VA_ARGS__}, __LINE__)

// Integer division cuts toward zero and the remainder takes the sign of the left side: -7 / 2 is
// -3, leaving -1. Overflow wraps to 32 bits, so 0x10000 times itself, 2^32, becomes 0. INT32_MIN
// divided by -1 needs care of its own, since the plain C++ expression is undefined and traps on
// some processors; here it gives INT32_MIN with remainder 0.
TEST_F(ValueOperatorsTest, Arithmetic) {
  // Shift counts use only their low five bits: 33 acts as 1, and -1 as 31. A right shift keeps the
  // sign. Shifts and bit operators cut reals to integers first, so 1.5 << 1.9 is 1 << 1, and 12 ^
  // 4.2 is 12 ^ 4, which is 8. Zero divisors raise 111 for reals too, -0.0 included.
  const std::pair<Case, int> cases[] = {
      CASE(I(7), Op::Divide, I(2), 0, I(3)),
      CASE(I(-7), Op::Divide, I(2), 0, I(-3)),
      CASE(I(-7), Op::Modulo, I(2), 0, I(-1)),
      CASE(I(7), Op::Modulo, I(-2), 0, I(1)),
      CASE(R(7.5), Op::Modulo, I(2), 0, R(1.5)),
      CASE(I(1), Op::Divide, I(0), 111, {}),
      CASE(I(1), Op::Modulo, I(0), 111, {}),
      CASE(R(1.0), Op::Modulo, R(0.0), 111, {}),
      CASE(R(1.0), Op::Divide, R(-0.0), 111, {}),
      CASE(I(1), Op::Divide, R(0.0), 111, {}),
      CASE(I(INT32_MIN), Op::Divide, I(-1), 0, I(INT32_MIN)),
      CASE(I(INT32_MIN), Op::Modulo, I(-1), 0, I(0)),
      CASE(I(5), Op::Divide, I(-1), 0, I(-5)),
      CASE(I(INT32_MAX), Op::Add, I(1), 0, I(INT32_MIN)),
      CASE(I(INT32_MIN), Op::Subtract, I(1), 0, I(INT32_MAX)),
      CASE(I(0x10000), Op::Multiply, I(0x10000), 0, I(0)),
      CASE(I(INT32_MIN), Op::Multiply, I(-1), 0, I(INT32_MIN)),
      CASE(I(2), Op::Add, R(0.5), 0, R(2.5)),
      CASE(R(0.5), Op::Multiply, I(3), 0, R(1.5)),
      CASE(I(12), Op::Divide, R(8), 0, R(1.5)),
      CASE(I(1), Op::ShiftLeft, I(33), 0, I(2)),
      CASE(I(1), Op::ShiftLeft, I(31), 0, I(INT32_MIN)),
      CASE(I(-8), Op::ShiftRight, I(1), 0, I(-4)),
      CASE(I(-1), Op::ShiftRight, I(-1), 0, I(-1)),
      CASE(R(1.5), Op::ShiftLeft, R(1.9), 0, I(2)),
      CASE(R(5.7), Op::BitAnd, I(3), 0, I(1)),
      CASE(I(12), Op::BitOr, I(3), 0, I(15)),
      CASE(I(12), Op::BitXor, R(4.2), 0, I(8)),
  };
  for (const auto& [c, line] : cases) Check(c, line);
}

TEST_F(ValueOperatorsTest, Texts) {
  // One text operand is enough to make + join and - remove. Removal goes from left to right
  // without overlap: "banana" loses "an" twice and leaves "ba", "aaa" loses one "aa" and leaves
  // "a". An empty text removes nothing. The number in 10 - "1" becomes "10" first, so the result
  // is the text "0". The other arithmetic and bit operators refuse texts with 12.
  const std::pair<Case, int> cases[] = {
      CASE(T("5"), Op::Add, I(3), 0, T("53")),
      CASE(I(3), Op::Add, T("5"), 0, T("35")),
      CASE(R(2.5), Op::Add, T("x"), 0, T("2.5x")),
      CASE(T("ab"), Op::Add, T("cd"), 0, T("abcd")),
      CASE(NULL_TEXT, Op::Add, T("cd"), 0, T("cd")),
      CASE(T("ab"), Op::Add, NULL_TEXT, 0, T("ab")),
      CASE(T("banana"), Op::Subtract, T("an"), 0, T("ba")),
      CASE(T("aaa"), Op::Subtract, T("aa"), 0, T("a")),
      CASE(T("abc"), Op::Subtract, T(""), 0, T("abc")),
      CASE(T("abc"), Op::Subtract, T("x"), 0, T("abc")),
      CASE(I(10), Op::Subtract, T("1"), 0, T("0")),
      CASE(T("1.5 1.5"), Op::Subtract, R(1.5), 0, T(" ")),
      CASE(T("a"), Op::Multiply, I(2), 12, {}),
      CASE(I(2), Op::Divide, T("a"), 12, {}),
      CASE(T("a"), Op::Modulo, T("b"), 12, {}),
      CASE(T("1"), Op::ShiftLeft, I(1), 12, {}),
      CASE(T("1"), Op::BitAnd, T("1"), 12, {}),
      CASE(T("a"), Op::Add, OBJ, 18, {}),
      CASE(FN, Op::Add, T("a"), 18, {}),
      CASE(T("a"), Op::Add, ARR, 44, {}),
      CASE(T("a"), Op::Add, MISSING, 41, {}),
  };
  for (const auto& [c, line] : cases) Check(c, line);
}

TEST_F(ValueOperatorsTest, Comparisons) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // With a text on one side, the number is turned into its text: 5 equals "5" but not "5.0", and 5
  // is not less than "10" because '5' sorts after '1'. Integer and real meet as reals. NaN is
  // unequal even to itself. Objects and functions can be tested for equality but not ordered,
  // which raises 18, while an array raises 130 in either kind of comparison.
  const std::pair<Case, int> cases[] = {
      CASE(T("abc"), Op::Equal, T("abc"), 0, I(1)),
      CASE(T("abc"), Op::Equal, T("ABC"), 0, I(0)),
      CASE(T("abc"), Op::Less, T("abd"), 0, I(1)),
      CASE(T("Z"), Op::Less, T("a"), 0, I(1)),
      CASE(T("\xE9"), Op::Greater, T("z"), 0, I(1)),  // bytes compare unsigned
      CASE(NULL_TEXT, Op::Equal, T(""), 0, I(1)),
      CASE(NULL_TEXT, Op::LessEqual, T(""), 0, I(1)),
      CASE(I(5), Op::Equal, R(5.0), 0, I(1)),
      CASE(T("5"), Op::Equal, I(5), 0, I(1)),
      CASE(T("5.0"), Op::Equal, I(5), 0, I(0)),
      CASE(I(5), Op::Less, T("10"), 0, I(0)),  // compared as texts
      CASE(I(2), Op::Less, R(10.5), 0, I(1)),
      CASE(I(-3), Op::GreaterEqual, I(-3), 0, I(1)),
      CASE(I(-3), Op::Greater, I(2), 0, I(0)),
      CASE(R(nan), Op::Equal, R(nan), 0, I(0)),
      CASE(R(nan), Op::NotEqual, R(nan), 0, I(1)),
      CASE(R(nan), Op::Less, I(1), 0, I(0)),
      CASE(I(1), Op::NotEqual, I(2), 0, I(1)),
      CASE(OBJ, Op::Equal, OBJ, 0, I(1)),
      CASE(OBJ, Op::Equal, OBJ2, 0, I(0)),
      CASE(OBJ, Op::NotEqual, OBJ2, 0, I(1)),
      CASE(OBJ, Op::Equal, I(0), 0, I(0)),
      CASE(R(0), Op::Equal, OBJ, 0, I(0)),
      CASE(OBJ, Op::Equal, FN, 0, I(0)),
      CASE(FN, Op::Equal, FN, 0, I(1)),
      CASE(OBJ, Op::Less, OBJ2, 18, {}),
      CASE(OBJ, Op::Less, I(1), 18, {}),
      CASE(ARR, Op::Equal, ARR, 130, {}),
      CASE(ARR, Op::Equal, I(1), 130, {}),
      CASE(OBJ, Op::Equal, ARR, 130, {}),
      CASE(ARR, Op::Less, I(1), 130, {}),
      CASE(MISSING, Op::Equal, I(1), 41, {}),
      CASE(MISSING, Op::Equal, MISSING, 41, {}),
  };
  for (const auto& [c, line] : cases) Check(c, line);
}

TEST_F(ValueOperatorsTest, LogicAndOperandErrors) {
  // The result is the integer 1 or 0, not one of the operands. A left side that settles the answer
  // hides a missing right side: 0 And MISSING gives 0, but 1 And MISSING has to look and raises
  // 41. When two bad operands meet, the operator decides which error is raised: object and array
  // give 18 under BitOr but 130 under Equal.
  const std::pair<Case, int> cases[] = {
      CASE(T(""), Op::And, I(1), 0, I(1)),
      CASE(T("0"), Op::And, I(1), 0, I(0)),
      CASE(R(0.0), Op::Or, T("x"), 0, I(1)),
      CASE(I(0), Op::And, MISSING, 0, I(0)),  // the right side is not judged
      CASE(I(1), Op::Or, MISSING, 0, I(1)),
      CASE(I(1), Op::And, MISSING, 41, {}),
      CASE(MISSING, Op::Or, I(1), 41, {}),
      CASE(OBJ, Op::And, ARR, 0, I(1)),
      CASE(OBJ, Op::Add, I(1), 18, {}),
      CASE(I(1), Op::Multiply, FN, 18, {}),
      CASE(ARR, Op::Add, I(1), 130, {}),
      CASE(ARR, Op::Multiply, ARR, 130, {}),
      CASE(OBJ, Op::Multiply, OBJ, 18, {}),
      CASE(OBJ, Op::BitOr, ARR, 18, {}),
      CASE(MISSING, Op::Add, I(1), 41, {}),
      CASE(MISSING, Op::Add, MISSING, 41, {}),
      CASE(I(1), Op::ShiftLeft, MISSING, 41, {}),
  };
  for (const auto& [c, line] : cases) Check(c, line);
}

TEST_F(ValueOperatorsTest, UnaryOperators) {
  CValue value(&interpreter);
  // The positive counterpart, 2147483648, doesn't fit in 32 bits, so negation wraps back to the
  // same value.
  value.SetInt(INT32_MIN);
  value.Negate();
  EXPECT_EQ(value.GetInt(), INT32_MIN);
  value.SetFloat(2.5);
  value.Negate();
  EXPECT_EQ(value.GetFloat(), -2.5);

  // Not of a real answers an integer, as the prefix operator does.
  value.SetFloat(2.0);
  value.LogicalNot();
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), 0);
  value.SetFloat(0.0);
  value.LogicalNot();
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), 1);
  value.SetInt(7);
  value.LogicalNot();
  EXPECT_EQ(value.GetInt(), 0);

  value.SetFloat(1.9);
  // The real is cut to 1 before its bits are turned over, which gives -2.
  value.BitNot();
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), -2);

  const std::pair<Operand, std::int32_t> refusals[] = {{T("1"), 12}, {OBJ, 18}, {FN, 18}, {ARR, 130}, {MISSING, 41}};
  for (const auto& [operand, error] : refusals) {
    CValue v1(&interpreter), v2(&interpreter), v3(&interpreter);
    Build(v1, operand);
    Build(v2, operand);
    Build(v3, operand);
    EXPECT_EQ(ErrorOf([&] { v1.Negate(); }), error);
    // LogicalNot is stricter than And and Or: those accept texts, objects and arrays as truth
    // values, while this refuses them with the same errors as the other two unary operators.
    EXPECT_EQ(ErrorOf([&] { v2.LogicalNot(); }), error);
    EXPECT_EQ(ErrorOf([&] { v3.BitNot(); }), error);
  }
}

TEST_F(ValueOperatorsTest, EqualsLeavesTheLeftValueButMayConvertBoth) {
  CValue left(&interpreter, "5", false);
  CValue right(&interpreter, 5);
  // Unlike CompareEqual, this returns the answer and doesn't write it into the left value. A
  // caller that still needs the right value as a number has to keep a copy.
  EXPECT_TRUE(left.Equals(right));
  EXPECT_EQ(left.GetKind(), ValueKind::String);
  EXPECT_EQ(right.GetKind(), ValueKind::String);  // the integer became its text

  // An object compared with a number lets its reference go, as its conversion does.
  CValue holder(first);
  CValue zero(&interpreter, 0);
  EXPECT_EQ(first->GetReferenceCount(), 1);
  // The holder is converted to the object's identity, which isn't 0 while the object lives. That
  // gives false and also drops the reference the holder had.
  EXPECT_FALSE(holder.Equals(zero));
  EXPECT_EQ(first->GetReferenceCount(), 0);
}

TEST_F(ValueOperatorsTest, AnObjectEqualsZeroOnlyOnceItIsGone) {
  auto* doomed = new CTestObject(&interpreter);
  CValue holder(doomed);
  // The object goes while the holder still refers to it. Its identity then compares as 0, so the
  // result turns to 1, where a living object compared with 0 gives 0.
  doomed->Destroy();
  CValue zero(&interpreter, 0);
  holder.CompareEqual(zero);
  // CompareEqual has overwritten the holder, so it now contains the answer as an integer and no
  // longer the object.
  EXPECT_EQ(holder.GetInt(), 1);
}

TEST_F(ValueOperatorsTest, AppendingKeepsOneGrowingBuffer) {
  CValue text(&interpreter);
  text.SetString("");
  CValue x(&interpreter, "x", false);
  // Many small appends force the text past its first buffer several times over if it starts small;
  // checking both length and content shows that no character is lost on the way.
  for (int i = 0; i < 5000; ++i) text.Add(x);
  EXPECT_EQ(text.GetStringLength(), 5000u);
  EXPECT_EQ(std::string(text.GetString()), std::string(5000, 'x'));

  // A borrowed left text is never written: the sum goes into a buffer of the value's own.
  char lender[] = "left";
  CValue borrowed(&interpreter, lender, true);
  CValue tail(&interpreter, "+", false);
  borrowed.Add(tail);
  EXPECT_STREQ(borrowed.GetString(), "left+");
  EXPECT_STREQ(lender, "left");

  // A value appended to itself.
  CValue twice(&interpreter, "ab", false);
  // Source and destination are the same text here. Add must cope with its right side growing or
  // moving while it is being copied, and must append the two characters that were there at the
  // start.
  twice.Add(twice);
  EXPECT_STREQ(twice.GetString(), "abab");
  // Each round doubles the length: 4, 8, 16, 32, 64.
  for (int i = 0; i < 4; ++i) twice.Add(twice);
  EXPECT_EQ(twice.GetStringLength(), 64u);
}

TEST_F(ValueOperatorsTest, AppendingAfterTheTextWasWrittenDirectly) {
  CValue text(&interpreter);
  char* buffer = text.SetStringBuffer(16);
  // This writes past the value's own methods, so Add can't rely on a length noted earlier and has
  // to find where the text ends now.
  std::strcpy(buffer, "abc");
  CValue more(&interpreter, "def", false);
  text.Add(more);
  EXPECT_STREQ(text.GetString(), "abcdef");
  // The text shrinks from six characters to one. Appending at the old end would put "def" behind
  // the terminator, and GetString would show only "z". The 16 bytes asked for leave room for both
  // sums.
  std::strcpy(text.GetStringBuffer(), "z");
  text.Add(more);
  EXPECT_STREQ(text.GetString(), "zdef");
}

}  // namespace
