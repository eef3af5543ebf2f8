/*
 * Registers two script classes that do no real work and keeps a process-wide use count under a
 * lock. RegisterPlaceholderClasses hands both factories to the class registry and puts the attach
 * and detach functions into the neighbour hooks. The count sits in one shared object that those
 * functions reach through Statistics.
 */
#include "system/placeholder_classes.h"

#include <mutex>
#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/neighbour_services.h"

namespace {

CIBaseClassImpl* MakeGameInput(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIGameInput(interpreter, descriptor);
}

CIBaseClassImpl* MakeFFDevice(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIFFDevice(interpreter, descriptor);
}

// No statistic is read anywhere, so nothing is looked up: only the count is kept.
struct MemoryStatistics {
  std::mutex lock;
  std::int32_t uses = 0;
};

// Allocated once and never freed, so the mutex still exists for a thread that detaches while the
// process destroys its static objects.
MemoryStatistics& Statistics() {
  static auto* statistics = new MemoryStatistics;
  return *statistics;
}

}  // namespace

CIGameInput::CIGameInput(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIGameInput::Destroy() { DestroyPlainObject(); }

void CIGameInput::Construct() { m_run.RaiseError(ScriptError::NO_GAME_INPUT); }

// Has no value to return: it counts on RaiseError not coming back.
std::int32_t CIGameInput::Create() { m_run.RaiseError(ScriptError::NO_GAME_INPUT); }

CIFFDevice::CIFFDevice(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true) {
  (void)m_device;
}

// The null test matters because m_owner starts as null; without it a null object would match.
bool CIFFDevice::OnObjectDeleted(CIBaseClassImpl* object) {
  return object != nullptr && object == m_owner && MarkForDeletion();
}

std::int32_t AttachMemoryStatistics() {
  MemoryStatistics& s = Statistics();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.uses;
  return 1;
}

std::int32_t DetachMemoryStatistics() {
  MemoryStatistics& s = Statistics();
  std::lock_guard<std::mutex> guard(s.lock);
  // A surplus detach stops at 0: attach, detach, detach gives 1, 0, 0.
  if (s.uses > 0) --s.uses;
  return 1;
}

std::int32_t MemoryStatisticsUseCount() {
  MemoryStatistics& s = Statistics();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.uses;
}

void RegisterPlaceholderClasses() {
  ScriptClassEntry game;
  game.create = &MakeGameInput;
  RegisterScriptClass(kClassGameInput, game);
  ScriptClassEntry device;
  device.create = &MakeFFDevice;
  RegisterScriptClass(kClassFFDevice, device);
  GetNeighbourHooks().attachMemoryStatistics = &AttachMemoryStatistics;
  GetNeighbourHooks().detachMemoryStatistics = &DetachMemoryStatistics;
}
