// marquee: the screen saver. It answers the screen-saver command line (/s the saver, /p HANDLE
// the preview, /c the configuration dialog; see platform/saver/saver_command_line.h) and runs
// the application container appended to its own executable on the interpreter thread.
//
// MARQUEE_VIDEO picks the desktop (sdl or headless; by default sdl when DISPLAY or WAYLAND_DISPLAY
// is set and SDL opens it). On a screen /s covers every display and /p HANDLE takes the decimal
// id of an X11 window. Headless, every message box is printed on standard output as
// "MessageBox: <caption>: <text>", and the saver ends once the application's run has ended.
// Exit status 0 when the saver or dialog ran (an application that cannot be loaded shows
// nothing, and one line on standard error says why), 255 for a command it does not take or a
// window it cannot make, with the reason on standard error. "marquee --help" prints the usage.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/audio/output.h"
#include "platform/audio/output_sdl.h"
#include "platform/base/clock.h"
#include "platform/dialogs/message_box_dialog.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/video_choice.h"
#include "platform/media/mci.h"
#include "platform/saver/saver_command_line.h"
#include "platform/saver/screen_saver.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"
#include "player/container/file_app_container.h"
#include "player/interpreter_thread.h"
#include "player/player_classes.h"
#include "player/saver_host.h"

namespace {

constexpr const char* kUsage =
    "usage: marquee /s           the saver, full screen\n"
    "       marquee /p HANDLE    the preview inside window HANDLE (/l is the same)\n"
    "       marquee [/c[:HANDLE]] the configuration dialog, owned by HANDLE when given\n"
    "Switches may start with - or / and be in either case. The application is the container\n"
    "appended to this program (marquee-pack --player). Exit status: 0 ran, 255 refused.\n";

void ReportLoadFailure(const char* reason) {
  std::fprintf(stderr, "marquee: the application cannot be loaded: %s\n", reason);
}

// Why a command line that the screen-saver library refused was refused.
std::string RefusalOf(const std::string& commandLine) {
  const platform::saver::SaverCommand command = platform::saver::ParseSaverCommandLine(commandLine);
  switch (command.mode) {
    case platform::saver::SaverMode::kChangePassword:
      return "the password change (/a) exists only on Windows 9x";
    case platform::saver::SaverMode::kUnknown:
      return "'" + commandLine + "' is not a screen-saver command (marquee --help)";
    case platform::saver::SaverMode::kPreview:
      if (!command.has_handle) return "the preview needs the handle of its window";
      if (!win::IsWindow(reinterpret_cast<win::HWND>(command.handle)))
        return std::to_string(command.handle) + " is not a window";
      return "the preview window cannot be made";
    case platform::saver::SaverMode::kSaver:
      return "the saver window cannot be made";
    case platform::saver::SaverMode::kConfigure:
      return "the configuration dialog cannot be shown";
  }
  return "the command cannot be run";
}

std::uint64_t g_soundStart = 0;
bool g_sdlSound = false;

// MARQUEE_AUDIO: sdl, null or wav:PATH; by default SDL's device on a screen when one opens.
bool OpenSound(bool screen) {
  std::string spec = platform::display::EnvironmentValue("MARQUEE_AUDIO");
  g_soundStart = platform::NowMs();
  if (spec == "sdl" || (spec.empty() && screen)) {
    std::string reason;
    g_sdlSound = platform::audio::OpenSdlAudioOutput(&reason);
    if (g_sdlSound) return true;
    if (spec == "sdl") std::fprintf(stderr, "marquee: no sound device: %s\n", reason.c_str());
    spec = "null";
  }
  if (spec.empty()) spec = "null";
  std::string message;
  if (platform::audio::OpenAudioOutput(spec, &message)) return true;
  std::fprintf(stderr, "marquee: %s\n", message.c_str());
  return false;
}

void CloseSound() {
  if (g_sdlSound) {
    platform::audio::CloseSdlAudioOutput();
    return;
  }
  std::string message;
  if (!platform::audio::CloseAudioOutput(platform::NowMs() - g_soundStart, &message))
    std::fprintf(stderr, "marquee: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s", kUsage);
    return 0;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  RegisterPlayerClasses();
  InstallContainerReader();
  SetLoadFailureReporter(&ReportLoadFailure);

  platform::saver::SaverOptions options;
  platform::display::VideoChoice video;
  {
    std::string message;
    if (!platform::display::ChooseVideo(&video, &message)) {
      std::fprintf(stderr, "marquee: %s\n", message.c_str());
      return 255;
    }
  }
  std::unique_ptr<platform::display::sdl::SdlDisplay> display;
  if (video.kind == platform::display::VideoKind::kSdl) {
    std::string reason;
    display = platform::display::sdl::SdlDisplay::Open(&reason);
    if (!display) {
      std::fprintf(stderr, "marquee: no display: %s%s\n", reason.c_str(), video.named ? "" : "; the desktop is headless");
      if (video.named) return 255;
    }
  }
  options.headless = display == nullptr;
  if (options.headless) platform::SetMessageBoxSink(&platform::PrintMessageBox);
  // Boxes are modal dialogs; on a display the user answers them.
  platform::dialogs::InstallMessageBoxDialog();
  platform::SetMessageBoxesWaitForUser(display != nullptr);
  const platform::saver::SaverCommand command = platform::saver::ParseSaverCommandLine(commandLine);
  if (display) {
    display->SetSaverLook(command.mode == platform::saver::SaverMode::kSaver);
    options.pump = [&display] { return display->Pump(); };
    if (command.mode == platform::saver::SaverMode::kPreview && command.has_handle) {
      // On a screen the handle is an X11 window: the preview's parent is a window of ours inside it.
      win::HWND host = nullptr;
      std::string reason;
      if (!display->WrapForeignWindow(command.handle, &host, &reason)) {
        std::fprintf(stderr, "marquee: %s\n", reason.c_str());
        return 255;
      }
      commandLine = "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(host));
    }
  }
  const bool sound = OpenSound(display != nullptr);

  platform::saver::ScreenSaverProcedures procedures;
  procedures.saver_proc = &ScreenSaverProc;
  procedures.configure_dialog = &ScreenSaverConfigureDialog;
  procedures.register_dialog_classes = &RegisterDialogClasses;
  int status = platform::saver::RunScreenSaver(procedures, commandLine, options);
  platform::media::StopMciNotifier();
  std::fflush(stdout);
  if (sound) CloseSound();
  if (status == platform::saver::kSaverFailed) std::fprintf(stderr, "marquee: %s\n", RefusalOf(commandLine).c_str());
  return status;
}
