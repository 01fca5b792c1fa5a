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

// Says the outcome's messages (outcomeMessages) on stderr and returns its exit status.
int reportOutcome(const char* command, const ConsoleOutcome& outcome);
// The exit status of an outcome: kExitOk when it is Ok; a busy adapter kExitLockTimeout; a port
// that could not be claimed a device error, kExitIoError, not a silent adapter; a failed pass or
// check the exit status of its status; a byte that did not take kExitVerifyFailed.
int outcomeExitStatus(const ConsoleOutcome& outcome);

// Says on stderr what the parse left out, if anything.
void reportLeftOut(const char* command, const ParseReport& report);
