// marquee: the screen saver. It answers the screen-saver command line (/s the saver, /p HANDLE
// the preview, /c the configuration dialog; see platform/saver/saver_command_line.h) and runs
// the application container appended to its own executable on the interpreter thread.
//
// Without a display (always, until a display back-end exists; MARQUEE_VIDEO=headless asks for
// it) the saver runs on the headless desktop: every message box is printed on standard output
// as "MessageBox: <caption>: <text>", and the saver ends once the application's run has ended.
// Exit status 0 when the saver or dialog ran, 255 for a command it does not take or a window it
// cannot make.
#include <cstdio>
#include <string>

#include "platform/saver/screen_saver.h"
#include "platform/window/message_box.h"
#include "player/container/file_app_container.h"
#include "player/player_classes.h"
#include "player/saver_host.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  RegisterPlayerClasses();
  InstallContainerReader();

  platform::saver::SaverOptions options;
  options.headless = true;  // no display back-end yet, whatever MARQUEE_VIDEO says
  if (options.headless) platform::SetMessageBoxSink(&platform::PrintMessageBox);

  platform::saver::ScreenSaverProcedures procedures;
  procedures.saver_proc = &ScreenSaverProc;
  procedures.configure_dialog = &ScreenSaverConfigureDialog;
  procedures.register_dialog_classes = &RegisterDialogClasses;
  int status = platform::saver::RunScreenSaver(procedures, commandLine, options);
  std::fflush(stdout);
  return status;
}
