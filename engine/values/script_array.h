// Script arrays: 1 to 10 dimensions, shaped by the first index list used with them. A
// one-dimensional array grows when an index lies beyond its end; a multi-dimensional one is laid
// out anew when an index lies beyond a bound, every element keeping its coordinates. Elements are
// kept in linear order, the first index varying fastest. Arrays live in the interpreter's array
// table and are shared by reference: array values hold the id and a counted reference.
// The elements are 8-byte slots in one block that grows geometrically: a slot holds nothing, an
// integer in place, or the address of the element's value. Values are made in blocks that the
// array allocates as it grows and frees with it; a value never moves once made (values are held
// by address), so an element that has a value keeps it, whatever it is given later, and a new
// shape moves only the slots. An integer kept in place gets a value when a caller asks for the
// element's value (GetElementAt); the fast paths read and store integers in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/handle_list.h"
#include "engine/interpreter/interpreter_seam.h"

class CValue;

inline constexpr std::int32_t MAX_ARRAY_DIMENSIONS = 10;
// Largest size of a dimension, and of the whole element count, when an array takes its shape or
// is laid out anew.
inline constexpr std::int64_t MAX_ARRAY_SIZE = 0x1FFFFFFE;
// Largest size to which a one-dimensional array grows.
inline constexpr std::int64_t MAX_GROWN_ARRAY_SIZE = 0x1FFFFFFF;

// The live arrays of a run, by id (ids from 1, so an array value's payload is never 0).
class CArrayTable {
 public:
  CArrayTable() = default;
  CArrayTable(const CArrayTable&) = delete;
  CArrayTable& operator=(const CArrayTable&) = delete;

  // Answers the new id, 0 when memory runs out.
  std::int32_t Add(class CScriptArray* array) { return m_list.AddTail(array); }
  CScriptArray* Find(std::int32_t id) const;
  void Remove(std::int32_t id) { m_list.Remove(id); }
  bool IsEmpty() const { return m_list.UsedHead() == 0; }
  std::int32_t Count() const;
  // Destroys every array (the interpreter sets its teardown flag around this) and empties the table.
  void DestroyAll();

 private:
  CHandleList m_list;
};

class CScriptArray {
 public:
  // A new empty array (no shape, no elements, count 1) registered in the interpreter's table;
  // error 15 when memory runs out.
  static CScriptArray* Create(CInterpretorServices* interpreter);
  CScriptArray(const CScriptArray&) = delete;
  CScriptArray& operator=(const CScriptArray&) = delete;
  // Leaves the table and releases every element.
  ~CScriptArray();

  std::int32_t GetId() const { return m_id; }
  std::int32_t GetReferenceCount() const { return m_reference_count; }
  void AddReference() { ++m_reference_count; }
  // Answers true when the last reference went (the caller then deletes the array).
  bool ReleaseReference() { return --m_reference_count <= 0; }

  std::int32_t GetDimensionCount() const { return m_dimension_count; }
  std::int32_t GetSize(std::int32_t dimension) const;
  std::int32_t GetElementCount() const { return static_cast<std::int32_t>(m_element_count); }
  std::int32_t GetObjectElementCount() const { return m_object_element_count; }

  // The linear index of an element, shaping, growing or laying the array out anew as needed.
  // Errors: 14 a first index list outside 1 to 10 entries, 66 an index count that differs from
  // the dimension count, 45 an index or size out of range, 15 no memory. An error leaves the
  // array as it was.
  std::int32_t ElementIndex(const std::int32_t* indices, std::int32_t count) {
    if (count == 1 && m_dimension_count == 1) {
      std::int32_t index = indices[0];
      if (index >= 0 && index < m_sizes[0]) return index;
      // One past the end with room for it (the room never exceeds the largest grown size).
      if (index == m_sizes[0] && static_cast<std::uint32_t>(index) < m_slot_capacity) {
        m_slots[index] = 0;
        m_element_count = static_cast<std::uint32_t>(index) + 1;
        m_sizes[0] = index + 1;
        return index;
      }
    }
    return PlaceElement(indices, count);
  }
  // The same checks and errors without any change: false when the position lies outside the
  // present shape (or the array has none yet).
  bool FindElementIndex(const std::int32_t* indices, std::int32_t count, std::int32_t* linear_index) const {
    if (count == 1 && m_dimension_count == 1 && indices[0] >= 0 && indices[0] < m_sizes[0]) {
      *linear_index = indices[0];
      return true;
    }
    return FindPlacedIndex(indices, count, linear_index);
  }

  // The value of the element at a linear index, an integer kept in place getting one first
  // (error 15 when memory runs out); null when nothing was stored there or the index is outside.
  CValue* GetElementAt(std::int32_t linear_index);
  // The element's value without any change: null also for an integer kept in place.
  const CValue* FindValueAt(std::int32_t linear_index) const {
    Slot slot = SlotAt(linear_index);
    return IsIntegerSlot(slot) ? nullptr : SlotValue(slot);
  }
  bool HasElementAt(std::int32_t linear_index) const { return SlotAt(linear_index) != 0; }
  // Reads an element that holds an integer; false for anything else.
  bool ReadIntegerAt(std::int32_t linear_index, std::int32_t* value) const {
    Slot slot = SlotAt(linear_index);
    if (IsIntegerSlot(slot)) {
      *value = SlotInteger(slot);
      return true;
    }
    const CValue* element = SlotValue(slot);
    if (element == nullptr || !ElementHoldsInteger(element)) return false;
    *value = ElementInteger(element);
    return true;
  }
  // Stores an integer at an index of the element list: false, with nothing changed, for an index
  // outside and for an element that holds an object or an array (the counts of those are kept by
  // SetElementAt).
  bool StoreIntegerAt(std::int32_t linear_index, std::int32_t value) {
    auto index = static_cast<std::uint32_t>(linear_index);
    if (index >= m_element_count) return false;
    Slot& slot = m_slots[index];
    if (slot == 0 || IsIntegerSlot(slot)) {
      slot = IntegerSlot(value);
      return true;
    }
    return StoreIntegerInValue(SlotValue(slot), value);
  }
  // Store a copy; a null value or text stores nothing (the index is still computed).
  void SetElement(const std::int32_t* indices, std::int32_t count, const CValue* value);
  void SetElementText(const std::int32_t* indices, std::int32_t count, const char* text);
  // An index beyond the element list stores nothing.
  void SetElementAt(std::int32_t linear_index, const CValue* value);

  // Every element that holds the object lets it go; arrays inside are asked in turn.
  void ReleaseIfRefersTo(CIBaseClassImpl* object);

 private:
  // What an index list asks of the array: the linear index in the shape it needs and whether
  // that shape differs from the present one.
  struct Placement {
    bool shape = false;    // takes its first shape
    bool grow = false;     // one dimension, grows
    bool relayout = false; // laid out anew
    std::int64_t sizes[MAX_ARRAY_DIMENSIONS] = {};
    std::int64_t element_count = 0;
    std::int32_t linear_index = 0;
  };

  // A block of element values: this header, then room for capacity values.
  struct ElementBlock {
    ElementBlock* previous;
    std::uint32_t used;
    std::uint32_t capacity;
  };
  static constexpr std::size_t kBlockHeaderSize = (sizeof(ElementBlock) + 15) & ~std::size_t{15};
  static constexpr std::uint32_t kFirstBlockCapacity = 8;
  static constexpr std::uint32_t kLargestBlockCapacity = 4096;

  // An element slot: 0 for nothing stored, an integer in the upper half with the low bit set, or
  // the address of the element's value (never odd).
  using Slot = std::uint64_t;
  static constexpr Slot kIntegerTag = 1;
  static constexpr std::uint32_t kFirstSlotCapacity = 16;
  static Slot IntegerSlot(std::int32_t value) {
    return (Slot{static_cast<std::uint32_t>(value)} << 32) | kIntegerTag;
  }
  static bool IsIntegerSlot(Slot slot) { return (slot & kIntegerTag) != 0; }
  static std::int32_t SlotInteger(Slot slot) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot >> 32)); }
  static CValue* SlotValue(Slot slot) { return reinterpret_cast<CValue*>(static_cast<std::uintptr_t>(slot)); }
  static Slot ValueSlot(const CValue* value) { return static_cast<Slot>(reinterpret_cast<std::uintptr_t>(value)); }
  Slot SlotAt(std::int32_t linear_index) const {
    auto index = static_cast<std::uint32_t>(linear_index);
    return index < m_element_count ? m_slots[index] : 0;
  }
  // The value kinds as the inline reads need them, kept out of this header.
  static bool ElementHoldsInteger(const CValue* element);
  static std::int32_t ElementInteger(const CValue* element);
  static bool StoreIntegerInValue(CValue* element, std::int32_t value);

  explicit CScriptArray(CInterpretorServices* interpreter) : m_interpreter(interpreter) {}

  std::int32_t PlaceElement(const std::int32_t* indices, std::int32_t count);
  bool FindPlacedIndex(const std::int32_t* indices, std::int32_t count, std::int32_t* linear_index) const;
  // A new empty element value in the newest block (error 15 when no block can be had), and the
  // undoing of the newest one when storing into it failed.
  CValue* MakeElement();
  void UnmakeNewestElement(CValue* element);

  [[noreturn]] void Fail(std::int32_t code, std::int32_t argument = CIError::NO_ARGUMENT) const;
  void Place(const std::int32_t* indices, std::int32_t count, Placement& placement) const;
  // Checks the sizes of a new shape; error 45 for one out of range.
  void CheckShape(const std::int64_t* sizes, std::int32_t count, std::int64_t* element_count) const;
  void Dimension(const Placement& placement, std::int32_t count);
  void Relayout(const Placement& placement);
  // Makes the element list count slots long (new slots empty), the room at least doubling when
  // geometric; error 15 when memory runs out, the list then unchanged.
  void ResizeSlots(std::uint32_t count, bool geometric);
  bool ReallocSlots(std::uint64_t capacity);
  void StoreSlot(std::int32_t linear_index, const CValue* value, const char* text);

  std::int32_t m_id = 0;
  std::int32_t m_reference_count = 1;
  std::int32_t m_dimension_count = 0;
  std::int32_t m_sizes[MAX_ARRAY_DIMENSIONS] = {};
  Slot* m_slots = nullptr;  // the element list
  std::uint32_t m_element_count = 0;
  std::uint32_t m_slot_capacity = 0;
  ElementBlock* m_blocks = nullptr;  // the newest block, which links to the older ones
  CInterpretorServices* m_interpreter;
  std::int32_t m_object_element_count = 0;
  std::int32_t m_array_element_count = 0;  // elements that hold arrays, which may hold objects in turn
  bool m_visiting = false;  // guards the walk of ReleaseIfRefersTo against arrays that hold themselves
};
