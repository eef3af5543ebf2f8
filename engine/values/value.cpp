/*
 * Implements the script value: a kind and a payload, where text is owned or borrowed, objects and
 * arrays are counted references, and numbers are held in place. Setters and Assign first secure
 * whatever can fail (a text copy, room in the object's referrer list), then call Release, which
 * leaves the integer 0, and then take the new payload. An object also lists the values that hold
 * it, so Swap has to repoint those entries, while arrays are found by id in the interpreter's
 * table. Getters read without changing the kind, the ConvertTo methods replace it, and errors
 * leave through Fail.
 */
#include "engine/values/value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/memory.h"
#include "engine/foundation/number_text.h"
#include "engine/foundation/real_format.h"
#include "engine/values/script_array.h"
#include "engine/foundation/script_errors.h"

// GetString answers this for a value of the Default kind. It is handed out by address, so callers
// must not write to it or free it.
const char DEFAULT_STRING_TEXT[] = "Default string";

namespace {

// Buffers for the text of numbers: a statement buffer for reading, an owned one for conversion.
constexpr std::size_t INTEGER_TEXT_BUFFER = 32;
constexpr std::size_t REAL_TEXT_BUFFER = 48;
// ConvertToString records one less than these sizes as the text's capacity, because capacities
// leave out the terminator: 31 for an integer and 63 for a real.
constexpr std::size_t OWNED_INTEGER_TEXT = 32;
constexpr std::size_t OWNED_REAL_TEXT = 64;

// Answers the length without the terminator. One byte is held back from to_chars, which writes no
// terminator itself; the longest result, "-2147483648", takes 11 characters, so the 32-byte
// buffers used here always have room.
std::size_t WriteIntegerText(std::int32_t value, char* buffer, std::size_t size) {
  auto result = std::to_chars(buffer, buffer + size - 1, value);
  *result.ptr = '\0';
  return static_cast<std::size_t>(result.ptr - buffer);
}

}  // namespace

// Drops the fraction, toward zero. The bounds lie one beyond the integer range at the bottom and
// just past it at the top because the fraction goes first: -2147483648.9 still gives -2147483648
// and 2147483647.9 gives 2147483647. Anything outside gets INT32_MIN, since casting such a value
// would be undefined.
std::int32_t TruncateRealToInt(double value) {
  // The comparisons are false for NaN, which then gets the out-of-range answer too.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// Reads leading space, one optional sign and then digits, and stops at the first other character:
// " -12abc" gives -12, while "abc", an empty text and null give 0. Values out of range are clamped
// to the nearest limit instead of failing.
std::int32_t ReadIntegerText(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (IsSpaceChar(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  std::int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    // Capping after each digit keeps the next multiplication by ten far inside 64 bits, however
    // long the text is. The cap is one above INT32_MAX so that "-2147483648" still negates to
    // exactly INT32_MIN, while "2147483648" ends as INT32_MAX.
    if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;  // clamped below
    ++p;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// Construction and release

CValue::CValue() noexcept : m_kind(ValueKind::Nothing) { m_payload.reference = nullptr; }

// The value starts as Nothing with a null payload, because Assign releases what is held before it
// takes the copy and must find nothing to drop. A null other leaves it in that state.
CValue::CValue(CInterpretorServices* interpreter, const CValue* other)
    : CIBaseClassInterpretor(interpreter), m_kind(ValueKind::Nothing) {
  m_payload.reference = nullptr;
  if (other != nullptr) Assign(*other);
}

CValue::CValue(CInterpretorServices* interpreter, std::int32_t value) noexcept
    : CIBaseClassInterpretor(interpreter), m_kind(ValueKind::Integer) {
  m_payload.integer = value;
}

CValue::CValue(CInterpretorServices* interpreter, const char* text, bool borrow)
    : CIBaseClassInterpretor(interpreter), m_kind(ValueKind::Nothing) {
  m_payload.reference = nullptr;
  SetString(text, borrow);
}

// Takes its interpreter from the object. A null object gives the integer 0 without an interpreter,
// since SetObject releases and then stops.
CValue::CValue(CIBaseClassImpl* object)
    : CIBaseClassInterpretor(object != nullptr ? object->GetInterpreter() : nullptr), m_kind(ValueKind::Nothing) {
  m_payload.reference = nullptr;
  SetObject(object);
}

// Never returns: the throw covers a value without an interpreter and also a RaiseError that comes
// back. Callers rely on this, ending switch cases and whole functions with Fail and no return
// after it.
void CValue::Fail(std::int32_t code, std::int32_t argument) const {
  if (m_interpreter != nullptr) m_interpreter->RaiseError(code, argument);
  throw CIError(code, argument, nullptr, -1, -1);
}

// Picks the error for an operand of an unsuitable kind; the caller supplies the one for text, as
// its meaning depends on the operation. No case needs a break because Fail does not return.
void CValue::FailForKind(ValueKind kind, std::int32_t string_error) const {
  switch (kind) {
    case ValueKind::String:
      Fail(string_error);
    case ValueKind::Object:
    case ValueKind::Function:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    case ValueKind::Array:
      Fail(ScriptError::ARRAY_OPERAND);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

bool CValue::IsTearingDown() const { return m_interpreter != nullptr && m_interpreter->IsTearingDown(); }

// Drops the payload and leaves the integer 0 with no text flags or lengths. SetIntReleasing and
// ConvertToInt count on that result and store only the number afterwards.
void CValue::Release() {
  // The value is made the integer 0 before anything is dropped: dropping an array may free
  // values that lead back here.
  ValueKind kind = m_kind;
  Payload payload = m_payload;
  bool borrowed = (m_flags & FLAG_BORROWED) != 0;
  m_kind = ValueKind::Integer;
  m_payload.integer = 0;
  m_flags &= ~FLAG_BORROWED;
  m_text_length = 0;
  m_text_capacity = 0;
  switch (kind) {
    case ValueKind::String:
      // Borrowed text belongs to its lender, so only the pointer is forgotten.
      if (payload.text != nullptr && !borrowed) FreeMemory(&payload.text);
      break;
    case ValueKind::Object:
      if (payload.object != nullptr) DropObject(payload.object);
      break;
    case ValueKind::Array:
      DropArray(payload.array_id);
      break;
    default:
      break;
  }
}

void CValue::DropObject(CIBaseClassImpl* object) {
  // While a run is torn down the counts no longer matter, but the object may outlive this value
  // and must not be left pointing at it.
  if (!IsTearingDown()) object->ReleaseReference();
  object->RemoveReferrer(this);
}

// Gives up one counted reference and deletes the array when it was the last, which releases the
// array's elements and can come back here for arrays nested in it. During teardown nothing is
// done, because the array table destroys its arrays itself.
void CValue::DropArray(std::int32_t array_id) {
  if (m_interpreter == nullptr || m_interpreter->IsTearingDown()) return;
  CScriptArray* array = m_interpreter->GetArrayTable().Find(array_id);
  if (array != nullptr && array->ReleaseReference()) delete array;
}

char* CValue::CopyText(const char* text, std::size_t length) const { return CopyText(text, length, length); }

// Answers a new buffer that the caller owns, with room for capacity characters and a terminator.
// The length must not exceed the capacity. Too large a capacity fails with the same error as
// exhausted memory, before anything in this value has changed.
char* CValue::CopyText(const char* text, std::size_t length, std::size_t capacity) const {
  char* copy = nullptr;
  if (capacity > MAX_TEXT_LENGTH || !AllocMemory(capacity + 1, &copy)) Fail(ScriptError::NO_MEMORY);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Takes over the buffer without releasing the old payload. Callers must have called Release, or
// hold something that needs no freeing, such as a number in ConvertToString or a borrowed text in
// GetStringBuffer.
void CValue::HoldOwnedText(char* text, std::size_t length, std::size_t capacity) {
  m_kind = ValueKind::String;
  m_payload.text = text;
  m_flags &= ~FLAG_BORROWED;
  m_text_length = length;
  m_text_capacity = capacity;
}

// Needs a non-null object, a successful ReserveReferrer and an already released payload. The count
// and the referrer entry are added together here, and DropObject undoes them.
void CValue::HoldObject(CIBaseClassImpl* object) {
  m_kind = ValueKind::Object;
  m_payload.object = object;
  object->AddReference();
  object->AddReferrer(this);  // room was reserved before the old payload went
}

// ---------------------------------------------------------------------------------------------
// Copying

void CValue::Assign(const CValue& other) {
  if (&other == this) return;
  ValueKind kind = other.m_kind;
  // Internal kinds are not values a script may copy. The error goes through this value's
  // interpreter when it has one, otherwise through the other's.
  if (IsInternalKind(kind)) {
    if (m_interpreter != nullptr) Fail(ScriptError::NOT_ASSIGNED);
    other.Fail(ScriptError::NOT_ASSIGNED);
  }
  // Everything is taken from the other value before the own payload goes, since releasing it may
  // free the other value (an element of an array that only this value held).
  Payload payload = other.m_payload;
  std::size_t length = 0;
  std::size_t capacity = 0;
  // The source's interpreter wins because an array id means something only in its own table; the
  // present one stays when the source has none.
  CInterpretorServices* interpreter = other.m_interpreter != nullptr ? other.m_interpreter : m_interpreter;
  switch (kind) {
    case ValueKind::String:
      if (other.m_payload.text != nullptr) {
        length = other.GetStringLength();
        // Only an owned buffer may be written to; a borrowed one would change the lender's text.
        bool ownsText = m_kind == ValueKind::String && m_payload.text != nullptr && (m_flags & FLAG_BORROWED) == 0;
        if (ownsText && length <= m_text_capacity) {
          // The own buffer takes the copy in place (the other text may lie inside it).
          std::memmove(m_payload.text, other.m_payload.text, length);
          m_payload.text[length] = '\0';
          m_text_length = length;
          m_interpreter = interpreter;
          return;
        }
        // A text assigned again and again as it grows gets room to spare, as appending does.
        capacity = length;
        // With room for 100 characters, a text of 120 gets room for 150, so the next few longer
        // texts fit in place. A text of 160 gets exactly 160, as one and a half times the old room
        // would not hold it.
        if (ownsText && m_text_capacity + m_text_capacity / 2 > capacity)
          capacity = std::max(length, std::min(m_text_capacity + m_text_capacity / 2, MAX_TEXT_LENGTH));
        // The copy is owned even when the source only borrows its text, so it does not depend on
        // the lender.
        payload.text = CopyText(other.m_payload.text, length, capacity);
      }
      break;
    case ValueKind::Object:
      // Reserved before Release, so that running out of memory leaves this value as it was, and
      // HoldObject then has its room.
      if (payload.object != nullptr && !payload.object->ReserveReferrer()) Fail(ScriptError::NO_MEMORY);
      break;
    case ValueKind::Array:
      if (other.m_interpreter != nullptr) {
        CScriptArray* array = other.m_interpreter->GetArrayTable().Find(payload.array_id);
        // Counted before Release. When a value is given an element of its own array and that
        // element holds the last reference to a second array, releasing the first array would
        // otherwise delete the second; here its count goes from 1 to 2 and back to 1.
        if (array != nullptr) array->AddReference();
      }
      break;
    default:
      break;
  }
  Release();
  m_interpreter = interpreter;
  switch (kind) {
    case ValueKind::String:
      if (payload.text != nullptr) {
        HoldOwnedText(payload.text, length, capacity);
      } else {
        m_kind = ValueKind::String;
        m_payload.text = nullptr;
      }
      break;
    case ValueKind::Object:
      if (payload.object != nullptr) {
        HoldObject(payload.object);
      } else {
        m_kind = ValueKind::Object;
        m_payload.object = nullptr;
      }
      break;
    default:
      // Numbers, functions and defaults are plain copies. An array id needs no more either, since
      // its reference was counted above.
      m_kind = kind;
      m_payload = payload;
      break;
  }
}

// The given interpreter lasts only when the other value has none, because Assign prefers the
// source's. It is set before the old payload goes, so an array held here is released through it
// and must be in its table.
void CValue::AssignWithInterpreter(CInterpretorServices* interpreter, const CValue& other) {
  m_interpreter = interpreter;
  Assign(other);
}

// Exchanges everything without touching a reference count or allocating, since each payload still
// has exactly one of the two values as its holder.
void CValue::Swap(CValue& other) noexcept {
  if (&other == this) return;
  std::swap(m_interpreter, other.m_interpreter);
  std::swap(m_kind, other.m_kind);
  std::swap(m_flags, other.m_flags);
  std::swap(m_payload, other.m_payload);
  std::swap(m_text_length, other.m_text_length);
  std::swap(m_text_capacity, other.m_text_capacity);
  // The slot is the position of the holder's entry in the object's referrer list, so it has to
  // travel with the object for the entries below to be found.
  std::swap(m_referrer_slot, other.m_referrer_slot);
  // The objects list values by address: point their entries at the new holders.
  if (m_kind == ValueKind::Object && m_payload.object != nullptr) {
    m_payload.object->m_referrers[m_referrer_slot] = this;
  }
  if (other.m_kind == ValueKind::Object && other.m_payload.object != nullptr) {
    other.m_payload.object->m_referrers[other.m_referrer_slot] = &other;
  }
}

// ---------------------------------------------------------------------------------------------
// Setters

void CValue::SetIntReleasing(std::int32_t value) {
  Release();
  m_payload.integer = value;
}

void CValue::SetFloatReleasing(double value) {
  Release();
  m_kind = ValueKind::Real;
  m_payload.real = value;
}

// Null gives a value of the String kind without text, which reads as "". With borrow only the
// pointer is kept: the text must outlive its use here and must not be this value's own buffer,
// which Release frees first. Otherwise the text is copied, with no spare room when a new buffer is
// needed.
void CValue::SetString(const char* text, bool borrow) {
  if (text == nullptr || borrow) {
    Release();
    m_kind = ValueKind::String;
    m_payload.text = const_cast<char*>(text);
    if (text != nullptr) m_flags |= FLAG_BORROWED;
    return;
  }
  std::size_t length = std::strlen(text);
  if (m_kind == ValueKind::String && m_payload.text != nullptr && (m_flags & FLAG_BORROWED) == 0 &&
      length <= m_text_capacity) {
    // The own buffer takes the copy in place (the text may lie inside it).
    std::memmove(m_payload.text, text, length);
    m_payload.text[length] = '\0';
    m_text_length = length;
    return;
  }
  // Copied first: the text may be this value's own.
  char* copy = CopyText(text, length);
  Release();
  HoldOwnedText(copy, length, length);
}

// Gives the caller an empty buffer to fill with up to n characters; the value keeps ownership. For
// n of zero or less the value becomes a String without text and the answer is null.
char* CValue::SetStringBuffer(std::int32_t n) {
  if (n <= 0) {
    SetString(nullptr);
    return nullptr;
  }
  char* buffer = nullptr;
  // One byte more than asked, so that a caller who fills all n bytes is still terminated.
  if (static_cast<std::size_t>(n) > MAX_TEXT_LENGTH || !AllocMemory(static_cast<std::size_t>(n) + 1, &buffer))
    Fail(ScriptError::NO_MEMORY);
  buffer[0] = '\0';
  buffer[n] = '\0';
  Release();
  // The length stays unknown until GetStringLength first measures it, since the caller writes
  // after this returns.
  HoldOwnedText(buffer, UNKNOWN_LENGTH, static_cast<std::size_t>(n));
  return buffer;
}

void CValue::SetObject(CIBaseClassImpl* object, bool release_first) {
  // Every value is constructed, so one that holds nothing yet has nothing to release, and one that
  // holds something must let it go (an object left unreleased would still list this value).
  (void)release_first;
  // Done before Release, so a failure leaves the old payload in place.
  if (object != nullptr && !object->ReserveReferrer()) Fail(ScriptError::NO_MEMORY);
  Release();
  // A null object leaves the integer 0 from Release, not an Object kind holding null.
  if (object == nullptr) return;
  if (m_interpreter == nullptr) m_interpreter = object->GetInterpreter();
  HoldObject(object);
}

void CValue::SetFunction(const BlockRecord* function) {
  Release();
  m_kind = ValueKind::Function;
  m_payload.function = function;
}

// Marks a default. The number and text getters recognise the kind and answer MISSING_INT,
// MISSING_FLOAT, MISSING_SINGLE or DEFAULT_STRING_TEXT, while IsTrue, GetObject and the
// conversions fail for it.
void CValue::SetDefaultReleasing() {
  Release();
  m_kind = ValueKind::Default;
  m_payload.integer = MISSING_INT;
}

// Shares the Nothing kind with a newly constructed value; only the non-null pointer tells them
// apart, and GetReference fails without it. The record is not owned, and Release leaves it alone.
void CValue::SetPlaceholderReleasing(const void* name_record) {
  Release();
  m_kind = ValueKind::Nothing;
  m_payload.reference = const_cast<void*>(name_record);
}

// Like the two element setters below, this stores a pointer the value does not own; GetReference
// reads it back.
void CValue::SetMemberPlaceholder(void* pointer) {
  Release();
  m_kind = ValueKind::MemberPlaceholder;
  m_payload.reference = pointer;
}

void CValue::SetElementReference(void* pointer) {
  Release();
  m_kind = ValueKind::ElementReference;
  m_payload.reference = pointer;
}

void CValue::SetMemberElementReference(void* pointer) {
  Release();
  m_kind = ValueKind::MemberElementReference;
  m_payload.reference = pointer;
}

// Kept apart from Integer so that the ordinary number and text getters refuse it; GetInternalInt
// reads it.
void CValue::SetInternalInt(std::int32_t value) {
  Release();
  m_kind = ValueKind::InternalInt;
  m_payload.integer = value;
}

// ---------------------------------------------------------------------------------------------
// Reading

char* CValue::NumberText(std::size_t size) const {
  // The buffer comes from the interpreter's statement storage, so a number cannot be read as text
  // without an interpreter. ConvertToString allocates its own buffer and has no such need.
  if (m_interpreter == nullptr) Fail(ScriptError::OPERATION_FAILED);
  return m_interpreter->AllocStatementText(size);
}

std::int32_t CValue::GetIntOfOtherKind() const {
  switch (m_kind) {
    case ValueKind::Integer:
      return m_payload.integer;
    case ValueKind::Real:
      return TruncateRealToInt(m_payload.real);
    case ValueKind::String:
      return ReadIntegerText(m_payload.text);
    case ValueKind::Array:
      return 0;
    case ValueKind::Default:
      return MISSING_INT;
    case ValueKind::Object:
    case ValueKind::Function:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

double CValue::GetFloatOfOtherKind() const {
  switch (m_kind) {
    case ValueKind::Integer:
      return m_payload.integer;
    case ValueKind::Real:
      return m_payload.real;
    case ValueKind::String:
      return m_payload.text != nullptr ? ReadNumberText(m_payload.text) : 0.0;
    // A function reads as 0.0 here, although GetIntOfOtherKind and GetSingle fail for it.
    case ValueKind::Function:
    case ValueKind::Array:
      return 0.0;
    case ValueKind::Default:
      return MISSING_FLOAT;
    case ValueKind::Object:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

float CValue::GetSingle() const {
  switch (m_kind) {
    case ValueKind::Integer:
      // A float holds whole numbers exactly only up to 16777216, so 16777217 reads as 16777216.
      return static_cast<float>(m_payload.integer);
    case ValueKind::Real:
      return static_cast<float>(m_payload.real);
    case ValueKind::String:
      return m_payload.text != nullptr ? static_cast<float>(ReadNumberText(m_payload.text)) : 0.0f;
    case ValueKind::Array:
      return 0.0f;
    case ValueKind::Default:
      return MISSING_SINGLE;
    case ValueKind::Object:
    case ValueKind::Function:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

// The caller must not free the answer. Text is answered by its own address and is good only until
// this value changes; numbers are written into a statement buffer and leave the value a number.
const char* CValue::GetString() const {
  switch (m_kind) {
    case ValueKind::Integer: {
      char* buffer = NumberText(INTEGER_TEXT_BUFFER);
      WriteIntegerText(m_payload.integer, buffer, INTEGER_TEXT_BUFFER);
      return buffer;
    }
    case ValueKind::Real: {
      char* buffer = NumberText(REAL_TEXT_BUFFER);
      FormatRealG(m_payload.real, buffer, REAL_TEXT_BUFFER);
      return buffer;
    }
    case ValueKind::String:
      return m_payload.text != nullptr ? m_payload.text : "";
    case ValueKind::Array:
      return "";
    case ValueKind::Default:
      return DEFAULT_STRING_TEXT;
    case ValueKind::Object:
    case ValueKind::Function:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

const char* CValue::GetStringOrEmpty() const {
  const char* text = GetString();
  return text != nullptr ? text : "";
}

CIBaseClassImpl* CValue::GetObject() const {
  if (m_kind == ValueKind::Object) return m_payload.object;
  if (IsInternalKind(m_kind) || m_kind == ValueKind::Default) Fail(ScriptError::NOT_ASSIGNED);
  Fail(ScriptError::NOT_NUMBER_OR_TEXT);
}

CIBaseClassImpl* CValue::GetNonNullObject() const {
  CIBaseClassImpl* object = GetObject();
  if (object == nullptr) Fail(ScriptError::NULL_OBJECT);
  return object;
}

void CValue::FailForFunction() const {
  if (IsInternalKind(m_kind)) Fail(ScriptError::NOT_ASSIGNED);
  Fail(ScriptError::FUNCTION_EXPECTED);
}

void* CValue::GetReference() const {
  // Relies on the order of the enumeration: the kinds that carry a reference must stay together
  // between these two. The null test turns away a value that was constructed but never set.
  if (m_kind >= ValueKind::Nothing && m_kind <= ValueKind::MemberElementReference && m_payload.reference != nullptr) {
    return m_payload.reference;
  }
  Fail(ScriptError::NOT_ASSIGNED);
}

std::int32_t CValue::GetInternalInt() const {
  if (m_kind != ValueKind::InternalInt) Fail(ScriptError::NOT_ASSIGNED);
  return m_payload.integer;
}

bool CValue::IsObjectOfClass(std::int32_t class_id) const {
  return m_kind == ValueKind::Object && m_payload.object != nullptr && m_payload.object->GetClassId() == class_id;
}

bool CValue::IsTrue() const {
  switch (m_kind) {
    case ValueKind::Integer:
      return m_payload.integer != 0;
    case ValueKind::Real:
      return m_payload.real != 0.0;
    case ValueKind::String:
      // Only the first character counts: "0" and "0.5" are false, while "false" and even an empty
      // text are true. A String without text is false.
      return m_payload.text != nullptr && m_payload.text[0] != '0';
    case ValueKind::Object:
      return m_payload.object != nullptr;
    case ValueKind::Function:
      return m_payload.function != nullptr;
    case ValueKind::Array:
      return m_payload.array_id != 0;
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

std::size_t CValue::GetStringLength() const {
  if (m_kind != ValueKind::String || m_payload.text == nullptr) return 0;
  // A borrowed text may change under its lender, so it is measured every time.
  if ((m_flags & FLAG_BORROWED) != 0) return std::strlen(m_payload.text);
  // The measured length is kept. Whoever writes through a buffer after this must fetch it again
  // with GetStringBuffer, which forgets the length.
  if (m_text_length == UNKNOWN_LENGTH) m_text_length = std::strlen(m_payload.text);
  return m_text_length;
}

char* CValue::GetStringBuffer() {
  if (m_kind != ValueKind::String || m_payload.text == nullptr) return nullptr;
  // A borrowed text is replaced by an owned copy first, so that the caller's writes do not reach
  // the lender. The copy has no room beyond its present length.
  if ((m_flags & FLAG_BORROWED) != 0) {
    std::size_t length = std::strlen(m_payload.text);
    char* copy = CopyText(m_payload.text, length);
    HoldOwnedText(copy, length, length);
  }
  m_text_length = UNKNOWN_LENGTH;  // the caller may write anything
  return m_payload.text;
}

// Adds no reference, so the answer is good only while some value still holds the array.
CScriptArray* CValue::GetArray() const {
  if (m_kind != ValueKind::Array || m_interpreter == nullptr) return nullptr;
  return m_interpreter->GetArrayTable().Find(m_payload.array_id);
}

// Null objects, null functions and the remaining kinds answer 0; a function without an interpreter
// to ask answers -1.
std::int32_t CValue::GetIdentity() const {
  if (m_kind == ValueKind::Object) return m_payload.object != nullptr ? m_payload.object->GetIdentity() : 0;
  if (m_kind == ValueKind::Function) {
    if (m_payload.function == nullptr) return 0;
    return m_interpreter != nullptr ? m_interpreter->FunctionIdentity(m_payload.function) : -1;
  }
  return 0;
}

void CValue::ReleaseIfRefersTo(CIBaseClassImpl* object) {
  if (m_kind == ValueKind::Object) {
    // The value becomes the integer 0. The null test keeps a call with null from clearing values
    // that hold a null object.
    if (m_payload.object == object && object != nullptr) Release();
  } else if (m_kind == ValueKind::Array) {
    CScriptArray* array = GetArray();
    if (array != nullptr) array->ReleaseIfRefersTo(object);
  }
}

// ---------------------------------------------------------------------------------------------
// In-place conversions

void CValue::ConvertToString() {
  switch (m_kind) {
    case ValueKind::String:
      return;
    case ValueKind::Integer: {
      char* buffer = nullptr;
      if (!AllocMemory(OWNED_INTEGER_TEXT, &buffer)) Fail(ScriptError::NO_MEMORY);
      std::size_t length = WriteIntegerText(m_payload.integer, buffer, OWNED_INTEGER_TEXT);
      // No Release is needed, as a number owns nothing, and a failed allocation above leaves the
      // number intact. The recorded room of 31 lets later, longer texts be stored in place.
      HoldOwnedText(buffer, length, OWNED_INTEGER_TEXT - 1);
      return;
    }
    case ValueKind::Real: {
      char* buffer = nullptr;
      if (!AllocMemory(OWNED_REAL_TEXT, &buffer)) Fail(ScriptError::NO_MEMORY);
      std::size_t length = FormatRealG(m_payload.real, buffer, OWNED_REAL_TEXT);
      // Keeps the recorded length within the buffer should FormatRealG answer more than fits.
      if (length > OWNED_REAL_TEXT - 1) length = OWNED_REAL_TEXT - 1;
      HoldOwnedText(buffer, length, OWNED_REAL_TEXT - 1);
      return;
    }
    case ValueKind::Object:
    case ValueKind::Function:
      Fail(ScriptError::NOT_NUMBER_OR_TEXT);
    case ValueKind::Array:
      Fail(ScriptError::OPERATION_FAILED);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

void CValue::ConvertToFloat() {
  switch (m_kind) {
    case ValueKind::Real:
      return;
    case ValueKind::Integer:
      m_kind = ValueKind::Real;
      m_payload.real = static_cast<double>(m_payload.integer);
      return;
    case ValueKind::String: {
      // Read before Release, which frees the text.
      double value = m_payload.text != nullptr ? ReadNumberText(m_payload.text) : 0.0;
      Release();
      m_kind = ValueKind::Real;
      m_payload.real = value;
      return;
    }
    case ValueKind::Object:
    case ValueKind::Function: {
      // An object or function converts to its identity, where GetFloatOfOtherKind would fail or
      // answer 0.0. It is taken first because Release clears the kind it depends on.
      double value = GetIdentity();
      Release();
      m_kind = ValueKind::Real;
      m_payload.real = value;
      return;
    }
    case ValueKind::Array:
      Fail(ScriptError::OPERATION_FAILED);
    default:
      Fail(ScriptError::NOT_ASSIGNED);
  }
}

void CValue::ConvertToInt() {
  switch (m_kind) {
    case ValueKind::Integer:
      return;
    case ValueKind::Real:
      m_payload.integer = TruncateRealToInt(m_payload.real);
      m_kind = ValueKind::Integer;
      return;
    case ValueKind::String: {
      std::int32_t value = ReadIntegerText(m_payload.text);
      Release();
      // Release has already set the Integer kind, so only the number is stored.
      m_payload.integer = value;
      return;
    }
    case ValueKind::Object:
    case ValueKind::Function: {
      std::int32_t value = GetIdentity();
      Release();
      m_payload.integer = value;
      return;
    }
    case ValueKind::Array:
      Fail(ScriptError::OPERATION_FAILED);
    default:
      // Also reached by a Default value, which GetIntOfOtherKind would answer with MISSING_INT.
      Fail(ScriptError::NOT_ASSIGNED);
  }
}
