// CInterpretor: the one interpreter object of a run.
//
// It compiles the application's sources through its class registry, runs the program straight
// from the token stream (the executor, the evaluator and their handler tables), and owns
// everything a run creates: the global variables (its own variable table: the interpreter is the
// script object of class id 0), the value and operator stacks, the argument frames, the block
// stack, the event queue and message hooks, the refresh list, the array table, one instance list
// per class, the singletons and the run settings. ResetRun releases all of that between runs.
//
// The work is spread over several files by concern: interpreter.cpp (life cycle), run_driver.cpp,
// executor.cpp, housekeeping.cpp, evaluator.cpp, operator_handlers.cpp, control_flow.cpp,
// script_functions.cpp, object_lifetime.cpp, member_dispatch.cpp, argument_access.cpp,
// run_error.cpp, event_queue.cpp and refresh.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/block_table.h"
#include "engine/compiler/class_ids.h"
#include "engine/compiler/class_registry.h"
#include "engine/foundation/handle_list.h"
#include "engine/foundation/pointer_array.h"
#include "engine/foundation/ref_string.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter_seam.h"
#include "engine/values/object_var.h"
#include "engine/values/script_array.h"
#include "engine/services/neighbour_services.h"
#include "engine/compiler/token_infos.h"
#include "engine/values/value.h"

namespace win {
struct MSG;
}

class CAppContainer;
class CAppModule;
class CElement;
class CIBaseMessages;
class CIRefresh;
struct CScriptEvent;
struct InterpreterThreadRecord;

// Limits of the executor.
inline constexpr std::int32_t ARGUMENT_FRAME_COUNT = 16;
inline constexpr std::int32_t ARGUMENT_FRAME_CELLS = 16;
inline constexpr std::int32_t MAX_CALL_ARGUMENTS = 15;
inline constexpr std::int32_t MAX_INDEX_COUNT = 10;
inline constexpr std::int32_t MESSAGE_HOOK_COUNT = 8;
inline constexpr std::int32_t TEMP_BUFFER_COUNT = 256;
inline constexpr std::int32_t STATEMENT_BLOCK_COUNT = 256;
inline constexpr std::int32_t DEFAULT_EVENT_LIMIT = 10000;
// Longest sleep of a waiting loop between two rounds of the media, network and download polls
// and of the host's stop request.
inline constexpr std::uint32_t WAIT_POLL_INTERVAL_MS = 10;
inline constexpr std::int32_t HANDLER_TABLE_SIZE = 160;  // token numbers 0 to 159

// The singletons of a run, in the order the run preparation creates them.
enum class Singleton : std::int32_t { Math = 0, Keyboard, Disk, Program, System, Display, Count };

// What the last CompileAndRun came to, for hosts that tell a compile failure from a run failure.
enum class RunOutcome : std::int32_t { None = 0, Ended, CompileFailed, RunFailed };

class CInterpretor final : public CIBaseObjectVar, public CTokenInfos, public CInterpretorServices {
 public:
  // A handler-table entry: the member operation of a token, called with the interpreter.
  using Handler = void (*)(CInterpretor& interpreter);

  CInterpretor(std::int32_t registryFlag, InterpreterThreadRecord* threadRecord);
  ~CInterpretor() override;

  // Life cycle -----------------------------------------------------------------------------------
  int Initialize(const char* applicationName, const char* commandLine, const char* containerPath, int load);
  std::int32_t PrepareRun(CTokenInfos* program, void* hostWindow);
  void ResetRun();
  void ShutdownInterpreter();
  void Destroy() override;
  void Invalidate() override { ShutdownInterpreter(); }
  bool OnObjectDeleted(CIBaseClassImpl* object) override;

  // Compile and run -------------------------------------------------------------------------------
  // Answers 1 when the run ended normally (or restarted), 0 when compiling, preparing or running
  // failed (the error is then in the receiver). A restart requested by the run is carried out
  // here, as a loop, once the run that asked for it has ended.
  int CompileAndRun(CTokenInfos& receiver, int restart, void* hostWindow, int compileInitialText);
  void CompileSetupSource(CTokenInfos& compiler, CRefString& pathOut);
  int RunProgram(CTokenInfos& program, const std::uint8_t* entry);
  // Sources a host registers instead of the container's script banks (marquee-run): every one
  // after the first contributes its top-level code and functions, in order; the first one runs
  // last as the main source.
  void AddHostSource(const std::string& name, const std::string& text);
  RunOutcome GetRunOutcome() const { return m_runOutcome; }
  // The program of the last run (the receiver, or the program of the last restart), whose
  // identifier pool names the globals; null before the first run.
  const CTokenInfos* GetLastRunProgram() const { return m_lastProgram; }

  // Executor ---------------------------------------------------------------------------------------
  void ExecuteBlock(const std::uint8_t* first, CValue* returnCell);
  void RunBlock(const std::uint8_t* first, CValue* returnCell);
  std::int32_t Wait(std::int32_t milliseconds);
  std::int32_t PumpFor(std::int32_t milliseconds);
  void RunHousekeeping();
  void PumpMessages(std::uint32_t now);

  // Evaluator --------------------------------------------------------------------------------------
  CValue* Evaluate();
  CValue* EvaluateAndSkip();
  // A condition as an integer truth (For, While, If), and a For's step, whose value is dropped:
  // the general evaluator, or the short way for two integers compared and a name stepped.
  std::int32_t EvaluateCondition();
  // The step answers the variable it stepped the short way (null: the general evaluator ran);
  // the condition after such a step reads that variable again without looking its name up when
  // the condition starts with the same name (EvaluateCounterCondition).
  MemberVariable* EvaluateStep();
  std::int32_t EvaluateCounterCondition(const std::uint8_t* stepRecord, MemberVariable* counter);
  void GrowValueStack(std::int32_t needed);
  CValue* ResultCell() const { return m_valueStack[m_stackTop]; }

  // Blocks -------------------------------------------------------------------------------------------
  void PushBlock(const BlockRecord* block);
  void PopBlock();
  std::int32_t GetBlockDepth() const { return m_blockDepth; }

  // Functions, objects -----------------------------------------------------------------------------
  void AccessObjectMember(CIBaseObjectVar* object, CValue* holder);
  void AccessBuiltinObject(CIBaseClassImpl* object, CValue* holder);
  void AccessStringMember(CValue* value);
  void AccessElementStringMember(CValue* value) { AccessStringMember(value); }
  void DeleteObject(CIBaseClassImpl* object);
  bool MarkDependants(CIBaseClassImpl* object);
  void CollectObjects();
  const BlockRecord* ReadHandlerAssignment();
  // Function activations: made (or taken from the spares) for a call, given back after it.
  CIBaseObjectVar* NewActivation();
  // emptied: the call dropped all its variables already.
  void ReleaseActivation(CIBaseObjectVar* activation, bool emptied);

  // Member dispatch ----------------------------------------------------------------------------------
  void CallBuiltinMember(CIBaseClassImpl* object);
  void StopIfNoWindows();
  std::uint16_t GetCurrentMemberId() const { return m_currentMemberId; }

  // Arguments ------------------------------------------------------------------------------------------
  CValue* GetArgument(std::int32_t index);
  std::int32_t GetArgumentCount() const { return m_argumentCounts[m_frameIndex]; }
  std::int32_t IsArgumentMissing(std::int32_t index);
  std::int32_t GetIntArgument(std::int32_t index);
  void GetTwoIntArguments(std::int32_t index, std::int32_t* a, std::int32_t* b);
  void GetFourIntArguments(std::int32_t index, std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d);
  double GetFloatArgument(std::int32_t index);
  float GetSingleArgument(std::int32_t index);
  const char* GetStringArgument(std::int32_t index);
  CIBaseClassImpl* GetObjectArgument(std::int32_t index);
  CIBaseClassImpl* GetClassArgument(std::int32_t index, std::int32_t classId);
  std::int32_t GetFrameIndex() const { return m_frameIndex; }

  // Errors and buffers ------------------------------------------------------------------------------------
  [[noreturn]] void RaiseError(std::int32_t code, std::int32_t argument = CIError::NO_ARGUMENT) override;
  // The error of a number operator given a value of another kind.
  [[noreturn]] void RaiseNotANumber(ValueKind kind);
  [[noreturn]] void RaiseSystemError(std::int32_t argument = CIError::NO_ARGUMENT);
  void ConvertErrorToEvent(const CIError& error) override;
  std::int32_t AllocTempBuffer(std::int32_t size, void** out);
  void FreeTempBuffer(std::int32_t slot);
  void* AllocStatementTemp(std::int32_t size);
  char* AllocStatementText(std::size_t size) override;

  // Events and hooks --------------------------------------------------------------------------------------
  std::int32_t QueueEvent(const BlockRecord* handler, const CValue* v1 = nullptr, const CValue* v2 = nullptr,
                          const CValue* v3 = nullptr, const CValue* v4 = nullptr, const CValue* v5 = nullptr,
                          const CValue* v6 = nullptr, const CValue* v7 = nullptr, const CValue* v8 = nullptr);
  void PostEvent(const BlockRecord* handler, const void* sender, const CValue* v1 = nullptr,
                 const CValue* v2 = nullptr, const CValue* v3 = nullptr, const CValue* v4 = nullptr,
                 const CValue* v5 = nullptr, const CValue* v6 = nullptr, const CValue* v7 = nullptr,
                 const CValue* v8 = nullptr);
  void RunPendingEvent();
  bool HasQueuedEvents() const { return m_oldestEvent != 0; }
  std::int32_t GetQueuedEventCount() const { return m_queuedEventCount; }
  bool AddMessageHook(CIBaseMessages* hook);
  std::int32_t FilterMessage(win::MSG* message);
  std::int32_t GetEventsEnabled() const { return m_eventsEnabled; }
  void SetEventsEnabled(std::int32_t enabled) { m_eventsEnabled = enabled; }
  std::int32_t GetHandlerNesting() const { return m_handlerNesting; }
  // The modal loops (message boxes, dialogs, popup menus) running on this thread: while one
  // runs, housekeeping refreshes and animates but runs no script event; they run after it.
  void EnterModalLoop() { ++m_modalLoops; }
  void LeaveModalLoop() { --m_modalLoops; }
  std::int32_t GetModalLoopDepth() const { return m_modalLoops; }

  // Refresh ---------------------------------------------------------------------------------------------------
  void RefreshAll();
  void ScheduleRefresh();
  CHandleList& GetRefreshList() { return m_refreshList; }
  void SetRefreshPending(std::int32_t pending) { m_refreshPending = pending; }
  std::int32_t IsRefreshPending() const { return m_refreshPending; }
  std::int32_t IsRefreshInProgress() const { return m_refreshInProgress; }
  std::int32_t IsApplicationActive();

  // Run state that classes read or set -------------------------------------------------------------------------
  CIBaseClassImpl* GetSingleton(Singleton which) const { return m_singletons[static_cast<int>(which)]; }
  CIBaseClassImpl* GetCurrentWindow() const { return m_currentWindow; }
  void SetCurrentWindow(CIBaseClassImpl* window) { m_currentWindow = window; }
  const ClassDescriptor* GetClassDescriptor(std::int32_t classId) const;
  CClassRegistry* GetClassRegistry() const { return m_classRegistry.get(); }
  CAppContainer* GetContainer() const { return m_container; }
  // The result of the container's load in the last Initialize (0 when it loaded or was not asked).
  std::int32_t GetContainerResult() const { return m_containerResult; }
  cSoundDevice* GetSoundDevice() const { return m_soundDevice; }
  CImageFilterRegistry* GetFilterList() const { return m_filterList; }
  CNetworkRootHolder& GetNetworkRoot() { return m_networkRoot; }
  InterpreterThreadRecord* GetThreadRecord() const { return m_threadRecord; }
  CHandleList& GetInstanceList(std::int32_t classId) { return m_instanceLists[classId]; }
  std::int32_t FirstInstanceId(std::int32_t classId) const;
  CIBaseClassImpl* NextInstance(std::int32_t classId, std::int32_t& id) const;
  void SetConfigurationMode(std::int32_t mode) { m_configurationMode = mode; }
  std::int32_t GetConfigurationMode() const { return m_configurationMode; }
  void SetStopCode(std::int32_t code) { m_stopCode = code; }
  std::int32_t GetStopCode() const { return m_stopCode; }
  void SetCollectionThreshold(std::int32_t threshold) { m_collectionThreshold = threshold; }
  std::int32_t GetCollectionThreshold() const { return m_collectionThreshold; }
  std::int32_t GetCreationCount() const { return m_creations; }
  std::int32_t GetSpeed() const { return m_speed; }
  std::int32_t GetDefaultColor() const { return m_color; }
  std::int32_t GetReleaseFlag() const { return m_releaseFlag; }
  std::int32_t Get3DSoundUsed() const { return m_sound3DUsed; }
  std::int32_t Get3DSoundEnabled() const { return m_sound3DEnabled; }
  const char* GetCommandLine() const { return m_commandLine.c_str(); }
  std::int32_t GetCommandLineWordCount() const { return m_commandLineWords; }
  std::int32_t GetScreenDepthValue() const { return m_screenDepth[0]; }
  std::int32_t IsResetInProgress() const { return m_resetInProgress; }
  void* GetDefaultFontContainer() const { return m_defaultFontContainer; }
  // The font system's per-run cells (its own pointers), zeroed by PrepareRun and ResetRun.
  void** GetFontCells() { return m_fontCells; }
  std::int32_t GetVBSync() const { return m_vbSync; }
  void SetVBSync(std::int32_t on) { m_vbSync = on; }
  std::int32_t GetAutoRefresh() const { return m_autoRefresh; }
  std::int32_t GetDisplayInterface();
  std::int32_t GetDisplayDevice() const { return m_displayDevice < 0 ? 0 : m_displayDevice; }
  std::int32_t GetDisplayDriver() const { return m_displayDriver < 0 ? 0 : m_displayDriver; }
  void SetDisplayInterface(std::int32_t interfaceIndex, std::int32_t device, std::int32_t driver);
  CElement* FindBankElement(const CValue& value, std::int32_t bankType, std::int32_t flag);
  void SelectScriptModule();
  void GetScriptModuleName(CRefString& name);
  std::int32_t GetCurrentModuleId() const { return m_currentModule; }
  std::int32_t AddAnimatedObject(CAnimStepper* object);
  std::int32_t RemoveAnimatedObject(std::int32_t listId);
  void RegisterTempFile(const char* path);
  // The MIDI notification window, made on first use (null when none can be made).
  void* GetMciCallbackWindow();
  std::int32_t GetMidiDevice() const { return m_midiDevice; }
  void SetMidiDevice(std::int32_t device, void* owner) { m_midiDevice = device; m_midiOwner = owner; }
  void* GetMidiOwner() const { return m_midiOwner; }
  // The script's global variables (the interpreter's own table), for hosts that show them.
  const CVarTable& GetGlobals() const { return GetVarTable(); }
  // Native stack the script may use for nested calls before error 15 ends the run.
  void SetNativeStackBudget(std::size_t bytes) { m_nativeStackBudget = bytes; }

  // CInterpretorServices --------------------------------------------------------------------------------------
  bool IsTearingDown() const override { return m_teardown != 0; }
  CArrayTable& GetArrayTable() override { return m_arrayTable; }
  std::int32_t AddInstance(std::int32_t classId, CIBaseClassImpl* object) override;
  void RemoveInstance(std::int32_t classId, std::int32_t instanceId) override;
  std::int32_t NextClassSerial(std::int32_t classId) override;
  std::int32_t NextObjectIdentity() override { return ++m_objectIdentity; }
  std::int32_t FunctionIdentity(const BlockRecord* function) override;

  // This interpreter as the owner of values and objects.
  CInterpretorServices* Services() { return this; }

  // The handler tables (statement and operand), indexed by token number.
  static const Handler* StatementTable();
  static const Handler* OperandTable();

  // Statement handlers ---------------------------------------------------------------------------------------
  void ExecEnd();
  void ExecEmpty();
  void ExecSourceMarker();
  void ExecFunction();
  void ExecSyntaxError();
  void ExecMisplacedMemberCall();
  void ExecFor();
  void ExecWhile();
  void ExecIf();
  // The parts of If and Return off their short ways (a condition or a returned value of
  // another shape, a name not found yet); comparison: the condition may still be a name
  // compared with an operand (TryIntegerCondition).
  void ExecIfGeneral(bool comparison);
  void ExecReturnGeneral();
  void ExecElse();
  void ExecSwitch();
  void ExecCase();
  void ExecBreak();
  void ExecContinue();
  void ExecReturn();
  void ExecBlockBegin();
  void ExecBlockEnd();
  void ExecIn();
  void ExecVar();
  void ExecDelete();
  void EvaluateStatement();

  // Operand handlers ------------------------------------------------------------------------------------------
  void EvalCall();
  void EvalVariable();
  void EvalArrayElement();
  void EvalThis();
  void EvalNew();
  void EvalIntegerLiteral();
  void EvalFloatLiteral();
  void EvalStringLiteral();
  void EvalFalse();
  void EvalTrue();
  void EvalNothing();
  void EvalEmptyValue();
  void EvalParenthesis();
  void EvalUnaryPlus();
  void EvalNegate();
  void EvalNot();
  void EvalComplement();
  void EvalPrefixIncrement();
  void EvalPrefixDecrement();
  void CallStaticMember();
  void EvalMath();
  void EvalDisk();
  void EvalKeyboard();
  void EvalSystem();
  void EvalProgram();
  void EvalDisplay();
  void EvalEditor();
  void EvalCurWindow();

  // Operator handlers --------------------------------------------------------------------------------------------
  void EvalAssign();
  void EvalAddAssign();
  void EvalSubtractAssign();
  void EvalMultiplyAssign();
  void EvalDivideAssign();
  void EvalAndAssign();
  void EvalOrAssign();
  void EvalXorAssign();
  void EvalModuloAssign();
  void EvalShiftLeftAssign();
  void EvalShiftRightAssign();
  void EvalConditional();
  void EvalLogicalAnd();
  void EvalLogicalOr();
  void EvalGreaterOrEqual();
  void EvalLessOrEqual();
  void EvalEqual();
  void EvalLess();
  void EvalGreater();
  void EvalNotEqual();
  void EvalNotOperator();
  void EvalComplementOperator();
  void EvalPostIncrement();
  void EvalPostDecrement();
  void EvalAdd();
  void EvalSubtract();
  void EvalDivide();
  void EvalMultiply();
  void EvalBitAnd();
  void EvalBitOr();
  void EvalBitXor();
  void EvalModulo();
  void EvalShiftLeft();
  void EvalShiftRight();

 private:
  friend class ExecutionStateGuard;
  friend class BlockRunScope;
  friend class ActivationScope;
  friend class CallFrame;
  friend class RunningObjectScope;
  friend class FrameRaise;
  friend class HandlerScope;
  friend class ExecuteDepthScope;
  friend class GuardScope;
  friend class CIBaseMessages;
  friend class CIRefresh;

  struct HostSource {
    std::string name;
    std::string text;
  };

  // Run driver.
  int CompileAndRunOnce(CTokenInfos& receiver, int restart, void* hostWindow, int compileInitialText, bool& restartAsked);
  int RegisterContainerSources(CTokenInfos& receiver, void* hostWindow, int compileInitialText);
  int RegisterHostSources(CTokenInfos& receiver);
  void FailCompileStep(CTokenInfos& receiver, std::int32_t code, const char* sourceName);

  // Executor internals.
  void HousekeepingPass();
  [[gnu::noinline]] void FullHousekeepingPass(bool timed);
  void FreeStatementBlocksFrom(std::int32_t level);
  void FreeTempBuffersFrom(std::int32_t scope);
  void RunAnimation(std::uint32_t now);
  void DispatchMessage(win::MSG* message);
  void RunPolls();
  // The waiting loop of PumpFor: whether a message waits to be taken; sleeping until a message
  // arrives or the timeout passes; how long the loop may sleep before the deadline, an animation
  // step, a refresh pass or the next poll is due (0: go on at once); and the wait itself, which
  // answers whether the loop goes on.
  bool IsMessageWaiting();
  void SleepUntilDue(std::uint32_t timeout);
  std::uint32_t TimeUntilDue(std::uint32_t now, std::uint32_t start, std::uint32_t span) const;
  bool WaitUntilDue(std::uint32_t start, std::uint32_t span);
  void CheckNativeStack();

  // Script-function internals.
  MemberVariable* LookupName(std::int32_t id);
  // The variable a name record reads: the current locals first; unless the record is the name the
  // last Var declared, then This and the globals. Null when none has it (execution_state.h).
  MemberVariable* FindNameVariable(const std::uint8_t* record) const;
  // What FindNameVariable answers when it would not search (a parameter found at once, or the
  // variable the record found last); null where it would search.
  MemberVariable* KnownNameVariable(const std::uint8_t* record) const;
  // The search itself, which notes what it found for the record.
  MemberVariable* SearchNameVariable(const std::uint8_t* record) const;
  // The operand of a name record whose lookup gave variable (null: not found).
  void ReadFoundVariable(std::uint8_t* record, MemberVariable* variable);
  MemberVariable* LookupCallable(std::int32_t id);
  void ContinueWithVariable(CValue* variable);
  // Reads the index list at the cursor and goes on with that element of the array in the holder;
  // an element that does not exist yet leaves a reference that only an assignment may follow.
  void ContinueWithElement(CValue* holder);
  // The cursor past the record that opens an argument list; error TOO_MANY_ARGUMENTS when the
  // frame is past the last one.
  std::uint8_t* ArgumentListStart(std::int32_t frame);
  // Reads what follows an argument: true past a comma before another one, false past ")" (also
  // after a trailing comma); anything else is a syntax error.
  bool ArgumentFollows(std::uint8_t*& cursor);
  // Ends a list of count arguments at cursor: error TOO_MANY_ARGUMENTS past the limit; the frame
  // keeps its count cells from the next collection.
  void ArgumentListEnd(std::uint8_t* cursor, std::int32_t frame, std::int32_t count);
  std::int32_t EvaluateArguments(std::int32_t frame);
  std::int32_t EvaluateIndices(std::int32_t* indices);
  void CallWithActivation(CIBaseObjectVar* thisObject, const CValue& function);
  // The rest of a call whose parameters have no layout (or a value that is no function), kept
  // out of line so that the nesting of ordinary calls takes less native stack.
  [[gnu::noinline]] void CallWithParameterRecords(class CallFrame& callFrame, CIBaseObjectVar* activation,
                                                  CIBaseObjectVar* thisObject, const CValue& function,
                                                  std::uint16_t callToken);
  // A script function's parameter list as its arguments are bound: the next record to read, and
  // whether it should be a parameter's name.
  struct ParameterList {
    std::uint8_t* cursor;
    bool more;
  };
  // The start of a function's parameter list (past its "(", when it has one).
  ParameterList ParameterListOf(const BlockRecord* block) const;
  // The arguments of a script call, each evaluated straight into its parameter's slot in the
  // activation while the parameters have slots (bound counts them), the rest into the frame's
  // cells. Answers the number of arguments.
  std::int32_t BindArguments(std::int32_t frame, CIBaseObjectVar* activation, ParameterList& parameters,
                             std::int32_t& bound);
  // The argument loop both bindings share: slotOf(n) answers the value that argument n goes
  // into, or null for the frame's cells.
  template <class SlotOf>
  std::int32_t BindArgumentsInto(std::int32_t frame, SlotOf slotOf);
  template <class SlotOf>
  std::int32_t BindArgumentsFrom(std::int32_t frame, std::uint8_t* cursor, std::int32_t count, SlotOf slotOf);
  // The arguments of a call when each is an integer literal, a name, or a name plus or minus an
  // integer literal, read once from the call's records: the name record to read (null for a
  // literal), the number added, and where the argument starts. count is -1 for any other list
  // (or more arguments than a plan holds).
  static constexpr std::int32_t PLANNED_ARGUMENTS = 4;
  struct ArgumentPlan {
    std::uint8_t* end = nullptr;
    std::int32_t count = -1;
    struct Argument {
      const std::uint8_t* name;
      std::uint8_t* start;
      std::int32_t addend;
    } arguments[PLANNED_ARGUMENTS] = {};
  };
  // A script function's parameters as read once from its records: their identifier ids and the
  // body's first record. count is -1 for a list the general binding must read (more parameters
  // than an activation has slots, or a list that is not names separated by commas).
  struct CallLayout {
    const std::uint8_t* body = nullptr;
    std::int32_t count = -1;
    std::int32_t ids[CIBaseObjectVar::PARAMETER_SLOTS] = {};
  };
  // A call site as read once (valid for the function it called and the program it was read
  // from): the function's layout and the site's arguments. direct is the number of planned
  // arguments when they can all go straight into parameter slots, else -1.
  struct CallPlan {
    const std::uint8_t* site = nullptr;
    const BlockRecord* block = nullptr;
    std::uint64_t program = 0;
    std::int32_t direct = -1;
    CallLayout layout;
    ArgumentPlan arguments;
  };
  struct LayoutSlots;
  static constexpr std::size_t CALL_PLAN_COUNT = 64;
  CallPlan m_callPlans[CALL_PLAN_COUNT];
  const CallPlan& CallPlanOf(const std::uint8_t* site, const BlockRecord* block);
  // Reads the plan of a call of block at site into its entry (CallPlanOf when the entry holds
  // another site, function or program).
  [[gnu::noinline]] const CallPlan& ReadCallPlan(const std::uint8_t* site, const BlockRecord* block, CallPlan& plan);
  void ReadArgumentPlan(const std::uint8_t* site, ArgumentPlan& plan);
  void ReadCallLayout(const BlockRecord* block, CallLayout& layout);
  // Binds the arguments of a call to a function with a layout, as BindArgumentsInto does: the
  // whole list when cursor is null, else from argument `count` at cursor on (the arguments before
  // it are bound). Out of line, so that the planned binding keeps the call's own code short.
  [[gnu::noinline]] std::int32_t BindLayoutArguments(const CallLayout& layout, CIBaseObjectVar* activation,
                                                     std::int32_t depth, std::uint8_t* cursor, std::int32_t count);
  // An argument of the commonest shapes taken into target at once: an integer literal, a name
  // that holds an integer, or such a name plus or minus an integer literal, closed by "," or
  // ")". False, with nothing changed, for anything else.
  bool TakeOverSimpleArgument(CValue* target);
  void AssignElementPlaceholder(CValue* left, CValue* right, CIBaseObjectVar* owner, std::int32_t depth);
  void CompoundAssign(void (CValue::*operation)(CValue&));
  void StepIncrement(std::int32_t delta);
  void CallStringMember(const char* text, bool borrow);

  // Fused statements (fused_statements.cpp): each answers false, having changed nothing, when
  // the records or the values are not of its shape.
  bool ReadIntegerOperand(const std::uint8_t*& cursor, std::int32_t* value) const;
  bool ReadElementIndex(const std::uint8_t*& cursor, CScriptArray** array, std::int32_t* index) const;
  bool ReadMemberOperand(const std::uint8_t*& cursor, std::int32_t* value) const;
  bool ReadIntegerElement(const std::uint8_t*& cursor, std::int32_t* value) const;
  bool TryElementAssignment();
  bool TryIntegerCondition(std::int32_t* truth);
  bool FoldIntegers(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const;
  bool FoldOperand(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const;
  // An argument or a returned expression that is an integer expression, taken over into cell as
  // Evaluate and TakeOver would: the cursor moves past it. False, with nothing changed, otherwise.
  bool TakeOverFolded(CValue* cell);
  // Return of a sum or difference of two script calls with plain arguments.
  [[gnu::noinline]] void ReturnCallPair();
  // Its calls, once the records are known to be of that shape (CallPairPlan).
  [[gnu::noinline]] void ReturnPlannedPair();
  bool FoldRecords(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const;
  bool TryIntegerAssignment();
  bool TryMemberAssignment();
  const BlockRecord* CurrentBlock() const;
  bool TryAppendStatement();
  // name.member(arguments); on a script object, the arguments only literals, names, "," and
  // + - *: the member is called as Evaluate would call it, without its loop. False, having done
  // nothing, for another shape or a value stack without room.
  bool TryMethodStatement();
  // Whether the member call after a statement's first name is of that shape, read once per
  // statement address (valid for the program it was read from).
  struct MethodStatementPlan {
    const std::uint8_t* start = nullptr;
    std::uint64_t program = 0;
    bool plain = false;
  };
  static constexpr std::size_t METHOD_STATEMENT_PLAN_COUNT = 16;
  MethodStatementPlan m_methodStatementPlans[METHOD_STATEMENT_PLAN_COUNT];
  // The passes of a For whose body is made of the integer statements above, run here without
  // going back to the executor between statements while the executor would only go straight on
  // (PassStatement); anything else goes back to the executor where it stands.
  void RunForPasses(const BlockRecord* block, MemberVariable* counter);
  bool PassStatement();
  bool TryLoopStatement();
  struct LoopPlan;
  struct LoopStatement;
  // The "}" of a For with a usable plan, and the passes after it, or of one whose step and
  // condition alone are of the planned shape: false, with nothing changed, when there is no such
  // plan or its variables do not hold integers.
  bool RunPlannedFor(const BlockRecord* block);
  bool RunPlan(LoopPlan& plan);
  bool RunForHead(LoopPlan& plan);
  void KeepForHead(LoopPlan& plan);
  enum class LoopPlanRead : std::uint8_t { Usable, Unresolved, OtherShape };
  LoopPlanRead ReadLoopPlan(const BlockRecord* block, LoopPlan& plan) const;
  LoopPlanRead ReadForHead(const BlockRecord* block, LoopPlan& plan) const;
  // The variable a plan's name finds now; null, with resolved cleared, for a name without one or
  // the record the last Var marked.
  MemberVariable* ResolvePlanName(const std::uint8_t* record, bool& resolved) const;
  bool RunLoopStatement(const LoopStatement& statement);

  // Objects internals.
  bool IsRunning(const CIBaseClassImpl* object) const;
  void DeferDelete(CIBaseClassImpl* object);
  void FinishRunning(CIBaseClassImpl* object);
  void DestroyMarkedObjects(CIBaseClassImpl* except);
  void DestroyAllInstances();
  CIBaseClassImpl* CreateBuiltinObject(std::int32_t classId);

  // Member dispatch internals.
  std::int32_t ResolveMember(std::uint8_t* record, std::int32_t classId);
  void CallSingleton(Singleton which);
  void DispatchGuarded(CIBaseClassImpl* object, std::int32_t memberId);
  void CallStaticFunction(std::int32_t classId, std::int32_t memberId);

  // Events internals.
  CScriptEvent* MakeEvent(const BlockRecord* handler, const void* sender, const CValue* const* values);
  void BindParameters(const CValue* arguments, std::int32_t count, CIBaseObjectVar* target);

  // Fields ------------------------------------------------------------------------------------------------------
  std::vector<CRefString> m_tempFiles;
  std::int32_t m_blockDepth = 0;
  CPointerArray m_blockStack;
  CIBaseMessages* m_messageHooks[MESSAGE_HOOK_COUNT] = {};
  std::int32_t m_hookCount = 0;
  CHandleList m_eventQueue;
  std::int32_t m_eventLimit = DEFAULT_EVENT_LIMIT;
  std::int32_t m_eventsEnabled = 1;
  std::int32_t m_handlerNesting = 0;
  std::int32_t m_oldestEvent = 0;
  std::int32_t m_queuedEventCount = 0;
  std::int32_t m_teardown = 0;
  InterpreterThreadRecord* m_threadRecord;
  // The host's stop request that the executor reads after each statement: the thread record's,
  // or one that is never set when the run has no record.
  std::atomic<std::int32_t>* m_stopRequest = nullptr;
  std::atomic<std::int32_t> m_noStopRequest{0};
  CNetworkRootHolder m_networkRoot;
  std::uint32_t m_lastPumpTime = 0;
  std::int32_t m_stopCode = -1;
  std::int32_t m_configurationMode = 0;
  CHandleList m_refreshList;
  CArrayTable m_arrayTable;
  CIBaseClassImpl* m_currentWindow = nullptr;
  CHandleList m_instanceLists[CLASS_ID_COUNT];
  std::int32_t m_collectionThreshold = 1000;
  std::int32_t m_creations = 0;
  std::int32_t m_housekeepingCountdown = 0;
  std::int32_t m_modalLoops = 0;
  std::int32_t m_housekeepingInterval = 10;
  // Housekeeping passes left that need not read the clock (see HousekeepingPass).
  static constexpr std::int32_t UNTIMED_PASS_COUNT = 3;
  std::int32_t m_untimedPasses = 0;
  void* m_defaultFontContainer = nullptr;
  void* m_fontCells[4] = {};
  std::int32_t m_running = 0;
  std::int32_t m_refreshPending = 0;
  std::unique_ptr<CClassRegistry> m_classRegistry;
  std::unique_ptr<ClassDescriptor> m_classDescriptors[CLASS_ID_COUNT];
  CIBaseObjectVar* m_currentLocals;
  CIBaseObjectVar* m_currentThis;
  CIBaseClassImpl* m_singletons[static_cast<int>(Singleton::Count)] = {};
  CIBaseClassImpl* m_editor = nullptr;  // never created
  CValue m_absentValue;
  CValue m_appendCell;  // the operand of an in-place append
  std::int32_t m_leaveBlock = 0;
  CValue* m_returnCell = nullptr;
  CValue** m_valueStack = nullptr;
  std::int32_t* m_operatorStack = nullptr;
  std::int32_t m_stackTop = 0;
  std::uint16_t m_currentMemberId = 0;
  char* m_statementBlocks[STATEMENT_BLOCK_COUNT] = {};
  std::int32_t m_statementBlockLevels[STATEMENT_BLOCK_COUNT] = {};
  std::int32_t m_statementBlockCount = 0;
  std::int32_t m_initialised = 0;
  std::int32_t m_refreshInProgress = 0;
  std::int32_t m_vbSync = 0;
  std::uint32_t m_refreshPeriod = 50;
  std::uint32_t m_animationPeriod = 50;
  std::uint32_t m_lastRefresh = 0;
  std::uint32_t m_lastAnimationTick = 0;
  std::int32_t m_autoRefresh = 1;
  std::string m_nextApplication;  // empty: a restart recompiles the same application
  std::string m_commandLine;
  std::int32_t m_commandLineWords = 0;
  std::int32_t m_resetInProgress = 0;
  void* m_tempBuffers[TEMP_BUFFER_COUNT] = {};
  std::int32_t m_tempBufferScopes[TEMP_BUFFER_COUNT] = {};
  void* m_midiCallbackWindow = nullptr;
  std::int32_t m_stackCapacity = 0;
  std::int32_t m_classSerials[CLASS_ID_COUNT] = {};
  std::int32_t m_midiDevice = -1;
  void* m_midiOwner = nullptr;
  std::int32_t m_screenDepth[2] = {16, 16};
  std::int32_t m_displayInterface = -1;
  std::int32_t m_displayDevice = -1;
  std::int32_t m_displayDriver = -1;
  cSoundDevice* m_soundDevice = nullptr;
  CImageFilterRegistry* m_filterList = nullptr;
  CAppContainer* m_container = nullptr;
  std::int32_t m_containerResult = 0;
  std::int32_t m_currentModule = 0;
  CHandleList m_animatedObjects;
  std::int32_t m_animatedCount = 0;
  std::int32_t m_speed = 100;
  std::int32_t m_color = 0x00FFFFFF;
  std::int32_t m_releaseFlag = 1;
  std::int32_t m_sound3DUsed = 0;
  std::int32_t m_sound3DEnabled = 1;
  std::int32_t m_frameIndex = 0;
  std::int32_t m_highestUsedCell = 0;
  std::int32_t m_argumentCounts[ARGUMENT_FRAME_COUNT] = {};
  CValue m_argumentCells[ARGUMENT_FRAME_COUNT * ARGUMENT_FRAME_CELLS];

  // Beyond the record of the run: bookkeeping that keeps nested and failing runs sound.
  const std::uint8_t* m_varMarker = nullptr;      // the record that the last Var marked
  // The variable a name record found, with the activation and the table count it was found at
  // (FindNameVariable), one entry per record address modulo the size; a record that shares an
  // entry searches again. Each activation scope has a number of its own (m_nameContext), so that
  // the locals, This and the parameters of an entry's activation are those it was found with.
  struct NameCacheEntry {
    const std::uint8_t* record = nullptr;
    std::uint64_t epoch = 0;
    std::uint64_t context = 0;
    MemberVariable* variable = nullptr;
  };
  static constexpr std::size_t NAME_CACHE_SIZE = 1024;
  mutable NameCacheEntry m_nameCache[NAME_CACHE_SIZE];
  std::uint64_t m_nameContext = 0;
  std::uint64_t m_nameContextCount = 0;
  NameCacheEntry& NameCacheEntryOf(const std::uint8_t* record) const {
    return m_nameCache[(reinterpret_cast<std::uintptr_t>(record) >> 3) & (NAME_CACHE_SIZE - 1)];
  }
  // An integer expression of literals and names, read once from its records into the order in
  // which the fold works it out (FoldIntegers), one entry per expression address modulo the size,
  // valid for the program it was read from (m_foldProgram moves whenever the code changes hands).
  // An entry with no end marks an expression of another shape, folded from its records.
  // The operands first (ReadFoldOperand), then the operators (ApplyFoldOperator).
  enum class FoldOperation : std::uint8_t {
    Literal, Name, Element, Member, Plus, Minus, Multiply, Less, Greater, Modulo, Divide, Other
  };
  struct FoldStep {
    FoldOperation operation;
    std::uint32_t token;             // the operator applied
    std::int32_t literal;            // a literal, or the literal index of an element
    const std::uint8_t* name;        // the name record of a name, an element's array or This's member
    const std::uint8_t* index;       // the name record of an element's index (null: the literal)
  };
  static constexpr std::int32_t FOLD_STEP_COUNT = 15;
  struct FoldPlan {
    const std::uint8_t* start = nullptr;
    std::uint64_t program = 0;
    const std::uint8_t* end = nullptr;
    std::int32_t count = 0;
    FoldStep steps[FOLD_STEP_COUNT];
  };
  static constexpr std::size_t FOLD_PLAN_COUNT = 256;
  mutable std::unique_ptr<FoldPlan[]> m_foldPlans{new FoldPlan[FOLD_PLAN_COUNT]};
  std::uint64_t m_foldProgram = 1;
  void ReadFoldPlan(const std::uint8_t* cursor, FoldPlan& plan) const;
  bool ReadFoldOperand(const FoldStep& step, std::int32_t* value) const;
  static bool ApplyFoldOperator(const FoldStep& step, std::int32_t& left, std::int32_t right);
  // The shape of a returned expression, read once per expression address (valid for the
  // program it was read from): two script calls joined by + or -, each with arguments of names,
  // integer literals and + - * alone, closed by ";" (pair null: another shape).
  struct CallPairPlan {
    const std::uint8_t* start = nullptr;
    std::uint64_t program = 0;
    const std::uint8_t* second = nullptr;  // the second call's record
    std::uint16_t op = 0;
  };
  static constexpr std::size_t CALL_PAIR_PLAN_COUNT = 16;
  CallPairPlan m_callPairPlans[CALL_PAIR_PLAN_COUNT];
  void ReadCallPairPlan(const std::uint8_t* first, CallPairPlan& plan) const;
  [[gnu::noinline]] void ReadReturnCallPair(const std::uint8_t* first, CallPairPlan& plan);
  // The shape of an If, read once per If record (valid for the program it was read from): a
  // condition that compares a name with an integer literal or a name, closed by ")", and what
  // its two ways lead to. One cache line each.
  enum class IfReturn : std::uint8_t { None, Literal, Compared, CallPair, Other };
  struct alignas(64) IfPlan {
    const std::uint8_t* start = nullptr;
    std::uint64_t program = 0;
    const std::uint8_t* left = nullptr;    // the compared name (null: another condition)
    const std::uint8_t* right = nullptr;   // a name on the right (null: the literal)
    const std::uint8_t* taken = nullptr;   // the first record of each way
    const std::uint8_t* passed = nullptr;
    std::int32_t literal = 0;
    std::int32_t returned = 0;             // a taken Return of a literal: the literal
    std::uint8_t truth = 0;                // bit 0, 1, 2: the truth for less, equal, greater
    IfReturn takenReturn = IfReturn::None;  // Literal, Compared: "Return value;"
    IfReturn passedReturn = IfReturn::None;  // CallPair: a pair of calls as CallPairPlan reads it
  };
  static constexpr std::size_t IF_PLAN_COUNT = 64;
  IfPlan m_ifPlans[IF_PLAN_COUNT];
  void ReadIfPlan(const std::uint8_t* record, IfPlan& plan) const;
  [[gnu::noinline]] void ReadIfPlanAndRun(const std::uint8_t* record, IfPlan& plan);
  // A For whose step is name ++ or --, whose condition compares a name with a literal or a name
  // and whose body is made of integer assignments to names and elements, with every name's
  // variable found ahead. The variables stay valid while no variable table changes, in the same
  // activation scope, with the same Var mark and program (the keys of the plan).
  struct LoopOperand {
    FoldStep step;
    MemberVariable* variable;  // a name's variable, an element's array variable or a member
    MemberVariable* index;     // an element's index variable (null: the literal)
  };
  static constexpr std::int32_t LOOP_STATEMENT_COUNT = 4;
  struct LoopStatement {
    const std::uint8_t* start;     // the statement's first record
    const std::uint8_t* afterIndex;  // an element's: the record after "]"
    const std::uint8_t* end;       // the record after the expression
    MemberVariable* target;        // the variable assigned, or the element's array variable
    MemberVariable* index;         // the element's index variable (null: the literal)
    std::int32_t literal;          // the element's literal index
    bool element;
    std::int32_t count;
    LoopOperand operands[FOLD_STEP_COUNT];
  };
  struct LoopPlan {
    const BlockRecord* block = nullptr;
    std::uint64_t program = 0;
    std::uint64_t epoch = 0;
    std::uint64_t context = 0;
    const std::uint8_t* marker = nullptr;
    std::int32_t shape = 0;        // 1 of the planned shape, 2 of another
    std::int32_t state = 0;        // 0 seen once with these keys, 1 usable, 2 unresolved (of
                                   // another shape: of the step and the condition alone)
    MemberVariable* counter = nullptr;
    std::int32_t delta = 0;
    std::uint16_t comparison = 0;
    MemberVariable* left = nullptr;   // the condition's name
    MemberVariable* bound = nullptr;  // the condition's right name (null: the literal)
    std::int32_t boundLiteral = 0;
    const std::uint8_t* body = nullptr;  // the body's first record
    const std::uint8_t* exit = nullptr;  // the record after the "}"
    std::int32_t statementCount = 0;
    LoopStatement statements[LOOP_STATEMENT_COUNT];
  };
  static constexpr std::size_t LOOP_PLAN_COUNT = 16;
  mutable std::unique_ptr<LoopPlan[]> m_loopPlans{new LoopPlan[LOOP_PLAN_COUNT]};
  LoopPlan& LoopPlanOf(const BlockRecord* block) const {
    return m_loopPlans[(reinterpret_cast<std::uintptr_t>(block) / sizeof(BlockRecord)) & (LOOP_PLAN_COUNT - 1)];
  }
  bool ReadLoopOperand(const LoopOperand& operand, std::int32_t* value) const;
  bool FoldLoopOperands(const LoopStatement& statement, std::int32_t* value) const;
  std::int32_t m_executeDepth = 0;                // nesting of ExecuteBlock (statement blocks belong to one)
  std::int32_t m_guardDepth = 0;                  // nesting of guarded member calls (temporary buffers belong to one)
  std::int32_t m_convertedAtDepth = 0;            // guard depth of the last error turned into an event
  std::int32_t m_objectIdentity = 0;
  std::vector<CIBaseClassImpl*> m_runningObjects;  // This of running activations, objects in member calls
  std::vector<CIBaseClassImpl*> m_deferredDeletes;
  // Activations kept for reuse, so that a call does not allocate an object and its variable pool
  // (the last given back is taken first).
  static constexpr std::int32_t SPARE_ACTIVATION_LIMIT = 64;
  CIBaseObjectVar* m_spareActivations[SPARE_ACTIVATION_LIMIT] = {};
  std::int32_t m_spareActivationCount = 0;
  void DestroySpareActivations();
  std::vector<HostSource> m_hostSources;
  RunOutcome m_runOutcome = RunOutcome::None;
  bool m_restartRequested = false;
  std::unique_ptr<CTokenInfos> m_restartProgram;  // the program of the last restart, kept while its run's state lives
  const CTokenInfos* m_lastProgram = nullptr;
  std::size_t m_nativeStackBudget = 4u << 20;
  std::uintptr_t m_nativeStackLimit = 0;          // lowest frame address a nested call may reach
};

// Marks a modal loop for its lifetime (CInterpretor::EnterModalLoop).
class ModalLoopScope {
 public:
  explicit ModalLoopScope(CInterpretor& interpreter) : m_interpreter(interpreter) { m_interpreter.EnterModalLoop(); }
  ~ModalLoopScope() { m_interpreter.LeaveModalLoop(); }
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;

 private:
  CInterpretor& m_interpreter;
};
