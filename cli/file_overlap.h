// The files one run of zekucode-cli reads and writes, checked against each other before any of
// them is opened: an output that names an input, the session or the memory file would empty
// or replace it before it is read.
#pragma once

#include "cli/cli_command.h"

// Whether two paths name one file, whatever the spelling or the links: the same file by device
// and inode when both exist, else the same path once the links of what exists are followed.
bool namesOneFile(const char* first, const char* second);

// kExitOk, or kExitUsage after a message naming both, when an output of the run (the --trace
// file among them, for a command that uses the adapter) names one of its inputs (the --sim
// memory file among them) or another of its outputs.
int refuseOutputsOntoInputs(const GlobalOptions& options, const CommandReading& reading,
                            bool usesAdapter);
