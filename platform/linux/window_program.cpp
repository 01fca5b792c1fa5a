// The command-line text and the FLTK host around programEntry.
#include "platform/linux/window_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/default_port.h"
#include "front_end/dialog_services.h"
#include "front_end/main_dialog.h"
#include "front_end/program_texts.h"
#include "platform/linux/fltk_dialog_host.h"

namespace {

// Turns a window program's argv into either a printed answer or a run of the dialog. Help and
// version requests are settled from argv alone; otherwise the arguments are split into a file to
// open and port words, which are then joined into the text programEntry receives. The FLTK host is
// registered as the dialog services just for the length of that call.
void printHelp(const WindowProgram& program) {
  std::printf(
      "usage: %s [--open FILE] [PORT]\n\n"
      "%s\n"
      "\n"
      "  --open FILE  load the code file FILE at start, as FILE READ does\n"
      "  PORT         the printer port, read as a hexadecimal number: none, 0 or 1 for 378,\n"
      "               2 for 278, anything else is the port address itself (for example 3BC)\n"
      "%s"
      "  -h, --help   this text\n"
      "  --version    the version\n"
      "\n"
      "environment:\n"
      "%s"
      "  ZEKUCODE_PORT        the PORT when none is given (hex, or as PORT may be given)\n"
      "  ZEKUCODE_WINDOW_LOG  write the window's and the controls' rectangles and every\n"
      "                       message box to this file\n",
      program.name, program.summary, program.portForms, program.environment);
}

}  // namespace

bool answerInformationRequest(const WindowProgram& program, int argc, char** argv,
                              int& exitStatus) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    printHelp(program);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program.name, kVersionText);
  } else {
    return false;
  }
  // Buffered output may fail only when flushed, so a full disk shows up here as exit status 1.
  exitStatus = std::fflush(stdout) == 0 ? 0 : 1;
  return true;
}

WindowArguments readWindowArguments(int argc, char** argv) {
  WindowArguments arguments;
  // "--open FILE" first; a desktop launcher with no file to give passes "--open" alone.
  int firstPortArgument = 1;
  if (argc > 1 && std::strcmp(argv[1], kOpenOption) == 0) {
    // With "--open a.txt 3BC" argc is 4: argv[2] is the file and port words start at 3. With
    // "--open" alone they start at 2, which equals argc, so there are none. The pointer borrows
    // from argv.
    arguments.fileToOpen = argc > 2 ? argv[2] : nullptr;
    firstPortArgument = argc > 2 ? 3 : 2;
  }
  for (int i = firstPortArgument; i < argc; ++i) arguments.portWords.push_back(argv[i]);
  // An empty argument still counts as a word and keeps the default out. The null test must come
  // first, because a std::string cannot be built from null.
  if (arguments.portWords.empty() && defaultPortText() != nullptr) {
    arguments.portWords.push_back(defaultPortText());
  }
  return arguments;
}

int runWindowProgram(const WindowProgram& program, const WindowArguments& arguments) {
  std::string commandLine;
  for (std::size_t i = 0; i < arguments.portWords.size(); ++i) {
    if (i > 0) commandLine += ' ';
    commandLine += arguments.portWords[i];
  }
  FltkDialogHost host(&mainDialogProc);
  host.setWindowClass(program.windowClass);
  host.logTo(std::getenv("ZEKUCODE_WINDOW_LOG"));
  useDialogServices(&host);
  int result = programEntry(commandLine.c_str(), arguments.fileToOpen);
  // The host is a local, so it is withdrawn before the return destroys it.
  useDialogServices(nullptr);
  return result;
}
