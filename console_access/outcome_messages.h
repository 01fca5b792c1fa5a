// The words of a held run's outcome, for every front end to show as it shows messages (the
// command-line tool on stderr with its name before them, the workbench in a run's error).
#pragma once

#include <string>
#include <vector>

#include "console_access/console_outcome.h"

// The messages of an outcome that is not Ok, in order: the port's own reason first if it has
// one ("port PPPP: REASON"), then a failed pass as "COMMAND: NAME pass, block ADDRESS:
// STATUS TEXT" or a failed check as "COMMAND: port PPPP: STATUS TEXT" (and a note when the port
// text reads as port 0); a busy adapter as "COMMAND: REASON"; a byte that did not take as
// "COMMAND: verify failed at ADDRESS: wrote XX, read back YY". None for Ok and Stopped (a body
// that stops has said why itself). The port is appState's, as the run used it.
std::vector<std::string> outcomeMessages(const char* command, const ConsoleOutcome& outcome);
