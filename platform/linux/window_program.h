// What the two window programs share: the command line, the FLTK host, the dialog.
#pragma once

#include <string>
#include <vector>

struct WindowProgram {
  const char* name;         // as the user runs it: "zekucode", "zekucode-sim"
  const char* windowClass;  // the window's WM_CLASS; the desktop entry's StartupWMClass
  const char* summary;      // one line on what this program talks to
  const char* portForms;    // --help lines for the port texts only this program reads
  const char* environment;  // --help lines for the variables only this program reads
};

// --help (or -h) or --version as the first argument: the text on stdout, true and the exit status.
// Needs no display, so it works before anything else is set up.
bool answerInformationRequest(const WindowProgram& program, int argc, char** argv, int& exitStatus);

// The command line of a window program: [--open [FILE]] [PORT ...].
struct WindowArguments {
  const char* fileToOpen = nullptr;  // --open's FILE; a launcher with no file gives none
  // The words of the port argument; with none given, ZEKUCODE_PORT's value when it is set.
  std::vector<std::string> portWords;
};
WindowArguments readWindowArguments(int argc, char** argv);

// The port words joined by single blanks are the command-line text. Runs the dialog on the
// FLTK host (window log from ZEKUCODE_WINDOW_LOG) and returns programEntry's result.
int runWindowProgram(const WindowProgram& program, const WindowArguments& arguments);
