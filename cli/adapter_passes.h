// What the adapter commands share: a block pass with its progress line and its failure
// message naming the block, the exit status of a failed pass or check, and small counts.
#pragma once

#include <cstdint>

#include "adapter_link/image_transfer.h"
#include "adapter_link/port_device.h"
#include "cli/adapter_session.h"
#include "cli/progress.h"
#include "code_list/code_text_parser.h"

// The progress line of one command, hooked to the port and to the messages for as long as the
// command runs, and unhooked before it goes away.
class AttachedProgress {
 public:
  explicit AttachedProgress(AdapterSession& session);
  ~AttachedProgress();
  AttachedProgress(const AttachedProgress&) = delete;
  AttachedProgress& operator=(const AttachedProgress&) = delete;

  Progress& progress() { return progress_; }

 private:
  AdapterSession& session_;
  Progress progress_;
};

// Runs one pass ("read" or "write") over the marked blocks; a failure is reported as
// "COMMAND: NAME pass, block ADDRESS: STATUS TEXT".
StatusCode runPass(const char* command, const char* name, StatusCode (*pass)(PassFailureHandler),
                   AdapterSession& session, Progress& progress, std::uint32_t blocks);

// Turns a failed pass or check into the exit status, after the port's own reason if it has
// one: a port that could not be claimed is a device error, not a silent adapter.
int failureExitStatus(const AdapterSession& session, StatusCode code);

// The blocks marked in appState.dirtyBlockMap.
std::uint32_t countDirtyBlocks();

// "" for one, "s" otherwise.
const char* plural(std::uint32_t count);

// Says on stderr what the parse left out, if anything.
void reportLeftOut(const char* command, const ParseReport& report);

// A run holds the adapter from its first conversation to its last; another process's run on
// the same adapter (the same memory file, with --sim) waits for it a bounded time. True when
// held; false after a message, and the command then ends with kExitLockTimeout.
bool heldForTheRun(const ExclusivePortUse& use, const char* command);
