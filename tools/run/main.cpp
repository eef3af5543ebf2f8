// marquee-run: runs script files through the interpreter thread, prints every message
// box of the run on standard output, and exits with a status that says how the run ended.
//
//   marquee-run [--dump-globals] [OPTIONS] [--] SCRIPT...
//   marquee-run [--dump-globals] [OPTIONS] --container FILE [--setup]
//   marquee-run --help
//
// OPTIONS are those of the headless desktop (tools/run/headless_options.h): its size and depth,
// the virtual clock, replayed input, frames, the end of the run and the sound's WAV file.
// --dialogs FILE answers the run's message boxes and common dialogs from FILE, one answer a line
// (platform/dialogs/answer_file.h); a bad line stops the run before it starts.
//
// The first script is the main source; the others contribute their top-level code (which runs
// first, in order) and their functions. With --container the application in the container file
// runs instead, as the screen saver runs it (every script element's top-level code in order), or
// with --setup as its configuration dialog ("ScreenSaver Setup" is the main source). Exit status:
// 0 the run ended normally, 1 it ended with a run-time error, 2 a compile error, 3 a file cannot
// be read or the arguments are wrong, 4 the application cannot be loaded from the container.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/error_message.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/services/neighbour_services.h"
#include "platform/audio/output.h"
#include "platform/audio/output_sdl.h"
#include "platform/base/error_text.h"
#include "platform/base/kernel_object.h"
#include "platform/base/virtual_clock.h"
#include "platform/display/headless_run.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/dialogs/answer_file.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/dialogs/message_box_dialog.h"
#include "platform/dialogs/responder.h"
#include "platform/display/video_choice.h"
#include "platform/media/mci.h"
#include "platform/window/headless_desktop.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/window/message_box.h"
#include "player/container/file_app_container.h"
#include "player/player_classes.h"
#include "tools/common/host_files.h"
#include "tools/run/globals_dump.h"
#include "tools/run/headless_options.h"

namespace {

constexpr int kExitEnded = 0;
constexpr int kExitRunError = 1;
constexpr int kExitCompileError = 2;
constexpr int kExitUsage = 3;
constexpr int kExitNotLoaded = 4;
// Native stack the script's nested calls may use on the interpreter thread (of the default 8 MB).
// Under the address checker each call's frames are about five times larger (every local that
// has its address taken gets guard zones), so those builds allow more of it, to reach a depth
// of the same order.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kScriptStackBudget = 6u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kScriptStackBudget = 6u << 20;
#else
constexpr std::size_t kScriptStackBudget = 4u << 20;
#endif
#else
constexpr std::size_t kScriptStackBudget = 4u << 20;
#endif

struct Source {
  std::string path;
  std::string text;
};

struct Run {
  std::vector<Source> sources;
  bool dumpGlobals = false;
  std::string container;  // Windows path of the container file, empty for script files
  bool setup = false;
  int exitStatus = kExitRunError;
  InterpreterThreadRecord* record = nullptr;  // while the run lasts; under the process lock
};

// Boxes without owner, as the interpreter thread shows its error box.
void ShowErrorBox(const char* text, const char* caption) { win::MessageBox(nullptr, text, caption, win::MB_ICONERROR); }

// The error of the box just shown once more on standard error, in the form compilers use:
// "FILE:LINE: error N: meaning". FILE is the script's path as given when the source name (its
// file name) is one of the run's scripts; without a source the tool's name stands there.
void PrintErrorLine(const Run& run, const char* source, std::int32_t line, std::int32_t code) {
  const bool named = source != nullptr && source[0] != 0;
  std::string where = named ? source : "marquee-run";
  for (const Source& script : run.sources) {
    const std::size_t slash = script.path.find_last_of("/\\");
    if (named && script.path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, where) == 0) {
      where = script.path;
      break;
    }
  }
  if (named && line >= 0) where += ":" + std::to_string(line + 1);
  if (code < 0) {
    // A platform error: the system's text without its full stop.
    char text[256];
    int length = FormatErrorMessage(text, sizeof text, code, -1);
    if (length > 0 && text[length - 1] == '.') text[length - 1] = 0;
    std::fprintf(stderr, "%s: system error %d: %s\n", where.c_str(), static_cast<int>(code & 0x7FFFFFFF), text);
    return;
  }
  const char* meaning = ScriptError::MeaningOf(code);
  std::fprintf(stderr, "%s: error %d: %s\n", where.c_str(), static_cast<int>(code),
               meaning != nullptr ? meaning : "unknown error");
}

int StatusOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Ended:
      return kExitEnded;
    case RunOutcome::CompileFailed:
      return kExitCompileError;
    default:
      return kExitRunError;
  }
}

unsigned RunThread(void* argument) {
  auto& run = *static_cast<Run*>(argument);
  InitScriptThread();
  InterpreterThreadRecord record;
  {
    ProcessLockGuard lock;
    run.record = &record;
  }
  const bool fromContainer = !run.container.empty();
  // A container run is hosted like the screen saver: saver mode, or the configuration dialog;
  // its classes are those that the container enables.
  record.allClassesFlag = fromContainer ? 0 : 1;
  record.hostFlag = fromContainer ? 1 : 0;
  record.setupMode = run.setup ? 1 : 0;
  record.containerPath.AssignText(run.container.c_str());
  auto* interpreter = new CInterpretor(0, &record);
  {
    ProcessLockGuard lock;
    record.interpreter = interpreter;
  }
  interpreter->SetNativeStackBudget(kScriptStackBudget);
  interpreter->SetConfigurationMode(record.setupMode);
  CTokenInfos receiver;
  if (!interpreter->Initialize(nullptr, record.commandLine.CStr(), fromContainer ? record.containerPath.CStr() : nullptr,
                               fromContainer ? 1 : 0)) {
    if (fromContainer && interpreter->GetContainerResult() != 0) {
      // As the screen saver shows nothing then, only the host says why.
      std::fprintf(stderr, "marquee-run: the application cannot be loaded: result %d\n",
                   static_cast<int>(interpreter->GetContainerResult()));
      run.exitStatus = kExitNotLoaded;
    } else {
      char text[64];
      FormatErrorMessage(text, sizeof text, ScriptError::NO_MEMORY, -1);
      ShowErrorBox(text, "");
      PrintErrorLine(run, nullptr, -1, ScriptError::NO_MEMORY);
      run.exitStatus = kExitRunError;
    }
  } else {
    for (const Source& source : run.sources) interpreter->AddHostSource(source.path, source.text);
    // The saver never compiles the main module's initial text; the configuration dialog does.
    int ended = interpreter->CompileAndRun(receiver, 0, nullptr, fromContainer && !run.setup ? 0 : 1);
    if (!ended && receiver.GetErrorCode() != ScriptError::QUIET_END) {
      char text[256];
      char title[150];
      receiver.GetErrorText(text, sizeof text);
      receiver.GetErrorTitle(title, sizeof title);
      ShowErrorBox(text, title);
      const CIError* error = receiver.GetLastError();
      PrintErrorLine(run, error != nullptr ? error->GetSourceName() : nullptr, error != nullptr ? error->Line() : -1,
                     receiver.GetErrorCode());
    }
    run.exitStatus = StatusOf(interpreter->GetRunOutcome());
    if (run.dumpGlobals)
      for (const std::string& line : DumpGlobals(*interpreter)) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  {
    ProcessLockGuard lock;
    record.interpreter = nullptr;
    run.record = nullptr;
  }
  interpreter->Destroy();
  ExitScriptThread();
  return 0;
}

constexpr const char* kUsage =
    "usage: marquee-run [--dump-globals] [--dialogs FILE] [OPTIONS] [--] SCRIPT...\n"
    "       marquee-run [--dump-globals] [--dialogs FILE] [OPTIONS] --container FILE [--setup]\n";

int Usage(const char* message) {
  std::fprintf(stderr, "marquee-run: %s\n%s%s", message, kUsage, HeadlessUsage());
  return kExitUsage;
}

int Help() {
  std::printf("%s%s", kUsage, HeadlessUsage());
  std::printf(
      "Runs script files, or the application in a container file, headless; every message box\n"
      "is printed as \"MessageBox: CAPTION: TEXT\".\n"
      "  SCRIPT...         the first is the main source, the others add their code and functions\n"
      "  --container FILE  the application in FILE, run as the screen saver runs it\n"
      "  --setup           with --container: its configuration dialog instead\n"
      "  --dump-globals    the global variables at the end of the run, one per line\n"
      "  --dialogs FILE    answers for the message boxes and dialogs, one a line, in the order\n"
      "                    they open: box ID|NAME, cancel, color, font, open, save, print,\n"
      "                    printsetup, folder; without one left a box takes its default button\n"
      "  --help            this text\n"
      "Exit status: 0 ended, 1 run-time error, 2 compile error, 3 a file cannot be read or the\n"
      "arguments are wrong, 4 the container cannot be loaded.\n");
  return kExitEnded;
}

int CannotRead(const std::string& path, const std::string& problem) {
  std::fprintf(stderr, "marquee-run: cannot read %s: %s\n", path.c_str(), problem.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  bool options = true;
  std::vector<std::string> paths;
  std::string containerFile;
  std::string dialogsFile;
  HeadlessSettings headless;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options && arg == "--help") return Help();
    std::string message;
    const int taken = options ? TakeHeadlessOption(argc, argv, &i, &headless, &message) : 0;
    if (taken < 0) return Usage(message.c_str());
    if (taken > 0) continue;
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--dump-globals") {
      run.dumpGlobals = true;
    } else if (options && arg == "--container") {
      if (i + 1 >= argc) return Usage("--container needs a file");
      containerFile = argv[++i];
    } else if (options && arg == "--dialogs") {
      if (i + 1 >= argc) return Usage("--dialogs needs a file");
      dialogsFile = argv[++i];
    } else if (options && arg == "--setup") {
      run.setup = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      paths.push_back(arg);
    }
  }
  if (!containerFile.empty()) {
    if (!paths.empty()) return Usage("a container run takes no script files");
    // The container is named to the player in its Windows form, like every path it reads.
    run.container = WindowsNameOf(containerFile);
    if (run.container.empty()) return CannotRead(containerFile, SystemErrorText(win::ERROR_INVALID_NAME));
  } else if (run.setup) {
    return Usage("--setup needs --container");
  }
  if (paths.empty() && run.container.empty()) return Usage("no script given");
  {
    std::string message;
    if (!CheckHeadlessSettings(headless, &message)) {
      std::fprintf(stderr, "marquee-run: %s\n", message.c_str());
      return kExitUsage;
    }
  }
  platform::display::HeadlessRunOptions driving;
  if (!headless.inputFile.empty()) {
    std::string text, message, problem;
    if (!ReadHostFile(headless.inputFile, text, problem)) return CannotRead(headless.inputFile, problem);
    if (!platform::display::ParseInputScript(text, &driving.input, &message)) {
      std::fprintf(stderr, "marquee-run: %s:%s\n", headless.inputFile.c_str(), message.c_str());
      return kExitUsage;
    }
  }
  std::optional<platform::dialogs::AnswerQueue> answers;
  if (!dialogsFile.empty()) {
    std::string text, message, problem;
    if (!ReadHostFile(dialogsFile, text, problem)) return CannotRead(dialogsFile, problem);
    std::vector<platform::dialogs::DialogAnswer> lines;
    int line = 0;
    if (!platform::dialogs::ParseDialogAnswers(text, &lines, &line, &message)) {
      std::fprintf(stderr, "marquee-run: %s:%d: %s\n", dialogsFile.c_str(), line, message.c_str());
      return kExitUsage;
    }
    answers.emplace(std::move(lines), dialogsFile);
  }
  driving.frames = headless.frames;
  driving.frame_every = headless.frameEvery;
  if (headless.endAfterGiven) driving.end_after = headless.endAfter;
  for (const std::string& path : paths) {
    Source source{path, {}};
    std::string problem;
    if (!ReadHostFile(path, source.text, problem)) return CannotRead(path, problem);
    run.sources.push_back(std::move(source));
  }

  platform::display::VideoChoice video;
  {
    std::string message;
    platform::display::ChooseVideo(&video, &message);
  }
  // The virtual clock and a desktop size ask for the headless desktop unless SDL was named.
  if (!video.named && (headless.desktopGiven || headless.virtualClock)) video.kind = platform::display::VideoKind::kHeadless;
  std::unique_ptr<platform::display::sdl::SdlDisplay> display;
  if (video.kind == platform::display::VideoKind::kSdl) {
    std::string reason;
    display = platform::display::sdl::SdlDisplay::Open(&reason);
    if (!display) {
      if (video.named) {
        std::fprintf(stderr, "marquee-run: no display: %s\n", reason.c_str());
        return kExitUsage;
      }
      std::fprintf(stderr, "marquee-run: no display: %s; the desktop is headless\n", reason.c_str());
    }
  }
  if (!display) platform::headless::ResetDesktop(headless.width, headless.height, headless.bits);
  std::string audioSpec = headless.audioOut.empty() ? platform::display::EnvironmentValue("MARQUEE_AUDIO")
                                                    : "wav:" + headless.audioOut;
  if (audioSpec == "sdl" || (audioSpec.empty() && display)) {
    std::string reason;
    if (platform::audio::OpenSdlAudioOutput(&reason)) {
      audioSpec.clear();
    } else if (audioSpec == "sdl") {
      std::fprintf(stderr, "marquee-run: no sound device: %s\n", reason.c_str());
      return kExitUsage;
    } else {
      audioSpec = "null";
    }
  } else if (audioSpec.empty()) {
    audioSpec = "null";
  }
  if (!audioSpec.empty()) {
    std::string message;
    if (!platform::audio::OpenAudioOutput(audioSpec, &message)) {
      std::fprintf(stderr, "marquee-run: %s\n", message.c_str());
      return kExitUsage;
    }
  }
  if (display) {
    driving.display = display.get();
    driving.pump = [&display] { return display->Pump(); };
  }
  std::optional<platform::ScopedVirtualClock> virtualClock;
  if (headless.virtualClock) virtualClock.emplace();

  RegisterPlayerClasses();
  InstallContainerReader();
  // Every message box of the run, the final error box included, is a modal dialog, printed as
  // one line and answered from the --dialogs file when one is given; on a display a box left
  // without an answer waits for the user.
  platform::dialogs::InstallMessageBoxDialog();
  platform::SetMessageBoxesWaitForUser(display != nullptr);
  // The common dialogs likewise: each printed as "Dialog: KIND: TITLE" when it opens.
  platform::dialogs::SetPrintCommonDialogs(true);
  platform::dialogs::SetCommonDialogsWaitForUser(display != nullptr);
  if (answers) {
    platform::dialogs::InstallAnswerQueue(&*answers);
  } else {
    platform::SetMessageBoxSink(&platform::PrintMessageBox);
  }

  platform::display::HeadlessRun driver(std::move(driving), virtualClock ? &*virtualClock : nullptr);
  driver.Start();
  std::uintptr_t thread = win::_beginthreadex(nullptr, 0, &RunThread, &run, 0, nullptr);
  if (thread == 0) {
    std::fprintf(stderr, "marquee-run: cannot start the interpreter thread\n");
    return kExitRunError;
  }
  auto handle = reinterpret_cast<win::HANDLE>(thread);
  std::string failure;
  // Ending the run as the saver host does: the stop request, then WM_CLOSE to the windows.
  const bool written = driver.Drive(handle, [&run] {
    ProcessLockGuard lock;
    if (run.record != nullptr) run.record->stopRequest.store(1);
  }, &failure);
  win::CloseHandle(handle);
  platform::media::StopMciNotifier();
  const bool sound = platform::audio::CloseAudioOutput(driver.EndTime(), &failure);
  platform::audio::CloseSdlAudioOutput();
  if (!written || !sound) {
    std::fprintf(stderr, "marquee-run: %s\n", failure.c_str());
    return kExitUsage;
  }
  return run.exitStatus;
}
