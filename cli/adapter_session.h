// The console session of one run of zekucode-cli, opened from the global options (--sim,
// --sim-fault, --port), and the trace file of --trace.
#pragma once

#include <cstdio>

#include "cli/cli_command.h"
#include "console_access/console_session.h"

struct AdapterSession {
  ConsoleSession console;
  std::FILE* trace = nullptr;
  const char* traceName = nullptr;
};

// Opens the console session (the port text into appState.portText and appState.portBase)
// and the trace file. The files have been checked against each other before
// (refuseOutputsOntoInputs). An exit status: kExitOk, or the failure's status after a message.
int openAdapterSession(const GlobalOptions& options, AdapterSession& session);

// With --sim: what the virtual adapter saw, on stderr (for -v).
void reportSimulatorCounts(const AdapterSession& session);

// Closes the console session, then flushes and closes the trace; kExitOk, or kExitIoError
// after a message.
int closeAdapterSession(AdapterSession& session);
