// CValue: the one value type of the script language. Variables, argument cells, results, array
// elements and event arguments are all CValues. A value holds an integer, a real, a text, a
// counted reference to an object or an array, a script function, the missing-argument marker or
// one of the executor's internal references.
//
// A value that holds an object is listed, by its address, in that object's list of referring
// values, so that a dying object can turn it into the integer 0. Values therefore never move:
// they cannot be copied or moved as C++ objects (use Assign), and containers hold them by pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/values/object_base.h"

class CScriptArray;
struct BlockRecord;

enum class ValueKind : std::int32_t {
  Integer = 0,
  Real = 1,
  String = 2,
  Object = 3,
  Function = 4,
  Array = 5,
  Nothing = 6,                 // also the placeholder of a variable to be created
  MemberPlaceholder = 7,       // a member to be created on a script object
  ElementReference = 8,        // an element of a variable's array
  MemberElementReference = 9,  // an element of a member's array
  InternalInt = 10,
  Default = 11,                // the missing argument
};

// What a missing argument reads as.
inline constexpr std::int32_t MISSING_INT = INT32_MIN;
inline constexpr double MISSING_FLOAT = -9999999999.0;
inline constexpr float MISSING_SINGLE = -99999.0f;
// The marker text of a missing argument; one shared pointer, recognised by its address.
extern const char DEFAULT_STRING_TEXT[];

// A real truncated toward zero; NaN and values outside the 32-bit range give 0x80000000.
std::int32_t TruncateRealToInt(double value);
// The integer that atoi reads from a text: blanks, an optional sign, decimal digits; values
// beyond the 32-bit range are clamped to it. Null reads as 0.
std::int32_t ReadIntegerText(const char* text);

class CValue : public CIBaseClassInterpretor {
 public:
  // Flag bits.
  static constexpr std::uint32_t FLAG_BORROWED = 1;  // the text belongs to someone else

  // Construction (InitEmpty, InitForInterpreter, InitCopy, InitInt, InitString, InitObject).
  CValue() noexcept;
  explicit CValue(CInterpretorServices* interpreter) noexcept
      : CIBaseClassInterpretor(interpreter), m_kind(ValueKind::Nothing) {
    m_payload.reference = nullptr;
  }
  CValue(CInterpretorServices* interpreter, const CValue* other);
  CValue(CInterpretorServices* interpreter, std::int32_t value) noexcept;
  CValue(CInterpretorServices* interpreter, const char* text, bool borrow);
  explicit CValue(CIBaseClassImpl* object);
  CValue(const CValue&) = delete;
  CValue& operator=(const CValue&) = delete;
  ~CValue() {
    if (!HoldsNothingToRelease(m_kind)) Release();
  }

  static CValue InitEmpty() { return CValue(); }
  static CValue InitForInterpreter(CInterpretorServices* interpreter) { return CValue(interpreter); }
  static CValue InitCopy(CInterpretorServices* interpreter, const CValue* other) { return CValue(interpreter, other); }
  static CValue InitInt(CInterpretorServices* interpreter, std::int32_t value) { return CValue(interpreter, value); }
  static CValue InitString(CInterpretorServices* interpreter, const char* text, bool borrow) {
    return CValue(interpreter, text, borrow);
  }
  static CValue InitObject(CIBaseClassImpl* object) { return CValue(object); }

  // Copying. Texts are copied (never borrowed), objects and arrays shared with their counts;
  // kinds 6 to 10 raise 41. The interpreter of a value that has one is taken along.
  void Assign(const CValue& other);
  void AssignWithInterpreter(CInterpretorServices* interpreter, const CValue& other);
  // Exchanges the contents of two values without copying (the links stay where they are).
  void Swap(CValue& other) noexcept;
  // Takes over the contents of a value that is dead once read: a number is copied, anything
  // else exchanged, so the other value is left with a number or with what this one held.
  void TakeOver(CValue& other) noexcept {
    if (other.m_kind <= ValueKind::Real && HoldsNothingToRelease(m_kind)) {
      m_kind = other.m_kind;
      m_payload = other.m_payload;
      if (m_interpreter == nullptr) m_interpreter = other.m_interpreter;
      return;
    }
    Swap(other);
  }

  // TakeOver of an integer: false, with nothing changed, when this value holds something that
  // must be released (the caller then takes the value over the general way).
  bool TakeOverInt(std::int32_t value) noexcept {
    if (!HoldsNothingToRelease(m_kind)) return false;
    m_kind = ValueKind::Integer;
    m_payload.integer = value;
    return true;
  }

  // SetInt on a value that is known to hold nothing that must be released (a number, a
  // placeholder): the caller answers for it.
  void SetIntOverPlain(std::int32_t value) noexcept {
    m_kind = ValueKind::Integer;
    m_payload.integer = value;
  }

  // Setters; each releases the current payload.
  // Numbers take the short way when the value holds nothing that must be released.
  void SetInt(std::int32_t value) {
    if (HoldsNothingToRelease(m_kind)) {
      m_kind = ValueKind::Integer;
      m_payload.integer = value;
      return;
    }
    SetIntReleasing(value);
  }
  void SetFloat(double value) {
    if (HoldsNothingToRelease(m_kind)) {
      m_kind = ValueKind::Real;
      m_payload.real = value;
      return;
    }
    SetFloatReleasing(value);
  }
  void SetString(const char* text, bool borrow = false);
  // A new owned buffer of n bytes (first byte 0) for the caller to fill; n <= 0: the null
  // string and a null answer.
  char* SetStringBuffer(std::int32_t n);
  // A null object gives the integer 0. The old payload is always released: release_first is
  // kept for callers that set a value which holds nothing yet, where releasing does nothing.
  void SetObject(CIBaseClassImpl* object, bool release_first = true);
  void SetFunction(const BlockRecord* function);
  void SetDefault() {
    if (HoldsNothingToRelease(m_kind)) {
      m_kind = ValueKind::Default;
      m_payload.integer = MISSING_INT;
      return;
    }
    SetDefaultReleasing();
  }
  void SetPlaceholder(const void* name_record) {
    if (HoldsNothingToRelease(m_kind)) {
      m_kind = ValueKind::Nothing;
      m_payload.reference = const_cast<void*>(name_record);
      return;
    }
    SetPlaceholderReleasing(name_record);
  }
  void SetMemberPlaceholder(void* pointer);
  void SetElementReference(void* pointer);
  void SetMemberElementReference(void* pointer);
  void SetInternalInt(std::int32_t value);
  // Releases the payload and makes the value the integer 0.
  void ClearToZero() { SetInt(0); }

  // Reading; none of these changes the value.
  ValueKind GetKind() const { return m_kind; }
  std::uint32_t GetFlags() const { return m_flags; }
  std::int32_t GetInt() const {
    if (m_kind == ValueKind::Integer) return m_payload.integer;
    return GetIntOfOtherKind();
  }
  double GetFloat() const {
    if (m_kind == ValueKind::Real) return m_payload.real;
    if (m_kind == ValueKind::Integer) return m_payload.integer;
    return GetFloatOfOtherKind();
  }
  float GetSingle() const;
  // The text of the value. Numbers are written into per-statement buffers of the interpreter.
  const char* GetString() const;
  const char* GetStringOrEmpty() const;
  CIBaseClassImpl* GetObject() const;
  CIBaseClassImpl* GetNonNullObject() const;
  const BlockRecord* GetFunction() const {
    if (m_kind == ValueKind::Function) return m_payload.function;
    FailForFunction();
  }
  void* GetReference() const;
  std::int32_t GetInternalInt() const;
  bool IsDefault() const { return m_kind == ValueKind::Default; }
  bool IsObjectOfClass(std::int32_t class_id) const;
  // Truth of a condition: 41 for kinds above 5.
  bool IsTrue() const;

  // Text access for kind 2: whether it is the null string, its length, and a writable pointer
  // (an owned copy is made of a borrowed text; the length is taken anew afterwards).
  bool IsNullString() const { return m_kind == ValueKind::String && m_payload.text == nullptr; }
  std::size_t GetStringLength() const;
  char* GetStringBuffer();

  // The executor's link to the variable, member or element the value was read from.
  void* GetLink() const { return m_link; }
  void SetLink(void* link) { m_link = link; }

  // The array a kind 5 value refers to (null for others or when the id names no array).
  std::int32_t GetArrayId() const { return m_kind == ValueKind::Array ? m_payload.array_id : 0; }
  CScriptArray* GetArray() const;

  // A kind 3 value that refers to object drops it and becomes the integer 0; an array value asks
  // its elements in turn.
  void ReleaseIfRefersTo(CIBaseClassImpl* object);

  // In-place conversions.
  void ConvertToString();
  void ConvertToFloat();
  void ConvertToInt();

  // Operators (the left operand is this value, the result replaces it).
  void PromoteForConcat(CValue& right);
  void PromoteNumeric(CValue& right);
  void DemoteToInt(CValue& right);
  void UnifyForEquality(CValue& right);
  void Add(CValue& right);
  void Subtract(CValue& right);
  void Multiply(CValue& right);
  void Divide(CValue& right);
  void Modulo(CValue& right);
  void ShiftLeft(CValue& right);
  void ShiftRight(CValue& right);
  void BitAnd(CValue& right);
  void BitOr(CValue& right);
  void BitXor(CValue& right);
  void CompareEqual(CValue& right);
  void CompareNotEqual(CValue& right);
  void CompareGreaterEqual(CValue& right);
  void CompareLessEqual(CValue& right);
  void CompareGreater(CValue& right);
  void CompareLess(CValue& right);
  bool Equals(CValue& right);
  void LogicalAnd(const CValue& right);
  void LogicalOr(const CValue& right);
  void Negate();
  void LogicalNot();
  void BitNot();

  // Arrays. MakeArray makes the value refer to a new empty array. ArrayElementIndex answers the
  // linear index (0 for a value that holds no array), shaping, growing or re-laying the array out
  // as needed; ArrayElement does the same (making a plain value an array first) and answers the
  // element or null. FindArrayElement is the read that changes nothing: null when the element was
  // never stored or lies outside the array's present shape. The setters raise 44 for a value that
  // holds no array.
  void MakeArray();
  std::int32_t ArrayElementIndex(const std::int32_t* indices, std::int32_t count);
  CValue* ArrayElement(const std::int32_t* indices, std::int32_t count);
  CValue* FindArrayElement(const std::int32_t* indices, std::int32_t count) const;
  void SetArrayElement(const std::int32_t* indices, std::int32_t count, const CValue* value);
  void SetArrayElementAt(std::int32_t linear_index, const CValue* value);
  void SetArrayString(std::int32_t index, const char* text);
  void SetArrayValue(std::int32_t index, const CValue* value);

  // The identity of an object or function value as a number (0 for a null object).
  std::int32_t GetIdentity() const;

 private:
  friend class CIBaseClassImpl;

  static constexpr std::size_t UNKNOWN_LENGTH = SIZE_MAX;

  union Payload {
    std::int32_t integer;
    double real;
    char* text;
    CIBaseClassImpl* object;
    const BlockRecord* function;
    std::int32_t array_id;
    void* reference;
  };

  // Kinds whose payload is a plain number or pointer that nothing counts or frees: setting such a
  // value needs no release (texts, objects and arrays do).
  static constexpr std::uint32_t OWNING_KINDS =
      (1u << static_cast<unsigned>(ValueKind::String)) | (1u << static_cast<unsigned>(ValueKind::Object)) |
      (1u << static_cast<unsigned>(ValueKind::Array));
  static bool HoldsNothingToRelease(ValueKind kind) {
    return ((1u << (static_cast<unsigned>(kind) & 31)) & OWNING_KINDS) == 0;
  }
  [[noreturn]] void FailForFunction() const;
  void SetIntReleasing(std::int32_t value);
  void SetFloatReleasing(double value);
  void SetDefaultReleasing();
  void SetPlaceholderReleasing(const void* name_record);
  std::int32_t GetIntOfOtherKind() const;
  double GetFloatOfOtherKind() const;

  [[noreturn]] void Fail(std::int32_t code, std::int32_t argument = CIError::NO_ARGUMENT) const;
  // Error for an operand whose kind the operation does not take (string_error for a text).
  [[noreturn]] void FailForKind(ValueKind kind, std::int32_t string_error) const;
  bool IsTearingDown() const;
  // Releases the payload; the value is left as the integer 0.
  void Release();
  // Drops an object reference; the value's payload is not changed.
  void DropObject(CIBaseClassImpl* object);
  void DropArray(std::int32_t array_id);
  // Takes the text of a copy; raises 15 when memory runs out.
  char* CopyText(const char* text, std::size_t length) const;
  // The same in a buffer with room for capacity bytes (at least length).
  char* CopyText(const char* text, std::size_t length, std::size_t capacity) const;
  // Holds an owned text (released payload assumed).
  void HoldOwnedText(char* text, std::size_t length, std::size_t capacity);
  // Holds an object reference whose referrer slot is already reserved.
  void HoldObject(CIBaseClassImpl* object);
  // Appends bytes to a text value, growing its buffer geometrically.
  void AppendText(const char* bytes, std::size_t n);
  void RemoveText(const char* text, std::size_t n);
  char* NumberText(std::size_t size) const;
  // Kinds 6 to 10 (and 11 where a value must be a plain one).
  static bool IsInternalKind(ValueKind kind) {
    return kind >= ValueKind::Nothing && kind <= ValueKind::InternalInt;
  }
  CScriptArray* ArrayOrFail() const;

  void* m_link = nullptr;
  ValueKind m_kind;
  std::uint32_t m_flags = 0;
  Payload m_payload;
  // Owned texts: length (UNKNOWN_LENGTH until measured) and room for text without the NUL.
  mutable std::size_t m_text_length = 0;
  std::size_t m_text_capacity = 0;
  // Position of this value in its object's referrer list, -1 when not listed.
  std::int32_t m_referrer_slot = -1;
};
