// The arithmetic, text, comparison and logical operators on values. Each works in place: the
// left value becomes the result; the right one is only read unless a unification rule converts it.
#include <cmath>
#include <cstring>

#include "engine/foundation/memory.h"
#include "engine/values/value.h"
#include "engine/foundation/script_errors.h"

namespace {

bool IsNumber(ValueKind kind) { return kind == ValueKind::Integer || kind == ValueKind::Real; }
// Objects and script functions share one rule below: no arithmetic or ordering, but they can be
// tested for equality through their identity.
bool IsObjectLike(ValueKind kind) { return kind == ValueKind::Object || kind == ValueKind::Function; }

// Integer arithmetic wraps around as 32-bit two's complement.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  // The sum is formed in unsigned arithmetic because signed overflow is undefined in C++.
  // 2147483647 + 1 gives -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSubtract(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t WrapMultiply(std::int32_t a, std::int32_t b) {
  // The low 32 bits of the product are kept, so 65536 * 65536 gives 0.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t ShiftedLeft(std::int32_t a, std::int32_t count) {
  // Only the low five bits of the count are used, since a shift by 32 or more is undefined: a
  // count of 33 shifts by 1, a count of -1 by 31.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (count & 31));
}
// The left operand stays signed, so the sign is carried down: -8 shifted by 1 gives -4.
std::int32_t ShiftedRight(std::int32_t a, std::int32_t count) { return a >> (count & 31); }

// strcmp order of two texts, the null string counting as "".
int CompareTexts(const char* a, const char* b) { return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : ""); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Unification

void CValue::PromoteForConcat(CValue& right) {
  ValueKind a = m_kind;
  ValueKind b = right.m_kind;
  // Equal kinds pass unchecked, even two objects or two arrays. Callers must therefore still
  // reject, after this returns, the kinds they cannot handle.
  if (a == b) return;
  if (IsNumber(a) && IsNumber(b)) {
    // The integer side is the one widened, because a double holds every 32-bit integer exactly.
    if (a == ValueKind::Integer) ConvertToFloat();
    else right.ConvertToFloat();
  } else if (a == ValueKind::String) {
    // A text operand decides before the object and array tests are reached, so whatever stands on
    // the other side is handed to ConvertToString.
    right.ConvertToString();
  } else if (b == ValueKind::String) {
    ConvertToString();
  } else if (IsObjectLike(a) || IsObjectLike(b)) {
    Fail(ScriptError::NOT_NUMBER_OR_TEXT);
  } else if (a == ValueKind::Array || b == ValueKind::Array) {
    Fail(ScriptError::ARRAY_OPERAND);
  } else {
    Fail(ScriptError::NOT_ASSIGNED);
  }
}

// Differs from PromoteForConcat in that a text is not converted to or from: mixed with another
// kind it is an error. The order of the tests fixes which error wins, so a text with an array
// reports the text, and an object with an array reports the object.
void CValue::PromoteNumeric(CValue& right) {
  ValueKind a = m_kind;
  ValueKind b = right.m_kind;
  if (a == b) return;
  if (IsNumber(a) && IsNumber(b)) {
    if (a == ValueKind::Integer) ConvertToFloat();
    else right.ConvertToFloat();
  } else if (a == ValueKind::String || b == ValueKind::String) {
    Fail(ScriptError::STRING_NOT_NUMBER);
  } else if (IsObjectLike(a) || IsObjectLike(b)) {
    Fail(ScriptError::NOT_NUMBER_OR_TEXT);
  } else if (a == ValueKind::Array || b == ValueKind::Array) {
    Fail(ScriptError::ARRAY_OPERAND);
  } else {
    Fail(ScriptError::NOT_ASSIGNED);
  }
}

// Brings a mixed pair of numbers to integers, the opposite direction to PromoteNumeric. Two reals
// return unchanged here; ApplyIntegerOperation truncates them later.
void CValue::DemoteToInt(CValue& right) {
  ValueKind a = m_kind;
  ValueKind b = right.m_kind;
  if (a == b) return;
  if (IsNumber(a) && IsNumber(b)) {
    if (a == ValueKind::Real) ConvertToInt();
    else right.ConvertToInt();
  } else {
    // The kinds differ and are not both numbers, so this call ends in one of the errors of
    // PromoteNumeric and does not come back.
    PromoteNumeric(right);  // the same errors
  }
}

// Follows PromoteForConcat for numbers and texts, but also lets objects and functions meet
// numbers. The conversions happen in place, so the right operand may have another kind after a
// comparison.
void CValue::UnifyForEquality(CValue& right) {
  ValueKind a = m_kind;
  ValueKind b = right.m_kind;
  if (a == b) return;
  if (IsNumber(a) && IsNumber(b)) {
    if (a == ValueKind::Integer) ConvertToFloat();
    else right.ConvertToFloat();
  } else if (a == ValueKind::String) {
    right.ConvertToString();
  } else if (b == ValueKind::String) {
    ConvertToString();
  } else if (IsObjectLike(a) && IsNumber(b)) {
    // The object side takes the kind of the number, so that Equals finds two payloads of one kind
    // and can compare them directly.
    if (b == ValueKind::Integer) ConvertToInt();
    else ConvertToFloat();
  } else if (IsObjectLike(b) && IsNumber(a)) {
    if (a == ValueKind::Integer) right.ConvertToInt();
    else right.ConvertToFloat();
  } else if (IsObjectLike(a) && IsObjectLike(b)) {
    // Reached only for an object against a function, as equal kinds returned above. Both become
    // integers.
    ConvertToInt();
    right.ConvertToInt();
  } else if (a == ValueKind::Array || b == ValueKind::Array) {
    Fail(ScriptError::ARRAY_OPERAND);
  } else {
    Fail(ScriptError::NOT_ASSIGNED);
  }
}

// ---------------------------------------------------------------------------------------------
// Texts

void CValue::AppendText(const char* bytes, std::size_t n) {
  std::size_t length = GetStringLength();
  // Both lengths are those of texts in memory, so their sum cannot wrap around.
  std::size_t needed = length + n;
  if (needed > MAX_TEXT_LENGTH) Fail(ScriptError::NO_MEMORY);
  // A null text has no buffer to grow, and a borrowed one must not be written or reallocated, so
  // both get a new buffer of exactly the needed size.
  if (m_payload.text == nullptr || (m_flags & FLAG_BORROWED) != 0) {
    char* buffer = nullptr;
    if (!AllocMemory(needed + 1, &buffer)) Fail(ScriptError::NO_MEMORY);
    if (length != 0) std::memcpy(buffer, m_payload.text, length);
    std::memcpy(buffer + length, bytes, n);
    buffer[needed] = '\0';
    // The flag goes before the new buffer is held, since from here on the value owns its text.
    m_flags &= ~FLAG_BORROWED;  // a borrowed text is only forgotten
    HoldOwnedText(buffer, needed, needed);
    return;
  }
  if (needed > m_text_capacity) {
    // Growing by half again keeps a run of appends linear in the bytes appended.
    std::size_t capacity = m_text_capacity + m_text_capacity / 2;
    // The largest of the three sizes wins. With room for 15, needing 16 gives 15 + 7 = 22, while
    // needing 40 gives 40. Capacity leaves out the NUL, hence the + 1 at the allocation.
    if (capacity < needed) capacity = needed;
    if (capacity < 15) capacity = 15;
    if (capacity > MAX_TEXT_LENGTH) capacity = MAX_TEXT_LENGTH;
    // The appended bytes may lie inside this very buffer.
    std::ptrdiff_t inside = -1;
    // This happens when a value is added to itself. Reallocation may move the buffer, so the
    // position is remembered as an offset and turned back into a pointer afterwards.
    if (bytes >= m_payload.text && bytes < m_payload.text + length) inside = bytes - m_payload.text;
    if (!ReallocMemory(capacity + 1, &m_payload.text)) Fail(ScriptError::NO_MEMORY);
    m_text_capacity = capacity;
    if (inside >= 0) bytes = m_payload.text + inside;
  }
  std::memmove(m_payload.text + length, bytes, n);
  m_payload.text[needed] = '\0';
  m_text_length = needed;
}

// Removes each occurrence in one pass from left to right: "banana" without "an" gives "ba". The
// joined result is not searched again, so "aabb" without "ab" gives "ab". The text must not be
// empty, or strstr would match at the same place forever; Subtract checks this.
void CValue::RemoveText(const char* text, std::size_t n) {
  std::size_t length = GetStringLength();
  char* source = CopyText(m_payload.text, length);
  char* buffer = nullptr;
  if (!AllocMemory(length + 1, &buffer)) {
    // Fail does not return, so the copy has to be freed first.
    FreeMemory(&source);
    Fail(ScriptError::NO_MEMORY);
  }
  const char* rest = source;
  char* out = buffer;
  while (const char* found = std::strstr(rest, text)) {
    std::size_t before = static_cast<std::size_t>(found - rest);
    std::memcpy(out, rest, before);
    out += before;
    rest = found + n;
  }
  std::size_t tail = std::strlen(rest);
  // The + 1 brings the closing NUL along. The result is at most as long as the source, so the
  // buffer of length + 1 bytes suffices.
  std::memcpy(out, rest, tail + 1);
  out += tail;
  FreeMemory(&source);
  // The old text is released only after the search, because the text to remove may be this value's
  // own buffer. HoldOwnedText expects the payload to be released already.
  Release();
  HoldOwnedText(buffer, static_cast<std::size_t>(out - buffer), length);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

void CValue::Add(CValue& right) {
  PromoteForConcat(right);
  // After unification both operands have the same kind, so the left kind alone selects the case
  // and the right payload can be read directly.
  switch (m_kind) {
    case ValueKind::Integer:
      m_payload.integer = WrapAdd(m_payload.integer, right.m_payload.integer);
      return;
    case ValueKind::Real:
      m_payload.real += right.m_payload.real;
      return;
    case ValueKind::String:
      // Adding the null string changes nothing, so a left null string stays null.
      if (right.m_payload.text == nullptr) return;
      AppendText(right.m_payload.text, right.GetStringLength());
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

void CValue::Subtract(CValue& right) {
  PromoteForConcat(right);
  switch (m_kind) {
    case ValueKind::Integer:
      m_payload.integer = WrapSubtract(m_payload.integer, right.m_payload.integer);
      return;
    case ValueKind::Real:
      m_payload.real -= right.m_payload.real;
      return;
    case ValueKind::String:
      // Nothing can be removed from a null string, and an empty text to remove would keep
      // RemoveText looping.
      if (m_payload.text == nullptr || right.m_payload.text == nullptr || right.m_payload.text[0] == '\0') return;
      RemoveText(right.m_payload.text, right.GetStringLength());
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

void CValue::Multiply(CValue& right) {
  PromoteNumeric(right);
  switch (m_kind) {
    case ValueKind::Integer:
      m_payload.integer = WrapMultiply(m_payload.integer, right.m_payload.integer);
      return;
    case ValueKind::Real:
      m_payload.real *= right.m_payload.real;
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

void CValue::Divide(CValue& right) {
  PromoteNumeric(right);
  switch (m_kind) {
    case ValueKind::Integer: {
      std::int32_t divisor = right.m_payload.integer;
      // Tested before dividing, as integer division by zero is undefined. Otherwise the quotient
      // of two integers stays an integer, cut toward zero: -7 / 2 gives -3.
      if (divisor == 0) Fail(ScriptError::DIVISION_BY_ZERO);
      // The one quotient that does not fit wraps around to itself.
      if (divisor == -1) m_payload.integer = WrapSubtract(0, m_payload.integer);
      else m_payload.integer /= divisor;
      return;
    }
    case ValueKind::Real:
      // The comparison also catches negative zero. A NaN divisor passes and makes the result NaN.
      if (right.m_payload.real == 0.0) Fail(ScriptError::DIVISION_BY_ZERO);
      m_payload.real /= right.m_payload.real;
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

void CValue::Modulo(CValue& right) {
  PromoteNumeric(right);
  switch (m_kind) {
    case ValueKind::Integer: {
      std::int32_t divisor = right.m_payload.integer;
      if (divisor == 0) Fail(ScriptError::DIVISION_BY_ZERO);
      // Every integer leaves remainder 0 for -1, but computing it for -2147483648 would overflow.
      // Otherwise the result has the sign of the left operand: -7 % 3 gives -1. The fmod below
      // follows the same sign rule.
      m_payload.integer = divisor == -1 ? 0 : m_payload.integer % divisor;
      return;
    }
    case ValueKind::Real:
      if (right.m_payload.real == 0.0) Fail(ScriptError::DIVISION_BY_ZERO);
      m_payload.real = std::fmod(m_payload.real, right.m_payload.real);
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

// ---------------------------------------------------------------------------------------------
// Shifts and bit operations: two reals are truncated first, the left one becoming an integer.

namespace {

// Expects two integers or two reals, as DemoteToInt leaves them. Both are read before the left is
// set, and the right is not changed: 7.9 & 3.2 becomes 7 & 3, which is 3.
template <class Operation>
void ApplyIntegerOperation(CValue& left, const CValue& right, Operation operation) {
  std::int32_t a = left.GetKind() == ValueKind::Real ? TruncateRealToInt(left.GetFloat()) : left.GetInt();
  std::int32_t b = right.GetKind() == ValueKind::Real ? TruncateRealToInt(right.GetFloat()) : right.GetInt();
  left.SetInt(operation(a, b));
}

}  // namespace

// The kind check is needed because DemoteToInt lets pairs of equal kind through, two texts for
// example. The expression is pasted into the lambda and must name its operands a and b.
#define MARQUEE_INTEGER_OPERATION(Name, expression)                                         \
  void CValue::Name(CValue& right) {                                                        \
    DemoteToInt(right);                                                                     \
    if (!IsNumber(m_kind)) FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);            \
    ApplyIntegerOperation(*this, right, [](std::int32_t a, std::int32_t b) { return expression; }); \
  }

MARQUEE_INTEGER_OPERATION(ShiftLeft, ShiftedLeft(a, b))
MARQUEE_INTEGER_OPERATION(ShiftRight, ShiftedRight(a, b))
MARQUEE_INTEGER_OPERATION(BitAnd, a & b)
MARQUEE_INTEGER_OPERATION(BitOr, a | b)
MARQUEE_INTEGER_OPERATION(BitXor, a ^ b)

#undef MARQUEE_INTEGER_OPERATION

// ---------------------------------------------------------------------------------------------
// Comparisons

bool CValue::Equals(CValue& right) {
  UnifyForEquality(right);
  switch (m_kind) {
    case ValueKind::Integer:
      return m_payload.integer == right.m_payload.integer;
    case ValueKind::Real:
      return m_payload.real == right.m_payload.real;
    case ValueKind::String:
      return CompareTexts(m_payload.text, right.m_payload.text) == 0;
    case ValueKind::Object:
    case ValueKind::Function:
      // Two values of the same kind are equal when they refer to the same object or function;
      // contents are not compared.
      return GetIdentity() == right.GetIdentity();
    case ValueKind::Array:
      Fail(ScriptError::ARRAY_OPERAND);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

void CValue::CompareEqual(CValue& right) {
  bool equal = Equals(right);
  // The answer is taken first because clearing releases the operand. Clearing also makes the kind
  // Integer, which is what allows the payload to be written directly on the next line.
  ClearToZero();
  m_payload.integer = equal ? 1 : 0;
}

void CValue::CompareNotEqual(CValue& right) {
  bool equal = Equals(right);
  ClearToZero();
  m_payload.integer = equal ? 0 : 1;
}

namespace {

// Order of two unified values: the comparison's answer for "left op right".
template <class Test>
bool Ordered(const CValue& left, const CValue& right, Test test) {
  switch (left.GetKind()) {
    case ValueKind::Integer:
      return test(left.GetInt(), right.GetInt());
    case ValueKind::Real:
      return test(left.GetFloat(), right.GetFloat());
    default:
      // A text comparison is reduced to its strcmp result against 0: "apple" < "banana" becomes a
      // negative number < 0, which is true. Texts compare by character, so "10" is less than "9".
      return test(CompareTexts(left.GetString(), right.GetString()), 0);
  }
}

}  // namespace

// Promotes as Add does, so a number against a text is compared as text. The kind check stops pairs
// such as two objects or two arrays, which Ordered would otherwise treat as texts.
#define MARQUEE_ORDER_OPERATION(Name, op)                                                  \
  void CValue::Name(CValue& right) {                                                       \
    PromoteForConcat(right);                                                               \
    if (!IsNumber(m_kind) && m_kind != ValueKind::String) FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER); \
    bool answer = Ordered(*this, right, [](auto a, auto b) { return a op b; });           \
    ClearToZero();                                                                         \
    m_payload.integer = answer ? 1 : 0;                                                    \
  }

MARQUEE_ORDER_OPERATION(CompareGreaterEqual, >=)
MARQUEE_ORDER_OPERATION(CompareLessEqual, <=)
MARQUEE_ORDER_OPERATION(CompareGreater, >)
MARQUEE_ORDER_OPERATION(CompareLess, <)

#undef MARQUEE_ORDER_OPERATION

// ---------------------------------------------------------------------------------------------
// Logic and unary operators

void CValue::LogicalAnd(const CValue& right) {
  // The right operand is not examined when the left is false, so its kind cannot raise an error
  // then. No unification takes place; each side is judged by its own IsTrue.
  bool answer = IsTrue() && right.IsTrue();
  ClearToZero();
  m_payload.integer = answer ? 1 : 0;
}

void CValue::LogicalOr(const CValue& right) {
  // A true left operand settles the answer, and the right one is not examined.
  bool answer = IsTrue() || right.IsTrue();
  ClearToZero();
  m_payload.integer = answer ? 1 : 0;
}

void CValue::Negate() {
  switch (m_kind) {
    case ValueKind::Integer:
      // -2147483648 has no positive counterpart in 32 bits and stays as it is.
      m_payload.integer = WrapSubtract(0, m_payload.integer);
      return;
    case ValueKind::Real:
      m_payload.real = -m_payload.real;
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

// Takes numbers only, unlike LogicalAnd and LogicalOr, which go through IsTrue; a text or an
// object is an error here.
void CValue::LogicalNot() {
  switch (m_kind) {
    case ValueKind::Integer:
      m_payload.integer = m_payload.integer == 0 ? 1 : 0;
      return;
    case ValueKind::Real: {
      // The answer is an integer, as for the prefix operator.
      std::int32_t answer = m_payload.real == 0.0 ? 1 : 0;
      // SetInt is used because the kind must change from Real along with the payload.
      SetInt(answer);
      return;
    }
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}

void CValue::BitNot() {
  switch (m_kind) {
    case ValueKind::Integer:
      m_payload.integer = ~m_payload.integer;
      return;
    case ValueKind::Real:
      // The fraction is dropped before the bits are flipped, and the value becomes an integer: 2.9
      // gives ~2, which is -3.
      SetInt(~TruncateRealToInt(m_payload.real));
      return;
    default:
      FailForKind(m_kind, ScriptError::STRING_NOT_NUMBER);
  }
}
