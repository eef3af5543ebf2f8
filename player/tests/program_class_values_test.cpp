/*
 * Checks the helper functions behind the script's colour, character, text and array calls
 * directly, without running a script. Simple conversions return their value; the functions that
 * can fail return 0 or a ScriptError code and deliver their result through a reference argument.
 * The values and arrays are built on a FakeInterpretor, which has to outlive them and is therefore
 * declared first. Array tests shape their arrays through the fixture before calling the function
 * under test.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/tests/value_test_interpretor.h"
#include "player/program_class_values.h"

namespace {

// Red is the high byte here, unlike in a COLORREF: 255 * 65536 + 128 * 256 + 0 = 16744448.
TEST(ProgramColours, PackAndUnpack) {
  const std::int32_t colour = ProgramGetRGB(255, 128, 0);
  EXPECT_EQ(colour, 16744448);
  EXPECT_EQ(ProgramGetRed(colour), 255);
  EXPECT_EQ(ProgramGetGreen(colour), 128);
  EXPECT_EQ(ProgramGetBlue(colour), 0);
  // Each part keeps only its low byte.
  EXPECT_EQ(ProgramGetRGB(0x1FF, -1, 0x102), 0xFFFF02);
  // All bits of -1 are set, so the part must be masked after the shift; a bare shift of a negative
  // number would give -1 instead of 255.
  EXPECT_EQ(ProgramGetRed(-1), 255);
  EXPECT_EQ(ProgramGetBlue(0x12345678), 0x78);
}

TEST(ProgramCharacters, GetCharAndGetAscii) {
  CRefString text("old");
  EXPECT_EQ(ProgramGetChar(65, text), 0);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(ProgramGetChar(233, text), 0);
  // The cast is needed where char is signed, since 233 would otherwise read as -23.
  EXPECT_EQ(static_cast<unsigned char>(text.CharAt(0)), 233);
  // Code 0 is accepted and gives an empty text, because a zero character ends the string.
  EXPECT_EQ(ProgramGetChar(0, text), 0);
  EXPECT_TRUE(text.IsEmpty());
  // Codes run from 0 to 255; the first value on either side is refused.
  EXPECT_EQ(ProgramGetChar(256, text), ScriptError::BAD_ARGUMENT);
  EXPECT_EQ(ProgramGetChar(-1, text), ScriptError::BAD_ARGUMENT);

  EXPECT_EQ(ProgramGetAscii("A"), 65);
  EXPECT_EQ(ProgramGetAscii("\xE9x"), 233);
  EXPECT_EQ(ProgramGetAscii(""), 0);
  EXPECT_EQ(ProgramGetAscii(DEFAULT_STRING_TEXT), 0);
  // Only the marker itself is missing; the same text written by the script is a text.
  EXPECT_EQ(ProgramGetAscii("Default string"), 'D');
}

TEST(ProgramGetString, IntegersAndReals) {
  FakeInterpretor interpreter;
  CValue value(&interpreter, 3);
  EXPECT_EQ(ProgramGetString(value), "3");
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is not
  // part of the literal.
  value.SetInt(-2147483647 - 1);
  EXPECT_EQ(ProgramGetString(value), "-2147483648");
  value.SetFloat(2.5);
  EXPECT_EQ(ProgramGetString(value), "2.5");
  // The exponent is expected with three digits, where standard C formatting would give 1e+20.
  value.SetFloat(1e20);
  EXPECT_EQ(ProgramGetString(value), "1e+020");
  value.SetString("7.25");
  EXPECT_EQ(ProgramGetString(value), "7.25");
}

class ProgramArrays : public testing::Test {
 protected:
  // An array value shaped by its first element access.
  void Shape(CValue& array, std::initializer_list<std::int32_t> last) {
    // MakeArray alone gives no size; the element access does. Each index passed is the last one of
    // its dimension, so {1, 2} makes 2 x 3 elements. The indices are copied because an initializer
    // list offers only const access.
    array.MakeArray();
    std::vector<std::int32_t> indices(last);
    array.ArrayElement(indices.data(), static_cast<std::int32_t>(indices.size()));
  }
  FakeInterpretor interpreter;
};

TEST_F(ProgramArrays, FillStoresEveryElement) {
  CValue array(&interpreter);
  Shape(array, {1, 2});
  CValue seven(&interpreter, 7);
  ASSERT_EQ(ProgramFillArray(array, seven), 0);
  CScriptArray* a = array.GetArray();
  ASSERT_EQ(a->GetElementCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) {
    // Shaping touched a single element, so this makes sure that filling has provided all the
    // others too.
    ASSERT_NE(a->GetElementAt(i), nullptr);
    EXPECT_EQ(a->GetElementAt(i)->GetInt(), 7);
  }

  CValue three(&interpreter);
  // Three dimensions of 2, 2 and 3 give 12 elements, and the fill has to reach them all with a
  // text as well as with a number.
  Shape(three, {1, 1, 2});
  CValue text(&interpreter, "x", false);
  ASSERT_EQ(ProgramFillArray(three, text), 0);
  for (std::int32_t i = 0; i < three.GetArray()->GetElementCount(); ++i) {
    EXPECT_STREQ(three.GetArray()->GetElementAt(i)->GetString(), "x");
  }
}

// A plain number is an error, but an array that has no elements yet is a success with nothing
// done.
TEST_F(ProgramArrays, FillRefusesAValueThatIsNoArray) {
  CValue plain(&interpreter, 4);
  EXPECT_EQ(ProgramFillArray(plain, plain), ScriptError::BAD_ARGUMENT);
  // An array without a shape has nothing to fill.
  CValue empty(&interpreter);
  empty.MakeArray();
  EXPECT_EQ(ProgramFillArray(empty, plain), 0);
  EXPECT_EQ(empty.GetArray()->GetElementCount(), 0);
}

TEST_F(ProgramArrays, DimensionQueries) {
  CValue one(&interpreter);
  Shape(one, {4});
  CValue two(&interpreter);
  Shape(two, {2, 6});
  CValue plain(&interpreter, 1);
  std::int32_t n = -1;

  EXPECT_EQ(ProgramGetArrayDimensionCount(two, n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ProgramGetArrayDimensionCount(plain, n), ScriptError::NOT_AN_ARRAY);

  // One call and its expected outcome; missing stands for a script that left the dimension out.
  struct Case {
    const CValue* array;
    bool missing;
    std::int32_t dimension;
    std::int32_t error;
    std::int32_t size;
  };
  // Dimensions count from 0 and sizes are the last index plus one, so dimension 1 of {2, 6} has 7.
  // Leaving the dimension out is allowed only for an array with a single one.
  const Case cases[] = {
      {&one, true, 0, 0, 5},   {&one, false, 0, 0, 5},  {&two, true, 0, ScriptError::WRONG_ARGUMENT_COUNT, 0},
      {&two, false, 1, 0, 7},  {&two, false, 2, ScriptError::INDEX_OUT_OF_RANGE, 0},
      {&two, false, -1, ScriptError::INDEX_OUT_OF_RANGE, 0},
      {&plain, false, 0, ScriptError::NOT_AN_ARRAY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.missing << " " << c.dimension);
    std::int32_t size = 0;
    EXPECT_EQ(ProgramGetArrayDimensionSize(*c.array, c.missing, c.dimension, size), c.error);
    // The size is compared only after a success; the 0 in the error rows is just a filler.
    if (c.error == 0) {
      EXPECT_EQ(size, c.size);
    }
  }
}

}  // namespace
