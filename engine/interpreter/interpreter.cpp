// The interpreter's life cycle: construction, initialisation, run preparation, the reset between
// runs, shutdown, and the small services that classes ask of it.
#include "engine/interpreter/interpreter.h"

#include <algorithm>
#include <cstring>

#include "engine/interpreter/class_factory.h"
#include "engine/foundation/case_fold.h"
#include "engine/foundation/command_line_words.h"
#include "engine/foundation/memory.h"
#include "engine/interpreter/message_hook.h"
#include "engine/interpreter/refresh.h"
#include "engine/interpreter/script_event.h"
#include "engine/services/app_container.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/base/clock.h"

// Takes an interpreter from construction through Initialize, any number of runs, and shutdown.
// PrepareRun begins with ResetRun, so one initialised interpreter can run again without leftovers,
// and ShutdownInterpreter ends with the same reset before it gives up the devices and the
// container. The reset follows a strict order: values release what they refer to first, and the
// objects are destroyed afterwards. Around this stand small services over tables indexed by class
// id, which check the id before use, and over the lists of instances and animated objects that the
// reset empties.
CInterpretor::CInterpretor(std::int32_t registryFlag, InterpreterThreadRecord* threadRecord)
    : CIBaseObjectVar(nullptr, nullptr, false),  // never listed: no sweep may destroy the interpreter
      m_threadRecord(threadRecord),
      m_classRegistry(std::make_unique<CClassRegistry>(registryFlag)),
      m_currentLocals(this),
      m_currentThis(this),
      m_absentValue(static_cast<CInterpretorServices*>(this)),
      m_appendCell(static_cast<CInterpretorServices*>(this)) {
  SetInterpreter(this);
  // Without a thread record the pointer goes to the interpreter's own flag, so it is never null
  // and can be read without a test.
  m_stopRequest = threadRecord != nullptr ? &threadRecord->stopRequest : &m_noStopRequest;
  for (CValue& cell : m_argumentCells) cell.SetInterpreter(this);
  m_absentValue.SetDefault();
}

CInterpretor::~CInterpretor() {
  // Returns at once when Initialize did not finish, which is why the releases below are repeated
  // here. After a full shutdown the pointers are null and nothing is released twice.
  ShutdownInterpreter();
  // A failed Initialize leaves the members of a run that never was; release them all the same,
  // the devices and the container it had already made with them.
  if (m_soundDevice != nullptr) m_soundDevice->Release();
  m_soundDevice = nullptr;
  delete m_filterList;
  m_filterList = nullptr;
  delete m_container;
  m_container = nullptr;
  m_teardown = 1;
  FreeStatementBlocksFrom(0);
  // The array holds pointers, so each value is deleted before the array itself is freed. After a
  // reset the capacity is 0 and the loop does nothing.
  for (std::int32_t i = 0; i < m_stackCapacity; ++i) delete m_valueStack[i];
  FreeMemory(&m_valueStack);
  FreeMemory(&m_operatorStack);
  DestroySpareActivations();
  ReleaseAllVariables();
  m_teardown = 0;
}

void CInterpretor::Destroy() { delete this; }

// Returns 1 on success and 0 at the first step that fails. What was made by then stays in the
// members for the destructor to release.
int CInterpretor::Initialize(const char* applicationName, const char* commandLine, const char* containerPath, int load) {
  SetInterpreter(this);
  m_screenDepth[0] = m_screenDepth[1] = GetScreenDepth();

  bool hosted = m_threadRecord != nullptr && m_threadRecord->hostFlag != 0;
  m_soundDevice = GetSoundMgr()->CreateDevice(0, hosted ? m_threadRecord->hostWindow : nullptr);
  if (m_soundDevice == nullptr) return 0;

  m_filterList = CreateFilterList();
  if (m_filterList == nullptr || !m_filterList->Init(nullptr)) return 0;

  m_container = CreateAppContainer(this);
  if (m_container == nullptr) return 0;
  // With load at 0 the container exists but is empty, and m_containerResult keeps its earlier
  // value.
  if (load) {
    m_containerResult = m_container->Load(applicationName, containerPath, m_threadRecord);
    if (m_containerResult != 0) return 0;
  }

  if (commandLine != nullptr) m_commandLine = commandLine;

  CRefStringArray names;
  // The registry is built either from every built-in class name, when the host's flag asks for it,
  // or from just the names the container lists.
  if (m_threadRecord != nullptr && m_threadRecord->allClassesFlag != 0) {
    ListBuiltinClassNames(names);
    if (!m_classRegistry->BuildTables(names)) return 0;
  } else if (!m_classRegistry->BuildTables(m_container->GetClassNames())) {
    return 0;
  }

  // Bounded by both counts: the registry says how many classes there are, CLASS_ID_COUNT how many
  // descriptors fit. Ids past the end of the registry keep a null descriptor.
  for (std::int32_t id = 0; id < m_classRegistry->GetClassCount() && id < CLASS_ID_COUNT; ++id) {
    auto descriptor = std::make_unique<ClassDescriptor>();
    descriptor->interpreter = this;
    descriptor->lookup_table = m_classRegistry->GetLookupTable(id);
    descriptor->member_records = m_classRegistry->GetMemberTable(id);
    const char* name = m_classRegistry->GetClassName(id);
    descriptor->name = name != nullptr ? name : "";
    descriptor->class_id = id;
    m_classDescriptors[id] = std::move(descriptor);
  }
  // Set last, so that ShutdownInterpreter treats a partly built interpreter as not initialised.
  m_initialised = 1;
  return 1;
}

// Gives null both for an id out of range and for a class that got no descriptor in Initialize, so
// callers must expect it.
const ClassDescriptor* CInterpretor::GetClassDescriptor(std::int32_t classId) const {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return nullptr;
  return m_classDescriptors[classId].get();
}

// Brings the interpreter to the start of a run and returns the number of words in the command
// line. The program and the host window may both be null; the steps that need them are then left
// out.
std::int32_t CInterpretor::PrepareRun(CTokenInfos* program, void* hostWindow) {
  // Clears what an earlier run left. It also frees the value stack and sets its capacity to 0,
  // which is why GrowValueStack follows before any value is used.
  ResetRun();
  FreeStatementBlocksFrom(0);
  GrowValueStack(0);
  for (std::int32_t i = 0; i < ARGUMENT_FRAME_CELLS; ++i) m_argumentCells[i].SetInterpreter(this);
  m_frameIndex = 0;
  std::fill(std::begin(m_fontCells), std::end(m_fontCells), nullptr);

  NeighbourHooks& hooks = GetNeighbourHooks();
  if (m_defaultFontContainer == nullptr && hooks.createDefaultFontContainer != nullptr)
    m_defaultFontContainer = hooks.createDefaultFontContainer(*this);

  // The singletons, in this order; a class that is not built into this player stays null.
  static constexpr std::int32_t kSingletonClasses[] = {kClassMath, kClassKeyboard, kClassDisk,
                                                       kClassProgram, kClassSystem, kClassDisplay};
  // The position in kSingletonClasses is also the index into m_singletons, so the table and the
  // Singleton enumeration must keep the same order.
  for (int i = 0; i < static_cast<int>(Singleton::Count); ++i) {
    CIBaseClassImpl* object = CreateBuiltinObject(kSingletonClasses[i]);
    // CreateBuiltinObject only makes the object; Create is a separate call that has to follow it.
    if (object != nullptr) object->Create();
    m_singletons[i] = object;
  }

  m_absentValue.SetInterpreter(this);
  m_absentValue.SetDefault();

  if (m_container != nullptr) {
    if (CAppModule* module = m_container->GetCurrentModule()) {
      // The speed comes from the application header; the pump's wait only makes sense for 0 to 100.
      m_speed = std::clamp(module->GetSpeed(), 0, 100);
      m_color = module->GetColor();
      m_releaseFlag = module->GetReleaseFlag();
      m_sound3DEnabled = module->Get3DSoundFlag();
    }
  }

  if (hostWindow != nullptr && hooks.createMainWindow != nullptr) hooks.createMainWindow(*this, hostWindow);

  // Read again for each run, since the display mode may have changed after Initialize. The image
  // bank is then given this depth.
  m_screenDepth[0] = m_screenDepth[1] = GetScreenDepth();
  if (m_container != nullptr) {
    if (CAppModule* module = m_container->GetCurrentModule())
      if (CBank* images = module->FindBank(BANK_TYPE_IMAGE)) images->SetDepth(m_screenDepth[0]);
  }
  if (m_soundDevice != nullptr && !m_soundDevice->IsOpen()) m_soundDevice->Open(nullptr);

  // Starting values for housekeeping: animation steps and refreshes come at least 50 ms apart, so
  // at most about 20 times a second, and objects are collected once m_creations passes 1000, that
  // is from 1001 on.
  m_housekeepingInterval = 10;
  m_refreshPeriod = 50;
  m_animationPeriod = 50;
  m_autoRefresh = 1;
  m_creations = 0;
  m_collectionThreshold = 1000;

  if (program != nullptr) {
    const CBlockTable& blocks = program->GetBlockTable();
    for (std::int32_t i = 0; i < blocks.GetCount(); ++i) {
      const BlockRecord* block = blocks.GetAt(i);
      // Other kinds of block are passed over; only functions become variables.
      if (block == nullptr || block->kind != kBlockFunction) continue;
      CValue function(Services());
      function.SetFunction(block);
      // Done before the first statement runs, so a function is known even to code that stands
      // ahead of it in the program.
      AddVariable(block->firstExtra, &function, 0);
    }
  }

  m_varMarker = nullptr;
  m_commandLineWords = CountCommandLineWords(m_commandLine.c_str());
  // ResetRun does not touch the stop code. Left over from the last run, it would make the first
  // RunHousekeeping raise it again.
  m_stopCode = -1;
  m_eventLimit = DEFAULT_EVENT_LIMIT;
  return m_commandLineWords;
}

void CInterpretor::DestroyAllInstances() {
  // Destroying one object may destroy others (a Window its controls), so each list is taken
  // from its head again after every destruction.
  for (std::int32_t classId = 0; classId < CLASS_ID_COUNT; ++classId) {
    CHandleList& list = m_instanceLists[classId];
    // An id of 0 means the list is empty. Keeping a next id across Destroy would be wrong, because
    // that entry may have gone along with the object.
    while (std::int32_t id = list.UsedHead()) {
      auto* object = static_cast<CIBaseClassImpl*>(list.GetPointer(id));
      if (object == nullptr) {
        // An entry without an object has to be taken out, or the loop would meet the same head for
        // ever.
        list.Remove(id);
        continue;
      }
      object->Destroy();
      // An object whose Destroy forgot to leave its list must not be met again.
      if (list.IsInUse(id) && list.GetPointer(id) == object) list.Remove(id);
    }
    list.FreeAll();
  }
}

// Returns the interpreter to the state before a run while keeping what Initialize made:
// descriptors, devices and container. Keep the order of the steps when adding one: whatever refers
// to objects is released before DestroyAllInstances.
void CInterpretor::ResetRun() {
  m_resetInProgress = 1;
  m_teardown = 1;

  FreeStatementBlocksFrom(0);
  NeighbourHooks& hooks = GetNeighbourHooks();
  if (m_defaultFontContainer != nullptr && hooks.releaseDefaultFontContainer != nullptr)
    hooks.releaseDefaultFontContainer(m_defaultFontContainer);
  m_defaultFontContainer = nullptr;

  // Values let go of what they hold before anything they hold is freed: every release below
  // takes the value out of its object's list of referrers, so no object writes into a value
  // that is already gone.
  for (std::int32_t i = 0; i < m_stackCapacity; ++i) delete m_valueStack[i];
  FreeMemory(&m_valueStack);
  FreeMemory(&m_operatorStack);
  m_stackCapacity = 0;

  // The argument cells are members and cannot be deleted like the stack's values; storing an
  // integer makes them let go of what they held.
  for (CValue& cell : m_argumentCells) cell.SetInt(0);
  std::fill(std::begin(m_argumentCounts), std::end(m_argumentCounts), 0);
  m_frameIndex = 0;
  m_highestUsedCell = 0;
  m_stackTop = 0;

  FreeTempBuffersFrom(0);
  ReleaseAllVariables();

  DestroySpareActivations();
  m_runningObjects.clear();
  m_deferredDeletes.clear();
  // These are plain pointers and are cleared before the sweep, so that nothing reached during it
  // finds a destroyed object through them.
  std::fill(std::begin(m_singletons), std::end(m_singletons), nullptr);
  m_currentWindow = nullptr;
  DestroyAllInstances();

  m_refreshList.FreeAll();

  std::int32_t id = m_eventQueue.UsedHead();
  while (id != 0) delete static_cast<CScriptEvent*>(m_eventQueue.Next(id));
  // The queue holds only pointers, so the events are deleted one by one above before its entries
  // are dropped.
  m_eventQueue.FreeAll();
  m_queuedEventCount = 0;
  m_handlerNesting = 0;
  m_oldestEvent = 0;
  // FilterMessage goes by this count alone, so from here on no hook of the old run is asked.
  m_hookCount = 0;

  m_arrayTable.DestroyAll();

  m_animatedObjects.FreeAll();
  m_animatedCount = 0;
  m_blockDepth = 0;
  m_blockStack.RemoveAll();

  // Comes after the objects are destroyed, because one of them may still have had such a file
  // open, and Windows usually refuses to delete an open file.
  for (const CRefString& path : m_tempFiles) DeleteTemporaryFile(path.CStr());
  m_tempFiles.clear();

  std::fill(std::begin(m_fontCells), std::end(m_fontCells), nullptr);
  m_nextApplication.clear();
  // Outside a function the interpreter itself serves as both the locals and the current object, as
  // the constructor set it up.
  m_currentLocals = this;
  m_currentThis = this;
  NoteNameLayoutChange();
  ++m_foldProgram;
  m_leaveBlock = 0;
  m_returnCell = nullptr;
  m_guardDepth = 0;
  m_executeDepth = 0;
  // Both flags stay up until everything has been released, and are lowered only when the state is
  // whole again.
  m_teardown = 0;
  m_resetInProgress = 0;
  m_running = 0;
}

void CInterpretor::ShutdownInterpreter() {
  // Makes a second call do nothing, so the destructor can call this whether or not the interpreter
  // was shut down before.
  if (!m_initialised) return;
  // Must come first, while the descriptors, the sound device and the container that objects may
  // need in their destruction still exist.
  ResetRun();
  for (auto& descriptor : m_classDescriptors) descriptor.reset();
  m_commandLine.clear();
  if (m_soundDevice != nullptr) m_soundDevice->Release();
  m_soundDevice = nullptr;
  delete m_filterList;
  m_filterList = nullptr;
  if (m_midiCallbackWindow != nullptr && GetNeighbourHooks().destroyMciCallbackWindow != nullptr)
    GetNeighbourHooks().destroyMciCallbackWindow(m_midiCallbackWindow);
  m_midiCallbackWindow = nullptr;
  delete m_container;
  m_container = nullptr;
  m_initialised = 0;
}

// Clears the pointers and references that would otherwise outlive the object.
bool CInterpretor::OnObjectDeleted(CIBaseClassImpl* object) {
  if (m_currentWindow == object) m_currentWindow = nullptr;
  ReleaseReferencesTo(object);
  return false;
}

// Returns the list id that RemoveInstance needs later, or 0 for a class id out of range. New
// objects go to the head, so a walk from FirstInstanceId meets the newest first.
std::int32_t CInterpretor::AddInstance(std::int32_t classId, CIBaseClassImpl* object) {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return 0;
  return m_instanceLists[classId].AddHead(object);
}

void CInterpretor::RemoveInstance(std::int32_t classId, std::int32_t instanceId) {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return;
  m_instanceLists[classId].Remove(instanceId);
}

std::int32_t CInterpretor::NextClassSerial(std::int32_t classId) {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return 0;
  // Counts up before returning, and ResetRun leaves the counters alone, so the numbers go on from
  // one run to the next.
  return ++m_classSerials[classId];
}

// The added 1 keeps offset 0 apart from the answer for no function: offset 0 gives -1, offset 41
// gives -42, and null gives 0.
std::int32_t CInterpretor::FunctionIdentity(const BlockRecord* function) {
  // The offset of the body's "{" is unique to each function of the program; the identity is
  // never positive, so it never equals an object's.
  return function != nullptr ? -(function->openOffset + 1) : 0;
}

std::int32_t CInterpretor::FirstInstanceId(std::int32_t classId) const {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return 0;
  return m_instanceLists[classId].UsedHead();
}

// Start with the id from FirstInstanceId; each call returns the object and moves id on. The walk
// is over when id becomes 0, and a null result alone may just be an entry without an object.
CIBaseClassImpl* CInterpretor::NextInstance(std::int32_t classId, std::int32_t& id) const {
  if (classId < 0 || classId >= CLASS_ID_COUNT) return nullptr;
  return static_cast<CIBaseClassImpl*>(m_instanceLists[classId].Next(id));
}

std::int32_t CInterpretor::GetDisplayInterface() {
  // The value -1 means that no interface has been chosen; the first question settles it as 3
  // unless SetDisplayInterface came earlier.
  if (m_displayInterface == -1) m_displayInterface = 3;
  return m_displayInterface;
}

void CInterpretor::SetDisplayInterface(std::int32_t interfaceIndex, std::int32_t device, std::int32_t driver) {
  m_displayInterface = interfaceIndex;
  m_displayDevice = device;
  m_displayDriver = driver;
}

void CInterpretor::SelectScriptModule() {
  if (m_container == nullptr) return;
  CAppModule* module = nullptr;
  // Module ids count from 1 and the container from 0. With three modules, id 3 selects index 2,
  // while 0 and 4 select none and pass null on.
  if (m_currentModule > 0 && m_currentModule <= m_container->GetModuleCount())
    module = m_container->GetModule(m_currentModule - 1);
  m_container->SetCurrentModule(module);
}

void CInterpretor::GetScriptModuleName(CRefString& name) {
  // An id that names no module gives the first module's name, the module that running code
  // without a module of its own uses.
  name.AssignText("");
  // The name was emptied first, so the caller gets an empty text and not an old one when there is
  // no container.
  if (m_container == nullptr) return;
  CAppModule* module = nullptr;
  if (m_currentModule > 0 && m_currentModule <= m_container->GetModuleCount())
    module = m_container->GetModule(m_currentModule - 1);
  if (module == nullptr) module = m_container->GetModule(0);
  if (module != nullptr) name.AssignText(module->GetName());
}

// A number selects the element by its integer value, also when it is a Real, and a string selects
// it by name. Other kinds of value give null, as does a missing container.
CElement* CInterpretor::FindBankElement(const CValue& value, std::int32_t bankType, std::int32_t flag) {
  if (m_container == nullptr) return nullptr;
  switch (value.GetKind()) {
    case ValueKind::Integer:
    case ValueKind::Real:
      return m_container->GetElement(value.GetInt(), bankType, flag);
    case ValueKind::String:
      return m_container->FindElement(value.GetStringOrEmpty(), bankType, flag);
    default:
      return nullptr;
  }
}

std::int32_t CInterpretor::AddAnimatedObject(CAnimStepper* object) {
  // Stepping is measured from the moment of joining, so the first Advance does not see the time
  // before it as elapsed.
  object->lastStep = win::timeGetTime();
  std::int32_t id = m_animatedObjects.AddHead(object);
  // The count must match the list, since RunAnimation and the waiting loop look at the count alone
  // to decide whether anything animates.
  if (id != 0) ++m_animatedCount;
  return id;
}

std::int32_t CInterpretor::RemoveAnimatedObject(std::int32_t listId) {
  // The check makes removing the same id twice harmless; without it the count would fall below the
  // number of listed objects and animation could stop too early.
  if (m_animatedObjects.IsInUse(listId)) {
    m_animatedObjects.Remove(listId);
    --m_animatedCount;
  }
  return m_animatedCount;
}

// The window is made on first demand and kept through resets until ShutdownInterpreter destroys
// it. The result is null when no hook can create one.
void* CInterpretor::GetMciCallbackWindow() {
  if (m_midiCallbackWindow == nullptr && GetNeighbourHooks().createMciCallbackWindow != nullptr)
    m_midiCallbackWindow = GetNeighbourHooks().createMciCallbackWindow(*this);
  return m_midiCallbackWindow;
}

// Only notes the path, and ignores null; the file itself is deleted at the next ResetRun.
void CInterpretor::RegisterTempFile(const char* path) {
  if (path != nullptr) m_tempFiles.emplace_back(path);
}

// ResetRun does not clear these sources, so they remain for later runs.
void CInterpretor::AddHostSource(const std::string& name, const std::string& text) {
  m_hostSources.push_back(HostSource{name, text});
}

// Gives null for a class that is unknown or has no create function, which callers must allow for.
// The descriptor passed on may itself be null when the registry did not include the class.
CIBaseClassImpl* CInterpretor::CreateBuiltinObject(std::int32_t classId) {
  const ScriptClassEntry* entry = FindScriptClass(classId);
  if (entry == nullptr || entry->create == nullptr) return nullptr;
  return entry->create(*this, GetClassDescriptor(classId));
}
