// New, Delete, deletion with dependants, and the collection of unreferenced objects.
#include <algorithm>
#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"

namespace {

// The classes whose objects are asked whether they go with a deleted object of a class.
struct DependantList {
  std::int32_t deletedClass;
  // The longest row, that of kClassWindow, has 23 classes and the closing 0, which fills all 24
  // places. Another class there needs a larger array, because MarkDependants finds the end of a
  // row only by its 0.
  std::int32_t classes[24];  // ends with 0 (class 0, the script objects, is asked last)
};

constexpr DependantList kDependants[] = {
    {kClassSprite, {kClassSurface, 0}},
    {kClassSurface,
     {kClassSprite, kClassButton, kClassWindow, kClassVideo, kClassQTime, kClassTrayIcon, kClassAnimation,
      kClassPrinter, 0}},
    {kClassEdit, {kClassSpin, 0}},
    {kClassSelector, {kClassPrinter, 0}},
    {kClassMenu, {kClassMenu, 0}},
    {kClassGameInput, {kClassFFDevice, kClassWindow, 0}},
    {kClassWindow,
     {kClassSurface, kClassSprite, kClassVideo, kClassAnimation, kClassButton, kClassCheckBox, kClassComboBox,
      kClassEdit, kClassGroupBox, kClassListBox, kClassProgressBar, kClassQTime, kClassRadioButton, kClassRichEdit,
      kClassScrollBar, kClassSlider, kClassSpin, kClassStaticText, kClassTrayIcon, kClassFont, kClassWindow,
      kClassMessageBox, kClassMenu, 0}},
};

// Holds just the closing 0, so for a class without a row the script objects are still asked.
const std::int32_t kNoDependants[] = {0};

const std::int32_t* DependantClasses(std::int32_t classId) {
  for (const DependantList& list : kDependants)
    if (list.deletedClass == classId) return list.classes;
  return kNoDependants;
}

// New refuses these classes; their objects are reached through their own names.
bool IsSingletonClass(std::int32_t classId) {
  return classId == kClassMath || classId == kClassDisk || classId == kClassKeyboard || classId == kClassSystem ||
         classId == kClassProgram || classId == kClassDisplay || classId == kClassEditor;
}

}  // namespace

// Nested calls enter the same object several times, so it counts as running until its last entry
// is gone.
bool CInterpretor::IsRunning(const CIBaseClassImpl* object) const {
  return std::find(m_runningObjects.begin(), m_runningObjects.end(), object) != m_runningObjects.end();
}

// Keeps each object at most once, however often its deletion is asked for while it runs.
void CInterpretor::DeferDelete(CIBaseClassImpl* object) {
  if (std::find(m_deferredDeletes.begin(), m_deferredDeletes.end(), object) == m_deferredDeletes.end())
    m_deferredDeletes.push_back(object);
}

// Ends one running entry and carries out a waiting deletion once none is left. With entries A, B,
// A, finishing A removes the third; the first still holds A, so its deletion waits on.
void CInterpretor::FinishRunning(CIBaseClassImpl* object) {
  // The last entry of this object is the one whose scope ends now.
  auto last = std::find(m_runningObjects.rbegin(), m_runningObjects.rend(), object);
  if (last != m_runningObjects.rend()) m_runningObjects.erase(std::next(last).base());
  if (m_deferredDeletes.empty() || IsRunning(object)) return;
  auto pending = std::find(m_deferredDeletes.begin(), m_deferredDeletes.end(), object);
  if (pending == m_deferredDeletes.end()) return;
  // The entry goes before the deletion, which may itself defer other objects and so change the
  // vector under the iterator.
  m_deferredDeletes.erase(pending);
  try {
    DeleteObject(object);
  } catch (const CIError&) {
    // A deletion that fails at the end of a call leaves the object to the end of the run.
  }
}

// Marks the object and, depth first, whatever answers that it goes with it; nothing is destroyed
// yet. The result is true only if some other object was marked.
bool CInterpretor::MarkDependants(CIBaseClassImpl* object) {
  bool marked = false;
  // Marked before the walk, so that circles end: a surface asks sprites and a sprite asks
  // surfaces, but a marked object is not asked again.
  object->SetDeleteMark(CIBaseClassImpl::DELETE_MARK_TAKEN);
  const std::int32_t* classes = DependantClasses(object->GetDescriptor() != nullptr ? object->GetClassId() : 0);
  for (std::int32_t k = 0;; ++k) {
    std::int32_t classId = classes[k];
    CHandleList& list = m_instanceLists[classId];
    std::int32_t id = list.UsedHead();
    while (id != 0) {
      // Next moves id on to the following entry, so the continue below does not repeat this one.
      auto* candidate = static_cast<CIBaseClassImpl*>(list.Next(id));
      if (candidate == nullptr || candidate == object || candidate->GetDeleteMark() != CIBaseClassImpl::DELETE_MARK_NONE)
        continue;
      if (candidate->OnObjectDeleted(object)) {
        MarkDependants(candidate);
        marked = true;
      }
    }
    // Class 0 is both the end sign and a list to walk, so the test stands after the walk.
    if (classId == 0) break;
  }
  OnObjectDeleted(object);
  return marked;
}

void CInterpretor::DestroyMarkedObjects(CIBaseClassImpl* except) {
  // Destroying one object may destroy others, so every destruction starts the walk again.
  for (std::int32_t classId = 1; classId < CLASS_ID_COUNT; ++classId) {
    CHandleList& list = m_instanceLists[classId];
    std::int32_t id = list.UsedHead();
    while (id != 0) {
      auto* candidate = static_cast<CIBaseClassImpl*>(list.Next(id));
      if (candidate == nullptr || candidate == except || candidate->GetDeleteMark() == CIBaseClassImpl::DELETE_MARK_NONE)
        continue;
      // A running object loses its mark and waits for FinishRunning, whose DeleteObject then looks
      // for its dependants afresh.
      if (IsRunning(candidate)) {
        candidate->SetDeleteMark(CIBaseClassImpl::DELETE_MARK_NONE);
        DeferDelete(candidate);
        continue;
      }
      candidate->Destroy();
      id = list.UsedHead();
    }
  }
}

// Dependants are destroyed first, while the object still exists. The object carries a mark too, so
// it is passed as the exception and destroyed just once, by the last line.
void CInterpretor::DeleteObject(CIBaseClassImpl* object) {
  if (m_teardown || object == nullptr) return;
  // Code that runs on the object (its method, its member call) keeps it until it returns.
  if (IsRunning(object)) {
    DeferDelete(object);
    return;
  }
  if (object->IsAlive() && MarkDependants(object)) DestroyMarkedObjects(object);
  object->Destroy();
}

// First clears object and array values from unused argument cells and stack slots, since a stale
// reference there would keep its object from being collected. With frame 2 holding 3 arguments,
// clearing starts at cell 2 * ARGUMENT_FRAME_CELLS + 3.
void CInterpretor::CollectObjects() {
  std::int32_t firstFree = m_frameIndex * ARGUMENT_FRAME_CELLS + m_argumentCounts[m_frameIndex];
  for (std::int32_t i = firstFree; i < m_highestUsedCell && i < ARGUMENT_FRAME_COUNT * ARGUMENT_FRAME_CELLS; ++i) {
    ValueKind kind = m_argumentCells[i].GetKind();
    if (kind == ValueKind::Object || kind == ValueKind::Array) m_argumentCells[i].SetInt(0);
  }
  m_highestUsedCell = firstFree;
  for (std::int32_t i = m_stackTop; i < m_stackCapacity; ++i) {
    ValueKind kind = m_valueStack[i]->GetKind();
    if (kind == ValueKind::Object || kind == ValueKind::Array) m_valueStack[i]->SetInt(0);
  }
  for (std::int32_t classId = 0; classId < CLASS_ID_COUNT; ++classId) {
    CHandleList& list = m_instanceLists[classId];
    std::int32_t id = list.UsedHead();
    while (id != 0) {
      // Next has already moved id on when the object is deleted, so the current place is kept as a
      // fallback for going on.
      std::int32_t current = id;
      auto* object = static_cast<CIBaseClassImpl*>(list.Next(id));
      if (object == nullptr || object->IsAlive() || IsRunning(object)) continue;
      // The object is no longer alive, so DeleteObject skips the marking of dependants here.
      DeleteObject(object);
      // The destruction may have taken others from this list: go on from a place that is
      // still in it.
      if (id != 0 && !list.IsInUse(id)) id = list.IsInUse(current) ? current : list.UsedHead();
    }
  }
  m_creations = 0;
}

void CInterpretor::EvalNew() {
  StepRecord();
  std::uint16_t token = token_record::Token(m_readCursor);
  if (token == kTokNameCall) {
    MemberVariable* constructor = FindVariable(token_record::NameId(m_readCursor));
    if (constructor == nullptr || constructor->value.GetKind() != ValueKind::Function)
      RaiseError(ScriptError::FUNCTION_NOT_FOUND);
    auto* object = new (std::nothrow) CIBaseObjectVar(this, nullptr, true);
    if (object == nullptr) RaiseError(ScriptError::NO_MEMORY);
    // The temporary reference goes however the construction ends; an object left without
    // references is collected.
    CValue holding(static_cast<CIBaseClassImpl*>(object));
    CallWithActivation(object, constructor->value);
    object->Construct();
    if (!object->IsValid()) RaiseError(ScriptError::OBJECT_NOT_CREATED);
    CValue* cell = ResultCell();
    cell->SetObject(object);
    cell->SetLink(nullptr);
    ++m_creations;
    return;
  }
  if (!IsClassNameToken(token)) RaiseError(ScriptError::SYNTAX);
  std::int32_t classId = token;
  // Arguments are evaluated before a singleton class is refused, so their side effects and errors
  // come first.
  EvaluateArguments(m_frameIndex);
  if (IsSingletonClass(classId)) RaiseError(ScriptError::SINGLETON_NEW);
  CIBaseClassImpl* object = CreateBuiltinObject(classId);
  if (object == nullptr) RaiseError(ScriptError::MEMBER_NOT_FOUND);
  CValue holding(object);
  {
    RunningObjectScope running(*this, object);
    ExecutionStateGuard state(*this);
    m_convertedAtDepth = 0;
    object->GuardedConstruct();
    // If the construction error became an event at this guard depth, the saved state is put back
    // and New goes on with the object.
    if (m_convertedAtDepth == m_guardDepth) state.Restore();
  }
  if (const ScriptClassEntry* entry = FindScriptClass(classId); entry != nullptr && entry->newValue != nullptr) {
    // New String gives a plain string value: the object's text, then the object goes.
    CValue value(Services());
    entry->newValue(object, value);
    // The reference is dropped before Destroy, so that the end of holding does not reach a
    // destroyed object.
    holding.SetInt(0);
    object->Destroy();
    ResultCell()->Assign(value);
    ResultCell()->SetLink(nullptr);
    return;
  }
  // Modes are bits, and without a container the mode is 1. Allowed modes 5 with mode 2 give 0 and
  // are refused; allowed modes 3 pass.
  std::int32_t mode = m_container != nullptr ? m_container->GetMode() : 1;
  if ((object->GetAllowedModes() & mode) == 0) {
    holding.SetInt(0);
    object->Destroy();
    RaiseError(ScriptError::MEMBER_NOT_FOUND);
  }
  CValue* cell = ResultCell();
  cell->SetObject(object);
  cell->SetLink(nullptr);
  ++m_creations;
}

void CInterpretor::ExecDelete() {
  StepRecord();
  CIBaseClassImpl* object = Evaluate()->GetNonNullObject();
  // The interpreter is itself an object that an expression can yield, so deleting it is refused
  // here.
  if (object == static_cast<CIBaseClassImpl*>(this)) RaiseError(ScriptError::DELETE_INTERPRETER);
  DeleteObject(object);
}
