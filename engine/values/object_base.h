// The base of every script object: its interpreter and class, its reference count, the list of
// the script values that hold it, its place in its class's instance list, and the eight virtual
// operations through which the interpreter creates, calls, deletes and collects it.
#pragma once

#include <cstdint>

#include "engine/interpreter/interpreter_seam.h"

class CValue;

// Carries the owning interpreter of script objects and script values.
class CIBaseClassInterpretor {
 public:
  CIBaseClassInterpretor() = default;
  explicit CIBaseClassInterpretor(CInterpretorServices* interpreter) : m_interpreter(interpreter) {}

  CInterpretorServices* GetInterpreter() const { return m_interpreter; }
  void SetInterpreter(CInterpretorServices* interpreter) { m_interpreter = interpreter; }

 protected:
  CInterpretorServices* m_interpreter = nullptr;
};

class CIBaseClassImpl : public CIBaseClassInterpretor {
 public:
  // Delete marks.
  static constexpr std::int32_t DELETE_MARK_NONE = 0;
  static constexpr std::int32_t DELETE_MARK_REQUESTED = 1;  // set by MarkForDeletion
  static constexpr std::int32_t DELETE_MARK_TAKEN = 2;      // taken into a deletion under way

  // The class id comes from the descriptor (0 without one). With link the object goes to the
  // head of its class's instance list; error 15 when the list cannot take it.
  CIBaseClassImpl(CInterpretorServices* interpreter, const ClassDescriptor* descriptor, bool link);
  CIBaseClassImpl(const CIBaseClassImpl&) = delete;
  CIBaseClassImpl& operator=(const CIBaseClassImpl&) = delete;
  // Every value that still holds the object becomes the integer 0 (counts untouched).
  virtual ~CIBaseClassImpl();

  // The eight operations, in slot order.
  // Answers a member call; the arguments stand in the interpreter's argument frame.
  virtual void CallMember(std::int32_t member_id);
  // Ends the object. The base only takes it out of its instance list; classes release what they
  // own, call the base and free themselves (DestroyPlainObject for those that own nothing more).
  virtual void Destroy();
  // True when this object must be deleted together with the given one.
  virtual bool OnObjectDeleted(CIBaseClassImpl* object);
  // The construction that New runs once the object exists; the base creates it.
  virtual void Construct();
  // Numbers the object within its class and makes it valid; answers the serial.
  virtual std::int32_t Create();
  virtual void Invalidate();
  // Collection takes an object only when this answers false.
  virtual bool IsAlive();
  // Application modes in which New may keep the class; all by default.
  virtual std::int32_t GetAllowedModes();

  // Destroy of the classes that own nothing beyond the base: unlists and frees the object.
  void DestroyPlainObject();
  // Sets the delete mark when none is set yet; answers whether it did.
  bool MarkForDeletion();

  // CallMember and Construct with the interpreter's error guard: an error raised inside goes to
  // the interpreter, which may turn it into an event; memory that cannot be had there is error 15
  // like any other. An object that is still not valid after its construction raises error 38.
  void GuardedCallMember(std::int32_t member_id);
  void GuardedConstruct();

  // The referring values. ReserveReferrer makes room for one more entry (false when memory runs
  // out); AddReferrer appends (false when it could not); RemoveReferrer drops a value (the last
  // entry takes its place) and ignores one that is not listed.
  bool ReserveReferrer();
  bool AddReferrer(CValue* value);
  void RemoveReferrer(CValue* value);
  std::int32_t GetReferrerCount() const { return m_referrer_count; }
  CValue* GetReferrer(std::int32_t index) const;

  void AddReference() { ++m_reference_count; }
  void ReleaseReference() { --m_reference_count; }
  std::int32_t GetReferenceCount() const { return m_reference_count; }

  const ClassDescriptor* GetDescriptor() const { return m_descriptor; }
  std::int32_t GetClassId() const { return m_class_id; }
  std::int32_t GetSerial() const { return m_serial; }
  std::int32_t GetInstanceId() const { return m_instance_id; }
  bool IsValid() const { return m_valid != 0; }
  std::int32_t GetDeleteMark() const { return m_delete_mark; }
  void SetDeleteMark(std::int32_t mark) { m_delete_mark = mark; }
  // The number that stands for the object when it is compared or converted (never 0).
  std::int32_t GetIdentity() const { return m_identity; }

 private:
  friend class CValue;  // keeps the referrer slot of each value in step with the list

  // Error 15 at the current statement, handed to the interpreter as the guards hand theirs.
  void ConvertNoMemoryToEvent();

  CValue** m_referrers = nullptr;
  std::int32_t m_referrer_count = 0;
  std::int32_t m_referrer_capacity = 0;
  std::int32_t m_serial = 0;
  const ClassDescriptor* m_descriptor;
  std::int32_t m_instance_id = 0;
  std::int32_t m_valid = 0;
  std::int32_t m_delete_mark = DELETE_MARK_NONE;
  std::int32_t m_class_id;
  std::int32_t m_reference_count = 0;
  std::int32_t m_identity;
};
