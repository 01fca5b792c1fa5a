// Exit statuses and the one way zekucode-cli talks to the user on stderr.
#pragma once

#include "common/app_state.h"
#include "common/status_text.h"
#include "common/version.h"

// sysexits(3) values, so scripts can tell a bad command line from a bad file or device.
inline constexpr int kExitOk = 0;
// 1 to 5 are the adapter failures (exitStatusFor).
inline constexpr int kExitVerifyFailed = 6;  // written, but read back different
inline constexpr int kExitUsage = 64;
inline constexpr int kExitDataError = 65;  // an input file that is not what it should be
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitCannotCreate = 73;
inline constexpr int kExitIoError = 74;
inline constexpr int kExitLockTimeout = 75;  // another process kept the adapter past the wait

inline constexpr const char* kProgramName = "zekucode-cli";

// 1 to 5 for -1 to -5, 0 for success; a code the passes never return counts as an I/O error.
int exitStatusFor(StatusCode code);

// One line on stderr: "zekucode-cli: ", the command's name and ": " (once a command is known,
// unless the text begins with the name already), and the formatted text. Clears a progress
// line first.
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A note: a message that only informs (a count, how a run ended), which -q silences.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The command every message from here on is about; nullptr for none.
void setMessageCommand(const char* name);
// -q: no notes and no progress line from here on.
void setQuiet(bool quiet);
bool quietRequested();

// The progress line registers itself here so that a message never lands behind it: message
// calls clear(context) first. nullptr takes it away.
void setLineClearer(void (*clear)(void* context), void* context);
