// What the search steps of every front end say of the session file: why it cannot be loaded,
// and whether `search new` may replace what lies at its path. The words are the same in the
// command-line tool and the workbench; each maps the kinds to its own exit status or answer.
#pragma once

#include <string>

#include "memory_tools/saved_file.h"

// "COMMAND: ERROR (a search begins with 'search new')" for a file that cannot be opened,
// "COMMAND: PATH is not a search session" for another kind of file, "COMMAND: ERROR" for one of
// another version or a damaged one; "" for Ok. `error` is what the load said.
std::string sessionLoadMessage(const char* command, const std::string& path, SavedFileCheck check,
                               const std::string& error);

// What lies at the path a new session is to be written to.
enum class NewSessionTarget {
  Free,         // nothing there, or one of our sessions in any state: it may be replaced
  NotRegular,   // a folder, a device, ...
  NotASession,  // a file of another kind
  CannotRead,   // a file it cannot read, so it cannot tell what it holds
};

// The kind, and for every kind but Free the refusal ("search new: PATH is not a search session;
// it is left as it is"). A file that is refused is left as it is.
NewSessionTarget checkNewSessionTarget(const std::string& path, std::string& refusal);
