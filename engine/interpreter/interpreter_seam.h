// What script values, script arrays and the script-object base need of the interpreter that owns
// them. The interpreter of a run implements this interface; values and objects hold a pointer to
// it as their "interpreter" and reach nothing else of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/ref_string.h"
#include "engine/foundation/script_error.h"

class CArrayTable;
class CIBaseClassImpl;
class MemberLookupTable;
struct BlockRecord;
struct MemberRecord;

// Number of class ids (0 for script objects and function activations, 1 to 61 built-in classes).
inline constexpr std::int32_t CLASS_ID_COUNT = 62;

// One per class id: what every object of the class shares. The interpreter makes and owns them.
struct ClassDescriptor {
  class CInterpretorServices* interpreter = nullptr;
  const MemberLookupTable* lookup_table = nullptr;  // member name to member record
  const MemberRecord* member_records = nullptr;     // the class's member-record table
  CRefString name;
  std::int32_t class_id = 0;
};

class CInterpretorServices {
 public:
  CInterpretorServices() = default;
  CInterpretorServices(const CInterpretorServices&) = delete;
  CInterpretorServices& operator=(const CInterpretorServices&) = delete;

  // Raises the numbered run-time error (argument CIError::NO_ARGUMENT for none) as a CIError that
  // carries the position of the current statement. Never returns.
  [[noreturn]] virtual void RaiseError(std::int32_t code, std::int32_t argument = CIError::NO_ARGUMENT) = 0;

  // Called from inside the catch handler of a guarded member call or construction with the error
  // that ended it: either throws the error on (a bare throw; is fine) or turns it into a queued
  // event and returns, so that the call counts as finished.
  virtual void ConvertErrorToEvent(const CIError& error) = 0;

  // A block of size bytes from the per-statement pool; it stays valid until the pool is next freed
  // (the housekeeping pass). Raises error 44 when every entry of the pool is in use and error 15
  // when memory runs out; never answers null.
  virtual char* AllocStatementText(std::size_t size) = 0;

  // True while everything a run made is being released: releasing a value then leaves the
  // reference counts of objects and arrays alone.
  virtual bool IsTearingDown() const = 0;

  // The table of the run's live script arrays; an array value holds the id of its array here.
  virtual CArrayTable& GetArrayTable() = 0;

  // The instance list of a class id (0 to CLASS_ID_COUNT - 1): inserts the object at the head and
  // answers its id there (0 when memory runs out); removes the entry of an id.
  virtual std::int32_t AddInstance(std::int32_t class_id, CIBaseClassImpl* object) = 0;
  virtual void RemoveInstance(std::int32_t class_id, std::int32_t instance_id) = 0;

  // The creation counter of a class id, incremented first: the serial of a newly created object.
  virtual std::int32_t NextClassSerial(std::int32_t class_id) = 0;

  // Identities make objects and functions comparable as numbers. An object's identity is drawn
  // once, when it is constructed, from a per-run counter that answers 1, 2, 3 ...; a function's
  // identity must be non-zero, the same for the same function for the whole run, distinct for
  // distinct functions, and never positive, so that it never equals an object's.
  virtual std::int32_t NextObjectIdentity() = 0;
  virtual std::int32_t FunctionIdentity(const BlockRecord* function) = 0;

 protected:
  ~CInterpretorServices() = default;
};
