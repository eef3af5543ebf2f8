/*
 * Ties a script object to the values that hold it in both directions: each value records its slot
 * in the object's referrer array, so removal is usually direct and a dying object can reset its
 * holders. Construction gives the identity and, when linked, a place in the class's instance list,
 * while the serial and validity come only with Create. The guarded entry points pass script errors
 * to the interpreter from inside the handler.
 */
#include "engine/values/object_base.h"

#include <atomic>
#include <new>

#include "engine/foundation/memory.h"
#include "engine/values/value.h"
#include "engine/foundation/script_errors.h"

namespace {

// The referring list grows by this many entries at a time.
constexpr std::int32_t REFERRER_STEP = 16;

// Identities of objects made without an interpreter (never the case for script-visible ones).
std::int32_t NextDetachedIdentity() {
  static std::atomic<std::int32_t> counter{0};
  return ++counter;
}

}  // namespace

CIBaseClassImpl::CIBaseClassImpl(CInterpretorServices* interpreter, const ClassDescriptor* descriptor, bool link)
    : CIBaseClassInterpretor(interpreter),
      m_descriptor(descriptor),
      m_class_id(descriptor != nullptr ? descriptor->class_id : 0),
      m_identity(interpreter != nullptr ? interpreter->NextObjectIdentity() : NextDetachedIdentity()) {
  if (link && interpreter != nullptr) {
    m_instance_id = interpreter->AddInstance(m_class_id, this);
    // Id 0 means that no entry was taken. Leaving the constructor by an exception runs no
    // destructor of this class, and there is no entry or referrer array to give back yet.
    if (m_instance_id == 0) interpreter->RaiseError(ScriptError::NO_MEMORY);
  }
}

CIBaseClassImpl::~CIBaseClassImpl() {
  // The fields are written directly, so the list does not change while it is walked.
  for (std::int32_t i = 0; i < m_referrer_count; ++i) {
    CValue* value = m_referrers[i];
    value->m_kind = ValueKind::Integer;
    value->m_payload.integer = 0;
    value->m_referrer_slot = -1;
  }
  m_referrer_count = 0;
  FreeMemory(&m_referrers);
  // An object freed without Destroy must not stay behind in its instance list.
  if (m_instance_id != 0 && m_interpreter != nullptr) {
    m_interpreter->RemoveInstance(m_class_id, m_instance_id);
    m_instance_id = 0;
  }
}

void CIBaseClassImpl::CallMember(std::int32_t) {}

void CIBaseClassImpl::Destroy() {
  if (m_instance_id != 0 && m_interpreter != nullptr) m_interpreter->RemoveInstance(m_class_id, m_instance_id);
  m_instance_id = 0;
}

bool CIBaseClassImpl::OnObjectDeleted(CIBaseClassImpl*) { return false; }

void CIBaseClassImpl::Construct() { Create(); }

std::int32_t CIBaseClassImpl::Create() {
  // Without an interpreter the object counts for itself: its first Create answers 1, the next 2.
  m_serial = m_interpreter != nullptr ? m_interpreter->NextClassSerial(m_class_id) : m_serial + 1;
  m_valid = 1;
  return m_serial;
}

void CIBaseClassImpl::Invalidate() { m_valid = 0; }

bool CIBaseClassImpl::IsAlive() { return m_reference_count > 0; }

std::int32_t CIBaseClassImpl::GetAllowedModes() { return -1; }

void CIBaseClassImpl::DestroyPlainObject() {
  // The qualified call bypasses virtual dispatch. A class whose Destroy calls this method would
  // otherwise recurse without end. Nothing may touch the object after the delete.
  CIBaseClassImpl::Destroy();
  delete this;
}

bool CIBaseClassImpl::MarkForDeletion() {
  if (m_delete_mark != DELETE_MARK_NONE) return false;
  m_delete_mark = DELETE_MARK_REQUESTED;
  return true;
}

void CIBaseClassImpl::ConvertNoMemoryToEvent() {
  try {
    // Raising and catching here yields a CIError to convert. The conversion must happen inside the
    // handler, because an interpreter that declines the error may rethrow it with a bare throw.
    m_interpreter->RaiseError(ScriptError::NO_MEMORY);
  } catch (const CIError& error) {
    m_interpreter->ConvertErrorToEvent(error);
  }
}

void CIBaseClassImpl::GuardedCallMember(std::int32_t member_id) {
  try {
    CallMember(member_id);
  } catch (const CIError& error) {
    m_interpreter->ConvertErrorToEvent(error);
  } catch (const std::bad_alloc&) {
    ConvertNoMemoryToEvent();
  }
}

void CIBaseClassImpl::GuardedConstruct() {
  try {
    Construct();
  } catch (const CIError& error) {
    m_interpreter->ConvertErrorToEvent(error);
  } catch (const std::bad_alloc&) {
    ConvertNoMemoryToEvent();
  }
  // This stands outside the try, so the error reaches the caller of New instead of becoming an
  // event.
  if (m_valid == 0) m_interpreter->RaiseError(ScriptError::OBJECT_NOT_CREATED);
}

bool CIBaseClassImpl::ReserveReferrer() {
  if (m_referrer_count < m_referrer_capacity) return true;
  std::int32_t capacity = m_referrer_capacity + REFERRER_STEP;
  if (!ReallocMemory(static_cast<std::size_t>(capacity) * sizeof(CValue*), &m_referrers)) return false;
  // The capacity changes only once the block has grown, from 0 to 16, then 32.
  m_referrer_capacity = capacity;
  return true;
}

bool CIBaseClassImpl::AddReferrer(CValue* value) {
  if (!ReserveReferrer()) return false;
  value->m_referrer_slot = m_referrer_count;
  m_referrers[m_referrer_count++] = value;
  return true;
}

void CIBaseClassImpl::RemoveReferrer(CValue* value) {
  std::int32_t slot = value->m_referrer_slot;
  if (slot < 0 || slot >= m_referrer_count || m_referrers[slot] != value) {
    // Not where the value says it is: look for it.
    slot = -1;
    for (std::int32_t i = 0; i < m_referrer_count; ++i) {
      if (m_referrers[i] == value) {
        slot = i;
        break;
      }
    }
    if (slot < 0) return;
  }
  // With A, B, C listed, removing A moves C to slot 0 and leaves a count of 2. When the value is
  // itself the last entry, both slot writes hit the same value, so the -1 must come second.
  CValue* last = m_referrers[--m_referrer_count];
  m_referrers[slot] = last;
  last->m_referrer_slot = slot;
  value->m_referrer_slot = -1;
}

CValue* CIBaseClassImpl::GetReferrer(std::int32_t index) const {
  return index >= 0 && index < m_referrer_count ? m_referrers[index] : nullptr;
}
