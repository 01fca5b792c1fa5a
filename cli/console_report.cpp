// Progress and failure messages of the adapter commands, from the console layer's events and
// outcomes.
#include "cli/console_report.h"

#include <limits>
#include <string>

#include "cli/cli_messages.h"
#include "common/app_state.h"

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

// Before the status text of a failed pass or check: the port's own reason, when the port
// could not be used, since that is why the adapter did not answer.
void sayPortReason(const ConsoleOutcome& outcome) {
  if (outcome.portReason.empty()) return;
  message("port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF),
          outcome.portReason.c_str());
}

// After a failed pass or check: kExitIoError for a port that could not be used, or the exit
// status of the adapter's failure.
int failureExitStatus(const ConsoleOutcome& outcome) {
  const unsigned port = static_cast<unsigned>(appState.portBase & 0xFFFF);
  if (!outcome.portReason.empty()) return kExitIoError;
  if (port == 0) {
    message("the port text '%s' reads as port 0, which selects no port", appState.portText);
  }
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

int reportOutcome(const char* command, const ConsoleOutcome& outcome) {
  switch (outcome.result) {
    case ConsoleResult::Ok:
      return kExitOk;
    case ConsoleResult::Busy:
      message("%s: %s", command, outcome.portReason.c_str());
      return kExitLockTimeout;
    case ConsoleResult::PassFailed:
      sayPortReason(outcome);
      if (const char* text = statusText(outcome.status)) {
        message("%s: %s pass, block %08X: %s", command, outcome.pass,
                static_cast<unsigned>(outcome.blockAddress), text);
      }
      return failureExitStatus(outcome);
    case ConsoleResult::CheckFailed:
      sayPortReason(outcome);
      message("%s: port %04X: %s", command, static_cast<unsigned>(appState.portBase & 0xFFFF),
              statusText(outcome.status));
      return failureExitStatus(outcome);
    case ConsoleResult::VerifyMismatch:
      message("%s: verify failed at %08X: wrote %02X, read back %02X", command,
              static_cast<unsigned>(outcome.mismatchAddress), static_cast<unsigned>(outcome.wrote),
              static_cast<unsigned>(outcome.readBack));
      return kExitVerifyFailed;
    case ConsoleResult::Stopped:
      break;
  }
  // Nothing in zekucode-cli asks a run to stop; a body that stops has said why itself.
  return kExitIoError;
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
