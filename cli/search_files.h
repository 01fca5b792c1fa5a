// What search new checks of the file it is to replace, for the CLI and the workbench alike.
#pragma once

#include <string>

// kExitOk when `search new` may write a new session at `path` (no file there, or one of our
// sessions in any state); otherwise the exit status, with the message (without the program's
// name) in `refusal`: a file that is not a session or cannot be read is left as it is.
int checkNewSessionTarget(const char* path, std::string& refusal);
