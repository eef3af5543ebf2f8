// Reading values of every kind, copying them, and the in-place conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <string>

#include "engine/tests/value_test_interpretor.h"

namespace {

// One expectation: an error number, or (error 0) a result.
struct Expect {
  // ErrorOf answers -1 when nothing was raised, so 0 never comes from a successful call and is
  // free to mean "a result is expected".
  std::int32_t error;
  double number;        // for GetInt, GetFloat and GetSingle
  const char* text;     // for GetString
};
constexpr Expect Error(std::int32_t code) { return Expect{code, 0, nullptr}; }
constexpr Expect Number(double n) { return Expect{0, n, nullptr}; }
constexpr Expect Text(const char* t) { return Expect{0, 0, t}; }

struct ConversionRow {
  ValueKind kind;
  Expect get_int, get_float, get_single, get_string, get_object;  // get_object: 0 = answers the object
};

class ValueConversionTest : public ::testing::Test {
 protected:
  // A value of each kind: integer 42, real -2.7, text "12abc", an object, a function, an array,
  // the internal kinds and the missing argument.
  void Make(CValue& value, ValueKind kind) {
    // Static because the four reference kinds store this address, which has to stay valid after
    // Make has returned.
    static int pointee;
    switch (kind) {
      case ValueKind::Integer: value.SetInt(42); break;
      case ValueKind::Real: value.SetFloat(-2.7); break;
      case ValueKind::String: value.SetString("12abc"); break;
      case ValueKind::Object: value.SetObject(object); break;
      case ValueKind::Function: value.SetFunction(FakeFunction(0)); break;
      case ValueKind::Array: value.MakeArray(); break;
      case ValueKind::Nothing: value.SetPlaceholder(&pointee); break;
      case ValueKind::MemberPlaceholder: value.SetMemberPlaceholder(&pointee); break;
      case ValueKind::ElementReference: value.SetElementReference(&pointee); break;
      case ValueKind::MemberElementReference: value.SetMemberElementReference(&pointee); break;
      case ValueKind::InternalInt: value.SetInternalInt(7); break;
      case ValueKind::Default: value.SetDefault(); break;
    }
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on even when
    // the value got the wrong kind.
    ASSERT_EQ(value.GetKind(), kind);
  }

  // Declared before object, whose initializer takes its address: members are initialized in the
  // order they are declared.
  FakeInterpretor interpreter;
  CTestObject* object = new CTestObject(&interpreter);
};

// Integer and single results are both widened to double without loss, so one helper serves the
// three numeric readers. The trace names reader and kind, since every row of the table runs
// through here.
void ExpectNumber(const Expect& expect, const std::function<double()>& read, const char* what, int kind) {
  SCOPED_TRACE(std::string(what) + " of kind " + std::to_string(kind));
  if (expect.error != 0) {
    EXPECT_EQ(ErrorOf([&] { read(); }), expect.error);
  } else {
    double got = 0;
    // -1 means that the read raised nothing. If it did raise, got keeps its 0 and the comparison
    // below judges that 0.
    EXPECT_EQ(ErrorOf([&] { got = read(); }), -1);
    EXPECT_DOUBLE_EQ(got, expect.number);
  }
}

TEST_F(ValueConversionTest, EveryKindReadsAsTheTableSays) {
  // The columns follow the fields of ConversionRow. The real -2.7 reads as integer -2, cut toward
  // zero, and its single column holds the nearest float, because -2.7 has no exact form in either
  // width. Error(0) in the last column stands for "answers the object", as Expect has no field for
  // a pointer. A function is uneven: it refuses GetInt with 18 but reads as 0.0 through GetFloat.
  const ConversionRow rows[] = {
      {ValueKind::Integer, Number(42), Number(42), Number(42), Text("42"), Error(18)},
      {ValueKind::Real, Number(-2), Number(-2.7), Number(static_cast<float>(-2.7)), Text("-2.7"), Error(18)},
      {ValueKind::String, Number(12), Number(12), Number(12), Text("12abc"), Error(18)},
      {ValueKind::Object, Error(18), Error(18), Error(18), Error(18), Error(0)},
      {ValueKind::Function, Error(18), Number(0), Error(18), Error(18), Error(18)},
      {ValueKind::Array, Number(0), Number(0), Number(0), Text(""), Error(18)},
      {ValueKind::Nothing, Error(41), Error(41), Error(41), Error(41), Error(41)},
      {ValueKind::MemberPlaceholder, Error(41), Error(41), Error(41), Error(41), Error(41)},
      {ValueKind::ElementReference, Error(41), Error(41), Error(41), Error(41), Error(41)},
      {ValueKind::MemberElementReference, Error(41), Error(41), Error(41), Error(41), Error(41)},
      {ValueKind::InternalInt, Error(41), Error(41), Error(41), Error(41), Error(41)},
      {ValueKind::Default, Number(MISSING_INT), Number(MISSING_FLOAT), Number(MISSING_SINGLE), Text("Default string"),
       Error(41)},
  };
  // All five readers run on the same value, one after another. A reader that converted the value
  // in place would therefore disturb the later ones and fail the kind check at the end.
  for (const ConversionRow& row : rows) {
    int kind = static_cast<int>(row.kind);
    CValue value(&interpreter);
    Make(value, row.kind);
    ExpectNumber(row.get_int, [&] { return value.GetInt(); }, "GetInt", kind);
    ExpectNumber(row.get_float, [&] { return value.GetFloat(); }, "GetFloat", kind);
    ExpectNumber(row.get_single, [&] { return value.GetSingle(); }, "GetSingle", kind);
    // ExpectNumber sets its own trace, which ends with each call; this one covers the text and
    // object checks that follow.
    SCOPED_TRACE("kind " + std::to_string(kind));
    if (row.get_string.error != 0) {
      EXPECT_EQ(ErrorOf([&] { value.GetString(); }), row.get_string.error);
    } else {
      EXPECT_STREQ(value.GetString(), row.get_string.text);
    }
    if (row.get_object.error != 0) {
      EXPECT_EQ(ErrorOf([&] { value.GetObject(); }), row.get_object.error);
    } else {
      EXPECT_EQ(value.GetObject(), object);
    }
    // A refused conversion leaves the value as it was.
    EXPECT_EQ(value.GetKind(), row.kind);
  }
}

TEST_F(ValueConversionTest, NumberAndTextEdgeCases) {
  CValue value(&interpreter);
  value.SetFloat(-2.7);
  EXPECT_EQ(value.GetInt(), -2);
  value.SetString("abc");
  EXPECT_EQ(value.GetInt(), 0);
  // Leading blanks are skipped, the sign is taken, and reading stops at the first character that
  // is no digit, which gives -17.
  value.SetString(" -17 apples");
  EXPECT_EQ(value.GetInt(), -17);
  // A text too large for 32 bits stops at the upper limit. A real out of range behaves differently
  // and gives INT32_MIN, as the next test shows.
  value.SetString("99999999999");
  EXPECT_EQ(value.GetInt(), INT32_MAX);
  // A null text is accepted by all three readers and acts like an empty one: 0, 0.0 and "".
  value.SetString(nullptr);
  EXPECT_EQ(value.GetInt(), 0);
  EXPECT_EQ(value.GetFloat(), 0.0);
  EXPECT_STREQ(value.GetString(), "");
  // The exponent belongs to the number, so 2.5e2 gives 250 and only the x is left over.
  value.SetString("2.5e2x");
  EXPECT_EQ(value.GetFloat(), 250.0);

  value.SetInt(-5);
  EXPECT_STREQ(value.GetString(), "-5");
  value.SetFloat(0.1);
  EXPECT_STREQ(value.GetString(), "0.1");
  value.SetFloat(2.5);
  EXPECT_STREQ(value.GetString(), "2.5");
  // The exponent is written with three digits, so a formatter that yields "1e+20" fails here.
  value.SetFloat(1e20);
  EXPECT_STREQ(value.GetString(), "1e+020");
  value.SetDefault();
  EXPECT_EQ(value.GetString(), DEFAULT_STRING_TEXT);  // the marker is one shared pointer
}

TEST_F(ValueConversionTest, RealsOutsideTheIntegerRangeTruncateToTheMarker) {
  // The fraction is dropped before the range is judged: 2147483647.9 still fits as 2147483647,
  // while 2147483648.0 is the first real above the range. INT32_MIN is both a proper result, as
  // for -2147483648.9, and the answer for everything that doesn't fit, NaN and infinity included,
  // so the result alone doesn't tell which case it was.
  EXPECT_EQ(TruncateRealToInt(2147483647.9), INT32_MAX);
  EXPECT_EQ(TruncateRealToInt(-2147483648.9), INT32_MIN);
  EXPECT_EQ(TruncateRealToInt(2147483648.0), INT32_MIN);
  EXPECT_EQ(TruncateRealToInt(-1e300), INT32_MIN);
  EXPECT_EQ(TruncateRealToInt(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(TruncateRealToInt(std::numeric_limits<double>::infinity()), INT32_MIN);
  CValue value(&interpreter);
  value.SetFloat(3e9);
  EXPECT_EQ(value.GetInt(), INT32_MIN);
  // The in-place conversion must agree with the plain read above, but it also changes the kind.
  value.ConvertToInt();
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), INT32_MIN);
}

TEST_F(ValueConversionTest, NumberTextsComeFromTheStatementPool) {
  // With room for two texts, the first two GetString calls on the number take one place each and
  // the third raises 44. The value keeps no text of its own between calls.
  interpreter.statement_pool = 2;
  CValue number(&interpreter, 7);
  const char* first = number.GetString();
  const char* second = number.GetString();
  // Two reads in one statement must not share a buffer, or the second would overwrite the text the
  // first one handed out.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, "7");
  EXPECT_EQ(ErrorOf([&] { number.GetString(); }), 44);
  // Texts need no buffer.
  CValue text(&interpreter, "x", false);
  EXPECT_STREQ(text.GetString(), "x");
  // Emptying the pool makes room again. The texts in first and second are compared before this
  // call, not after it.
  interpreter.FreeStatementTexts();
  EXPECT_STREQ(number.GetString(), "7");
}

TEST_F(ValueConversionTest, OtherReaders) {
  CValue function(&interpreter);
  function.SetFunction(FakeFunction(1));
  EXPECT_EQ(function.GetFunction(), FakeFunction(1));
  CValue integer(&interpreter, 1);
  // A value of an ordinary kind that is no function raises 40, and so does the missing argument; a
  // fresh value raises 41.
  EXPECT_EQ(ErrorOf([&] { integer.GetFunction(); }), 40);
  CValue missing(&interpreter);
  missing.SetDefault();
  EXPECT_EQ(ErrorOf([&] { missing.GetFunction(); }), 40);
  EXPECT_TRUE(missing.IsDefault());
  CValue fresh(&interpreter);
  EXPECT_EQ(ErrorOf([&] { fresh.GetFunction(); }), 41);
  // A fresh value is kind 6 without pointer: no reference to give.
  EXPECT_EQ(ErrorOf([&] { fresh.GetReference(); }), 41);
  int target = 0;
  // The same value now changes from a reference to an internal integer. Each of the two readers
  // refuses the kind of the other with 41.
  fresh.SetElementReference(&target);
  EXPECT_EQ(fresh.GetReference(), &target);
  EXPECT_EQ(ErrorOf([&] { fresh.GetInternalInt(); }), 41);
  fresh.SetInternalInt(9);
  EXPECT_EQ(fresh.GetInternalInt(), 9);
  EXPECT_EQ(ErrorOf([&] { fresh.GetReference(); }), 41);

  CValue holder(object);
  EXPECT_EQ(holder.GetNonNullObject(), object);
  EXPECT_TRUE(holder.IsObjectOfClass(0));  // no descriptor: class 0 only
  EXPECT_FALSE(holder.IsObjectOfClass(9));
  EXPECT_FALSE(integer.IsObjectOfClass(0));
  // The object receives the address of this descriptor. Standing before classed_holder, it is
  // destroyed after that value and so outlives it.
  ClassDescriptor surface;
  surface.class_id = 9;
  auto* classed = new CTestObject(&interpreter, &surface);
  CValue classed_holder(classed);
  EXPECT_TRUE(classed_holder.IsObjectOfClass(9));
  EXPECT_FALSE(classed_holder.IsObjectOfClass(0));
}

TEST_F(ValueConversionTest, Truth) {
  CValue value(&interpreter);
  struct Case {
    const char* text;
    // The truth of a text is not its integer value: a text without digits reads as 0, yet "x" is
    // true. Empty and null differ here as well, although both read as 0.
    bool truth;
  } texts[] = {{"", true}, {"0", false}, {"0.5", false}, {"x", true}, {nullptr, false}};
  for (const Case& c : texts) {
    value.SetString(c.text);
    EXPECT_EQ(value.IsTrue(), c.truth) << (c.text != nullptr ? c.text : "null");
  }
  value.SetFloat(0.0);
  EXPECT_FALSE(value.IsTrue());
  // Truncated to an integer this would be 0 and false, so a real has to be tested as a real.
  value.SetFloat(-0.5);
  EXPECT_TRUE(value.IsTrue());
  value.MakeArray();
  EXPECT_TRUE(value.IsTrue());
  value.SetObject(object);
  EXPECT_TRUE(value.IsTrue());
  value.SetDefault();
  EXPECT_EQ(ErrorOf([&] { value.IsTrue(); }), 41);
}

TEST_F(ValueConversionTest, InPlaceConversions) {
  CValue value(&interpreter);
  value.SetInt(-12);
  value.ConvertToString();
  EXPECT_EQ(value.GetKind(), ValueKind::String);
  EXPECT_STREQ(value.GetString(), "-12");
  value.SetFloat(0.25);
  value.ConvertToString();
  EXPECT_STREQ(value.GetString(), "0.25");
  value.ConvertToFloat();
  EXPECT_EQ(value.GetKind(), ValueKind::Real);
  EXPECT_EQ(value.GetFloat(), 0.25);
  value.SetString(nullptr);
  value.ConvertToFloat();
  EXPECT_EQ(value.GetFloat(), 0.0);
  value.SetFloat(-7.9);
  // Cut toward zero, so -7.9 becomes -7 and not -8.
  value.ConvertToInt();
  EXPECT_EQ(value.GetInt(), -7);

  // Objects and functions become their identities, letting the object go.
  value.SetObject(object);
  // Only the value counts as a holder, not the raw pointer of the fixture. The conversion below
  // has to bring the count to 0, and the object is still read after that.
  EXPECT_EQ(object->GetReferenceCount(), 1);
  value.ConvertToInt();
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), object->GetIdentity());
  EXPECT_NE(value.GetInt(), 0);
  EXPECT_EQ(object->GetReferenceCount(), 0);
  EXPECT_EQ(object->GetReferrerCount(), 0);
  value.SetFunction(FakeFunction(2));
  value.ConvertToFloat();
  EXPECT_LT(value.GetFloat(), 0.0);  // never an object's identity

  struct Refusal {
    ValueKind kind;
    std::int32_t to_string, to_float, to_int;
  } refusals[] = {
      {ValueKind::Object, 18, -1, -1},  // -1: converts
      {ValueKind::Array, 44, 44, 44},
      {ValueKind::Nothing, 41, 41, 41},
      {ValueKind::InternalInt, 41, 41, 41},
      {ValueKind::Default, 41, 41, 41},
  };
  // Three values for each row, because a conversion that succeeds changes its value and would
  // spoil the start of the next one. An object refuses to become a text but does become a number.
  for (const Refusal& r : refusals) {
    CValue v1(&interpreter), v2(&interpreter), v3(&interpreter);
    Make(v1, r.kind);
    Make(v2, r.kind);
    Make(v3, r.kind);
    EXPECT_EQ(ErrorOf([&] { v1.ConvertToString(); }), r.to_string);
    EXPECT_EQ(ErrorOf([&] { v2.ConvertToFloat(); }), r.to_float);
    EXPECT_EQ(ErrorOf([&] { v3.ConvertToInt(); }), r.to_int);
    if (r.to_string > 0) {
      EXPECT_EQ(v1.GetKind(), r.kind);
    }
  }
}

TEST_F(ValueConversionTest, CopyingTexts) {
  char lender[] = "borrowed";
  CValue borrowed(&interpreter, lender, true);
  // EXPECT_EQ on two char pointers compares addresses: a borrowed value hands out the lender's own
  // buffer.
  EXPECT_EQ(borrowed.GetString(), lender);
  EXPECT_EQ(borrowed.GetFlags() & CValue::FLAG_BORROWED, CValue::FLAG_BORROWED);
  {
    // Copying a borrowed value makes a text of its own, at another address and without the flag,
    // so the copy doesn't depend on the lender.
    CValue copy(&interpreter, &borrowed);
    EXPECT_NE(copy.GetString(), lender);
    EXPECT_STREQ(copy.GetString(), "borrowed");
    EXPECT_EQ(copy.GetFlags() & CValue::FLAG_BORROWED, 0u);
  }
  EXPECT_STREQ(lender, "borrowed");
  // Releasing a borrowed text only forgets it.
  borrowed.SetInt(1);
  EXPECT_STREQ(lender, "borrowed");

  CValue null_text(&interpreter, nullptr, false);
  CValue copy(&interpreter);
  // Null has to survive as null. A copy turned into "" would still read the same through GetString
  // and be caught only by IsNullString.
  copy.Assign(null_text);
  EXPECT_TRUE(copy.IsNullString());

  // Texts assigned one after another over the same value, shorter and longer, come out exact and
  // independent of their source.
  CValue target(&interpreter, "a much longer text than the next ones", false);
  for (const char* text : {"short", "", "a bit longer again", "x", "a much longer text than every one before it"}) {
    CValue source(&interpreter, text, false);
    target.Assign(source);
    // Changing the source afterwards shows that the target holds its own characters and not a
    // shared pointer.
    source.SetString("changed");
    EXPECT_STREQ(target.GetString(), text);
    EXPECT_EQ(target.GetStringLength(), std::strlen(text));
    target.SetString(text);
    EXPECT_STREQ(target.GetString(), text);
  }
  {
    // A borrowed view of the value's own text is copied over it.
    CValue view(&interpreter, target.GetString() + 2, true);
    // The view starts two characters in, behind "a ", so the source lies inside the very text
    // being replaced. Releasing or overwriting that text too early would damage the result.
    target.Assign(view);
  }
  EXPECT_STREQ(target.GetString(), "much longer text than every one before it");
  target.Assign(null_text);
  EXPECT_TRUE(target.IsNullString());

  // A text set from the value's own text is copied before the old one goes.
  CValue self(&interpreter, "selfish", false);
  self.SetString(self.GetString() + 4);
  EXPECT_STREQ(self.GetString(), "ish");

  // The buffer starts as an empty text and the caller fills it directly. "filled" needs 7 of the 8
  // bytes with its terminator, and the length asked for afterwards must be the 6 characters now
  // there.
  char* buffer = self.SetStringBuffer(8);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(self.GetString(), "");
  std::strcpy(buffer, "filled");
  EXPECT_EQ(self.GetStringLength(), 6u);
  EXPECT_EQ(self.SetStringBuffer(0), nullptr);
  EXPECT_TRUE(self.IsNullString());
}

TEST_F(ValueConversionTest, AssignCopiesEveryPlainKindAndRefusesInternalOnes) {
  for (ValueKind kind : {ValueKind::Integer, ValueKind::Real, ValueKind::String, ValueKind::Object,
                         ValueKind::Function, ValueKind::Array, ValueKind::Default}) {
    CValue source(&interpreter);
    Make(source, kind);
    CValue target(&interpreter, 5);
    target.Assign(source);
    EXPECT_EQ(target.GetKind(), kind);
    if (kind == ValueKind::Array) {
      // Assigning an array shares it: both values point to the same array, which then counts two
      // references.
      EXPECT_EQ(target.GetArray(), source.GetArray());
      EXPECT_EQ(target.GetArray()->GetReferenceCount(), 2);
    } else if (kind != ValueKind::Default) {
      // Arrays and the missing argument are kept away from Equals, since comparing them raises an
      // error instead of answering.
      EXPECT_TRUE(target.Equals(source));
    }
  }
  for (ValueKind kind : {ValueKind::Nothing, ValueKind::MemberPlaceholder, ValueKind::ElementReference,
                         ValueKind::MemberElementReference, ValueKind::InternalInt}) {
    CValue source(&interpreter);
    Make(source, kind);
    CValue target(&interpreter, 5);
    EXPECT_EQ(ErrorOf([&] { target.Assign(source); }), 41);
    // The refusal has to come before the target is touched, so the old 5 is still there.
    EXPECT_EQ(target.GetInt(), 5);
  }
  CValue fresh(&interpreter);
  CValue target(&interpreter);
  EXPECT_EQ(ErrorOf([&] { target.Assign(fresh); }), 41);
}

TEST_F(ValueConversionTest, SetObjectWithNullGivesTheIntegerZero) {
  CValue value(&interpreter, "x", false);
  // There is no object value holding null: the old text is replaced by an ordinary integer.
  value.SetObject(nullptr);
  EXPECT_EQ(value.GetKind(), ValueKind::Integer);
  EXPECT_EQ(value.GetInt(), 0);
}

}  // namespace
