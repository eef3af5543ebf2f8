/*
 * Stores a script array as a flat row of slots, each empty, holding an integer in place, or
 * pointing to a value built in a block that never moves. Place decides what a set of indices
 * demands without changing anything; PlaceElement then shapes, grows or relays the array, and the
 * resulting linear index leads to the slot. Counts of object and array elements let the search for
 * a deleted object skip arrays that hold neither. A CValue refers to its array by id, and its
 * access methods at the end forward to the array.
 */
#include "engine/values/script_array.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/foundation/memory.h"
#include "engine/values/value.h"
#include "engine/foundation/script_errors.h"

// ---------------------------------------------------------------------------------------------
// CArrayTable

CScriptArray* CArrayTable::Find(std::int32_t id) const { return static_cast<CScriptArray*>(m_list.GetPointer(id)); }

std::int32_t CArrayTable::Count() const {
  std::int32_t count = 0;
  // Next advances the id in place and leaves 0 at the end, so the cost grows with the number of
  // arrays.
  for (std::int32_t id = m_list.UsedHead(); id != 0;) {
    m_list.Next(id);
    ++count;
  }
  return count;
}

void CArrayTable::DestroyAll() {
  // The head is read again each round because an array's destructor takes its own entry out of the
  // list.
  while (std::int32_t id = m_list.UsedHead()) {
    delete Find(id);
    if (m_list.UsedHead() == id) m_list.Remove(id);  // an entry whose array did not remove itself
  }
  m_list.FreeAll();
}

// ---------------------------------------------------------------------------------------------
// Life of an array

CScriptArray* CScriptArray::Create(CInterpretorServices* interpreter) {
  // There is no RaiseError to call without an interpreter, so the error is thrown directly.
  if (interpreter == nullptr) throw CIError(ScriptError::NO_MEMORY, CIError::NO_ARGUMENT, nullptr, -1, -1);
  CScriptArray* array = new (std::nothrow) CScriptArray(interpreter);
  if (array == nullptr) interpreter->RaiseError(ScriptError::NO_MEMORY);
  array->m_id = interpreter->GetArrayTable().Add(array);
  // With the id still 0 the destructor skips the table, so deleting the array here removes no
  // entry.
  if (array->m_id == 0) {
    delete array;
    interpreter->RaiseError(ScriptError::NO_MEMORY);
  }
  return array;
}

CScriptArray::~CScriptArray() {
  // The array leaves the table first, so a lookup by its id during the releases below does not
  // reach a half-destroyed array.
  if (m_id != 0) m_interpreter->GetArrayTable().Remove(m_id);
  m_id = 0;
  // Without a block of values every slot holds nothing or an integer.
  for (std::uint32_t i = 0; m_blocks != nullptr && i < m_element_count; ++i) {
    Slot slot = m_slots[i];
    m_slots[i] = 0;
    // The values were built by placement new, so each destructor is called by hand; their memory
    // goes with the blocks below.
    if (slot != 0 && !IsIntegerSlot(slot)) SlotValue(slot)->~CValue();
  }
  FreeMemory(&m_slots);
  m_element_count = 0;
  m_slot_capacity = 0;
  while (m_blocks != nullptr) {
    ElementBlock* block = m_blocks;
    m_blocks = block->previous;
    FreeMemory(&block);
  }
}

CValue* CScriptArray::MakeElement() {
  ElementBlock* block = m_blocks;
  if (block == nullptr || block->used == block->capacity) {
    // A full block is followed by one twice as large, up to the limit. The old block stays where
    // it is, so pointers to elements already handed out remain valid, which reallocating a single
    // block would not allow.
    std::uint32_t capacity = block == nullptr ? kFirstBlockCapacity : block->capacity * 2;
    if (capacity > kLargestBlockCapacity) capacity = kLargestBlockCapacity;
    ElementBlock* fresh = nullptr;
    if (!AllocMemory(kBlockHeaderSize + sizeof(CValue) * capacity, &fresh)) Fail(ScriptError::NO_MEMORY);
    fresh->previous = block;
    fresh->used = 0;
    fresh->capacity = capacity;
    m_blocks = block = fresh;
  }
  void* slot = reinterpret_cast<char*>(block) + kBlockHeaderSize + sizeof(CValue) * block->used;
  ++block->used;
  return new (slot) CValue(m_interpreter);
}

// Undoes the latest MakeElement. The count simply steps back by one, so passing an older element
// would hand the newest one's place out again while it is still in use.
void CScriptArray::UnmakeNewestElement(CValue* element) {
  element->~CValue();
  --m_blocks->used;
}

void CScriptArray::Fail(std::int32_t code, std::int32_t argument) const {
  m_interpreter->RaiseError(code, argument);
  throw CIError(code, argument, nullptr, -1, -1);  // not reached: RaiseError never returns
}

std::int32_t CScriptArray::GetSize(std::int32_t dimension) const {
  return dimension >= 0 && dimension < m_dimension_count ? m_sizes[dimension] : 0;
}

// ---------------------------------------------------------------------------------------------
// Indexing

void CScriptArray::CheckShape(const std::int64_t* sizes, std::int32_t count, std::int64_t* element_count) const {
  // Sizes and their product stay in 64 bits, so no shape can wrap around the 32-bit range.
  std::int64_t product = 1;
  for (std::int32_t d = 0; d < count; ++d) {
    // The error argument is the dimension counted from 1: sizes 3 and 0 fail with argument 2. An
    // index of -1 arrives here as size 0 and is refused the same way.
    if (sizes[d] < 1 || sizes[d] > MAX_ARRAY_SIZE) Fail(ScriptError::INDEX_OUT_OF_RANGE, d + 1);
    product *= sizes[d];
    if (product > MAX_ARRAY_SIZE) Fail(ScriptError::INDEX_OUT_OF_RANGE, d + 1);
  }
  *element_count = product;
}

void CScriptArray::Place(const std::int32_t* indices, std::int32_t count, Placement& placement) const {
  // The first access to an array without dimensions sets its shape, with the accessed element as
  // the last one. Indices 2 and 3 give sizes 3 and 4, so 12 elements and linear index 11.
  if (m_dimension_count == 0) {
    if (count < 1 || count > MAX_ARRAY_DIMENSIONS) Fail(ScriptError::BAD_ARGUMENT, count);
    // The addition is done in 64 bits, so the largest 32-bit index does not overflow before
    // CheckShape refuses it.
    for (std::int32_t d = 0; d < count; ++d) placement.sizes[d] = std::int64_t{indices[d]} + 1;
    CheckShape(placement.sizes, count, &placement.element_count);
    placement.shape = true;
    placement.linear_index = static_cast<std::int32_t>(placement.element_count - 1);
    return;
  }
  if (count != m_dimension_count) Fail(ScriptError::WRONG_INDEX_COUNT, m_dimension_count);
  if (count == 1) {
    std::int64_t index = indices[0];
    if (index >= 0 && index < m_sizes[0]) {
      placement.linear_index = static_cast<std::int32_t>(index);
      return;
    }
    // A single dimension grows under its own limit, without CheckShape. Index 6 in an array of 4
    // asks for size 7. Slots keep their positions, so no relayout is needed.
    if (index < 0 || index >= MAX_GROWN_ARRAY_SIZE) Fail(ScriptError::INDEX_OUT_OF_RANGE);
    placement.grow = true;
    placement.sizes[0] = index + 1;
    placement.element_count = index + 1;
    placement.linear_index = static_cast<std::int32_t>(index);
    return;
  }
  bool beyond = false;
  for (std::int32_t d = 0; d < count; ++d) {
    if (indices[d] < 0) Fail(ScriptError::INDEX_OUT_OF_RANGE, d + 1);
    std::int64_t size = m_sizes[d];
    // Each dimension keeps the larger of its size and the index plus one. In a 3 by 2 array,
    // indices 4 and 1 ask for 5 by 2.
    if (indices[d] >= size) {
      beyond = true;
      size = std::int64_t{indices[d]} + 1;
    }
    placement.sizes[d] = size;
  }
  if (beyond) {
    CheckShape(placement.sizes, count, &placement.element_count);
    placement.relayout = true;
  }
  // The first index varies fastest. The strides use the sizes in placement, so the result already
  // belongs to the enlarged shape: indices 4 and 1 in 5 by 2 give 4 + 1 * 5 = 9.
  std::int64_t linear = 0;
  std::int64_t stride = 1;
  for (std::int32_t d = 0; d < count; ++d) {
    linear += indices[d] * stride;
    stride *= placement.sizes[d];
  }
  placement.linear_index = static_cast<std::int32_t>(linear);
}

bool CScriptArray::ReallocSlots(std::uint64_t capacity) {
  // Keeps the byte count from wrapping where size_t is narrow. On either failure m_slot_capacity
  // stays as it was.
  if (capacity > SIZE_MAX / sizeof(Slot)) return false;
  if (!ReallocMemory(static_cast<std::size_t>(capacity * sizeof(Slot)), &m_slots)) return false;
  m_slot_capacity = static_cast<std::uint32_t>(capacity);
  return true;
}

void CScriptArray::ResizeSlots(std::uint32_t count, bool geometric) {
  if (count > m_slot_capacity) {
    std::uint64_t capacity = count;
    if (geometric) {
      // Doubling keeps an array filled one element at a time from reallocating at every step. The
      // count itself still wins when it exceeds the doubled or capped figure.
      std::uint64_t grown = m_slot_capacity < kFirstSlotCapacity ? kFirstSlotCapacity : std::uint64_t{m_slot_capacity} * 2;
      if (grown > static_cast<std::uint64_t>(MAX_GROWN_ARRAY_SIZE)) grown = static_cast<std::uint64_t>(MAX_GROWN_ARRAY_SIZE);
      if (grown > capacity) capacity = grown;
    }
    // A room that cannot be had is asked again at the exact size before memory counts as gone.
    if (!ReallocSlots(capacity) && (capacity == count || !ReallocSlots(count))) Fail(ScriptError::NO_MEMORY);
  }
  // Reallocated memory has no defined content, and a new slot must read as empty.
  if (count > m_element_count) std::memset(m_slots + m_element_count, 0, (count - m_element_count) * sizeof(Slot));
  m_element_count = count;
}

void CScriptArray::Dimension(const Placement& placement, std::int32_t count) {
  // This comes before the sizes are set, so running out of memory leaves the array without
  // dimensions.
  ResizeSlots(static_cast<std::uint32_t>(placement.element_count), false);
  for (std::int32_t d = 0; d < count; ++d) m_sizes[d] = static_cast<std::int32_t>(placement.sizes[d]);
  m_dimension_count = count;
}

void CScriptArray::Relayout(const Placement& placement) {
  std::int32_t count = m_dimension_count;
  // Taken before ResizeSlots overwrites m_element_count, since the walk covers only the old
  // elements. m_sizes likewise keeps the old shape until the walk is done.
  std::int64_t old_count = m_element_count;
  ResizeSlots(static_cast<std::uint32_t>(placement.element_count), false);
  Slot* items = m_slots;
  std::int64_t strides[MAX_ARRAY_DIMENSIONS];
  std::int64_t stride = 1;
  for (std::int32_t d = 0; d < count; ++d) {
    strides[d] = stride;
    stride *= placement.sizes[d];
  }
  // Every element moves to the same coordinates in the larger shape, where its linear index is
  // never smaller; walking from the last element down, each target slot is already free.
  std::int64_t coordinates[MAX_ARRAY_DIMENSIONS];
  for (std::int32_t d = 0; d < count; ++d) coordinates[d] = m_sizes[d] - 1;
  // Going from 2 by 2 to 3 by 2 makes the strides 1 and 3: old index 3 moves to 4, then 2 moves to
  // 3, while 1 and 0 stay. Slots 2 and 5 end up empty. Only slot words move, so pointers to values
  // stay good.
  for (std::int64_t old_index = old_count - 1; old_index >= 0; --old_index) {
    std::int64_t new_index = 0;
    for (std::int32_t d = 0; d < count; ++d) new_index += coordinates[d] * strides[d];
    // An element that keeps its index must be skipped, or clearing its old slot would erase it.
    if (new_index != old_index) {
      items[new_index] = items[old_index];
      items[old_index] = 0;
    }
    // Steps the coordinates back by one element: the first dimension that is above 0 goes down,
    // and those before it return to their last position.
    for (std::int32_t d = 0; d < count; ++d) {
      if (coordinates[d] > 0) {
        --coordinates[d];
        break;
      }
      coordinates[d] = m_sizes[d] - 1;
    }
  }
  for (std::int32_t d = 0; d < count; ++d) m_sizes[d] = static_cast<std::int32_t>(placement.sizes[d]);
}

std::int32_t CScriptArray::PlaceElement(const std::int32_t* indices, std::int32_t count) {
  Placement placement;
  Place(indices, count, placement);
  if (placement.shape) {
    Dimension(placement, count);
  } else if (placement.grow) {
    ResizeSlots(static_cast<std::uint32_t>(placement.element_count), true);
    // The size follows the slots, so a failed growth leaves the old size in force.
    m_sizes[0] = static_cast<std::int32_t>(placement.sizes[0]);
  } else if (placement.relayout) {
    Relayout(placement);
  }
  return placement.linear_index;
}

// Answers false when reaching the element would change the array. Negative indices or a wrong
// number of them still raise an error, as Place does.
bool CScriptArray::FindPlacedIndex(const std::int32_t* indices, std::int32_t count, std::int32_t* linear_index) const {
  Placement placement;
  Place(indices, count, placement);
  if (placement.shape || placement.grow || placement.relayout) return false;
  *linear_index = placement.linear_index;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Elements

bool CScriptArray::ElementHoldsInteger(const CValue* element) { return element->GetKind() == ValueKind::Integer; }

std::int32_t CScriptArray::ElementInteger(const CValue* element) { return element->GetInt(); }

bool CScriptArray::StoreIntegerInValue(CValue* element, std::int32_t value) {
  // Replacing an object or array would also have to change the element counts of the array, which
  // StoreSlot takes care of, so those are refused here.
  if (element->GetKind() == ValueKind::Object || element->GetKind() == ValueKind::Array) return false;
  element->SetInt(value);
  return true;
}

CValue* CScriptArray::GetElementAt(std::int32_t linear_index) {
  Slot slot = SlotAt(linear_index);
  if (!IsIntegerSlot(slot)) return SlotValue(slot);
  // An integer in a slot has no address to hand out, so it is moved into a value of its own. The
  // slot changes only after the value is complete, and a failed allocation leaves the integer in
  // place.
  CValue* element = MakeElement();
  element->SetInt(SlotInteger(slot));
  m_slots[static_cast<std::uint32_t>(linear_index)] = ValueSlot(element);
  return element;
}

// Stores a copy of value or, when value is null, the text.
void CScriptArray::StoreSlot(std::int32_t linear_index, const CValue* value, const char* text) {
  Slot& slot = m_slots[static_cast<std::uint32_t>(linear_index)];
  if (slot == 0 || IsIntegerSlot(slot)) {
    if (value != nullptr && value->GetKind() == ValueKind::Integer) {
      // An integer over an empty or integer slot needs no allocation.
      slot = IntegerSlot(value->GetInt());
      return;
    }
    // Anything else gets a value of its own; a failed store leaves the slot as it was.
    CValue* fresh = MakeElement();
    try {
      if (value != nullptr) fresh->Assign(*value);
      else fresh->SetString(text);
    } catch (...) {
      UnmakeNewestElement(fresh);
      throw;
    }
    if (fresh->GetKind() == ValueKind::Object) ++m_object_element_count;
    if (fresh->GetKind() == ValueKind::Array) ++m_array_element_count;
    // The slot is indexed afresh, since the reference taken at the top would dangle if the slots
    // had been reallocated in the meantime.
    m_slots[static_cast<std::uint32_t>(linear_index)] = ValueSlot(fresh);
    return;
  }
  CValue* element = SlotValue(slot);
  // The old kind must be counted out before the store, which overwrites it. Text over the only
  // object takes the object count from 1 to 0; if the store fails with the object still there, the
  // handler brings it back to 1.
  if (element->GetKind() == ValueKind::Object) --m_object_element_count;
  if (element->GetKind() == ValueKind::Array) --m_array_element_count;
  // The counts are taken again whatever happens, since a failed store leaves the old content.
  try {
    if (value != nullptr) element->Assign(*value);
    else element->SetString(text);
  } catch (...) {
    if (element->GetKind() == ValueKind::Object) ++m_object_element_count;
    if (element->GetKind() == ValueKind::Array) ++m_array_element_count;
    throw;
  }
  if (element->GetKind() == ValueKind::Object) ++m_object_element_count;
  if (element->GetKind() == ValueKind::Array) ++m_array_element_count;
}

void CScriptArray::SetElement(const std::int32_t* indices, std::int32_t count, const CValue* value) {
  // The indices are resolved before the null test, so their effects and errors occur even when
  // nothing is stored.
  std::int32_t linear_index = ElementIndex(indices, count);
  if (value != nullptr) StoreSlot(linear_index, value, nullptr);
}

void CScriptArray::SetElementText(const std::int32_t* indices, std::int32_t count, const char* text) {
  std::int32_t linear_index = ElementIndex(indices, count);
  if (text != nullptr) StoreSlot(linear_index, nullptr, text);
}

void CScriptArray::SetElementAt(std::int32_t linear_index, const CValue* value) {
  // A bad index is ignored here without an error. The negative test must precede the cast, which
  // would turn it into a large number.
  if (value == nullptr || linear_index < 0 || static_cast<std::uint32_t>(linear_index) >= m_element_count) return;
  StoreSlot(linear_index, value, nullptr);
}

void CScriptArray::ReleaseIfRefersTo(CIBaseClassImpl* object) {
  // The visiting mark ends cycles: if A holds B and B holds A, the search goes from A to B and
  // returns at once on reaching A again.
  if (m_visiting || (m_object_element_count <= 0 && m_array_element_count <= 0)) return;
  m_visiting = true;
  for (std::uint32_t i = 0; i < m_element_count; ++i) {
    Slot slot = m_slots[i];
    if (slot == 0 || IsIntegerSlot(slot)) continue;
    CValue* element = SlotValue(slot);
    if (element->GetKind() == ValueKind::Object) {
      if (element->GetObject() == object) {
        element->ReleaseIfRefersTo(object);
        // The element held an object until now, so it leaves the count. A nested array stays an
        // array, and its count is unchanged.
        --m_object_element_count;
      }
    } else if (element->GetKind() == ValueKind::Array) {
      element->ReleaseIfRefersTo(object);
    }
  }
  m_visiting = false;
}

// ---------------------------------------------------------------------------------------------
// Array access through a value

CScriptArray* CValue::ArrayOrFail() const {
  CScriptArray* array = GetArray();
  if (array == nullptr) Fail(ScriptError::OPERATION_FAILED);
  return array;
}

void CValue::MakeArray() {
  // The new array is made before the old content is released, so a failure leaves the value as it
  // was.
  CScriptArray* array = CScriptArray::Create(m_interpreter);
  Release();
  m_kind = ValueKind::Array;
  m_payload.array_id = array->GetId();
}

std::int32_t CValue::ArrayElementIndex(const std::int32_t* indices, std::int32_t count) {
  CScriptArray* array = GetArray();
  return array != nullptr ? array->ElementIndex(indices, count) : 0;
}

CValue* CValue::ArrayElement(const std::int32_t* indices, std::int32_t count) {
  // Any content that is not an array is replaced by a new one, unlike in FindArrayElement, which
  // answers null.
  if (GetArray() == nullptr) MakeArray();
  CScriptArray* array = GetArray();
  return array->GetElementAt(array->ElementIndex(indices, count));
}

CValue* CValue::FindArrayElement(const std::int32_t* indices, std::int32_t count) const {
  CScriptArray* array = GetArray();
  std::int32_t linear_index = 0;
  if (array == nullptr || !array->FindElementIndex(indices, count, &linear_index)) return nullptr;
  // Although this is a lookup, GetElementAt may still move an integer out of its slot into a
  // value.
  return array->GetElementAt(linear_index);
}

void CValue::SetArrayElement(const std::int32_t* indices, std::int32_t count, const CValue* value) {
  ArrayOrFail()->SetElement(indices, count, value);
}

void CValue::SetArrayElementAt(std::int32_t linear_index, const CValue* value) {
  // Without an array this raises an error, whereas an index outside it is ignored.
  ArrayOrFail()->SetElementAt(linear_index, value);
}

// The address of the single index serves as an index list of length 1.
void CValue::SetArrayString(std::int32_t index, const char* text) { ArrayOrFail()->SetElementText(&index, 1, text); }

void CValue::SetArrayValue(std::int32_t index, const CValue* value) { ArrayOrFail()->SetElement(&index, 1, value); }
