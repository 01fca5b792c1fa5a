// What the adapter commands share on top of the console layer: the progress line as the
// runs' events, the messages and exit status of a run's outcome, and small counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "code_list/code_text_parser.h"
#include "console_access/console_events.h"
#include "console_access/console_outcome.h"

// The progress line of one command, shown from the runs' events and cleared before every
// message for as long as it exists.
class ProgressLine : public ConsoleEvents {
 public:
  ProgressLine();
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void passBegun(const char* pass, std::uint32_t blocks) override;
  void conversationBegun() override;
  void passEnded(bool complete) override;

  // The line itself, for what repeated runs show on it between passes.
  Progress& progress() { return progress_; }

 private:
  Progress progress_;
};

// The exit status of a run's outcome, after its messages: the port's own reason first if it
// has one ("COMMAND: port PPPP: REASON"; a port that could not be claimed is a device error,
// kExitIoError, not a silent adapter), then a failed pass as "COMMAND: NAME pass, block
// ADDRESS: STATUS TEXT" or a failed check as "COMMAND: port PPPP: STATUS TEXT"; a busy adapter as
// "COMMAND: REASON" (kExitLockTimeout); a byte that did not take as "COMMAND: verify failed at
// ADDRESS: wrote XX, read back YY" (kExitVerifyFailed). kExitOk for an outcome that is Ok.
int reportOutcome(const char* command, const ConsoleOutcome& outcome);
// The same messages, in order and without the program's name, for a front end that shows them
// itself (the workbench); the same exit status.
int outcomeMessages(const char* command, const ConsoleOutcome& outcome,
                    std::vector<std::string>& messages);

// Says on stderr what the parse left out, if anything.
void reportLeftOut(const char* command, const ParseReport& report);
