// Progress and failure messages of the adapter commands, from the console layer's events and
// outcomes.
#include "cli/console_report.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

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

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Before the status text of a failed pass or check: the port's own reason, when the port
// could not be used, since that is why the adapter did not answer.
void sayPortReason(const ConsoleOutcome& outcome, std::vector<std::string>& messages) {
  if (outcome.portReason.empty()) return;
  messages.push_back(formatted("port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF),
                               outcome.portReason.c_str()));
}

// After a failed pass or check: kExitIoError for a port that could not be used, or the exit
// status of the adapter's failure.
int failureExitStatus(const ConsoleOutcome& outcome, std::vector<std::string>& messages) {
  const unsigned port = static_cast<unsigned>(appState.portBase & 0xFFFF);
  if (!outcome.portReason.empty()) return kExitIoError;
  if (port == 0) {
    messages.push_back(
        formatted("the port text '%s' reads as port 0, which selects no port", appState.portText));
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

int outcomeMessages(const char* command, const ConsoleOutcome& outcome,
                    std::vector<std::string>& messages) {
  switch (outcome.result) {
    case ConsoleResult::Ok:
      return kExitOk;
    case ConsoleResult::Busy:
      messages.push_back(formatted("%s: %s", command, outcome.portReason.c_str()));
      return kExitLockTimeout;
    case ConsoleResult::PassFailed:
      sayPortReason(outcome, messages);
      if (const char* text = statusText(outcome.status)) {
        messages.push_back(formatted("%s: %s pass, block %08X: %s", command, outcome.pass,
                                     static_cast<unsigned>(outcome.blockAddress), text));
      }
      return failureExitStatus(outcome, messages);
    case ConsoleResult::CheckFailed:
      sayPortReason(outcome, messages);
      messages.push_back(formatted("%s: port %04X: %s", command,
                                   static_cast<unsigned>(appState.portBase & 0xFFFF),
                                   statusText(outcome.status)));
      return failureExitStatus(outcome, messages);
    case ConsoleResult::VerifyMismatch:
      messages.push_back(formatted("%s: verify failed at %08X: wrote %02X, read back %02X", command,
                                   static_cast<unsigned>(outcome.mismatchAddress),
                                   static_cast<unsigned>(outcome.wrote),
                                   static_cast<unsigned>(outcome.readBack)));
      return kExitVerifyFailed;
    case ConsoleResult::Stopped:
      break;
  }
  // Nothing in zekucode-cli asks a run to stop; a body that stops has said why itself.
  return kExitIoError;
}

int reportOutcome(const char* command, const ConsoleOutcome& outcome) {
  std::vector<std::string> messages;
  const int status = outcomeMessages(command, outcome, messages);
  for (const std::string& text : messages) message("%s", text.c_str());
  return status;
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
