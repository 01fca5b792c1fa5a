// Progress and failure messages of the adapter commands, from the console layer's events and
// outcomes.
#include "cli/console_report.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "common/app_state.h"
#include "console_access/outcome_messages.h"

namespace {

void clearProgress(void* progress) {
  static_cast<Progress*>(progress)->clear();
}

// The parser's counts stop at the largest 32-bit value rather than wrap; that one is a floor.
std::string leftOutCount(std::uint32_t count) {
  std::string text = std::to_string(count);
  if (count == std::numeric_limits<std::uint32_t>::max()) {
    text += " or more";
  }
  return text;
}

// The exit status of an outcome that is not Ok: kExitIoError for a port that could not be
// used, or the exit status of the adapter's failure.
int failureExitStatus(const ConsoleOutcome& outcome) {
  if (!outcome.portReason.empty()) return kExitIoError;
  return exitStatusFor(outcome.status);
}

}  // namespace

ProgressLine::ProgressLine() {
  setLineClearer(clearProgress, &progress_);
}

ProgressLine::~ProgressLine() {
  setLineClearer(nullptr, nullptr);
}

void ProgressLine::passBegun(const char* pass, std::uint32_t blocks) {
  progress_.beginPass(pass, blocks);
}

void ProgressLine::conversationBegun() {
  progress_.conversationBegun();
}

void ProgressLine::passEnded(bool complete) {
  progress_.endPass(complete);
}

int outcomeExitStatus(const ConsoleOutcome& outcome) {
  switch (outcome.result) {
    case ConsoleResult::Ok:
      return kExitOk;
    case ConsoleResult::Busy:
      return kExitLockTimeout;
    case ConsoleResult::PassFailed:
    case ConsoleResult::CheckFailed:
      return failureExitStatus(outcome);
    case ConsoleResult::VerifyMismatch:
      return kExitVerifyFailed;
    case ConsoleResult::Stopped:
      break;
  }
  // Nothing in zekucode-cli asks a run to stop; a body that stops has said why itself.
  return kExitIoError;
}

int reportOutcome(const char* command, const ConsoleOutcome& outcome) {
  for (const std::string& text : outcomeMessages(command, outcome)) message("%s", text.c_str());
  return outcomeExitStatus(outcome);
}

void reportLeftOut(const char* command, const ParseReport& report) {
  if (report.droppedOverTableLimit != 0 || report.droppedOverAddressLimit != 0) {
    message(
        "%s: records left out: %s past the table limit of %u, %s past the end of memory "
        "at 801FFFFF",
        command, leftOutCount(report.droppedOverTableLimit).c_str(),
        static_cast<unsigned>(kCodeTableCapacity),
        leftOutCount(report.droppedOverAddressLimit).c_str());
  }
}
