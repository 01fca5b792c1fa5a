// What the two window programs share: the command line, the FLTK host, the dialog.
#pragma once

// argv[1..] joined by single blanks is the command-line text. Runs the dialog on the FLTK host
// (window log from ZEKUCODE_WINDOW_LOG) and returns programEntry's result.
int runWindowProgram(int argc, char** argv);
