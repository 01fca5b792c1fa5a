// The command-line text and the FLTK host around programEntry.
#include "platform/linux/window_program.h"

#include <cstdlib>
#include <string>

#include "front_end/dialog_services.h"
#include "front_end/main_dialog.h"
#include "platform/linux/fltk_dialog_host.h"

int runWindowProgram(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  FltkDialogHost host(&mainDialogProc);
  host.logTo(std::getenv("ZEKUCODE_WINDOW_LOG"));
  useDialogServices(&host);
  int result = programEntry(commandLine.c_str());
  useDialogServices(nullptr);
  return result;
}
