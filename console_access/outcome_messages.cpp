// The messages of a held run's outcome, from the status texts and the port in appState.
#include "console_access/outcome_messages.h"

#include <cstdarg>
#include <cstdio>

#include "common/app_state.h"
#include "common/status_text.h"

namespace {

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

unsigned portNumber() {
  return static_cast<unsigned>(appState.portBase & 0xFFFF);
}

// Before the status text of a failed pass or check: the port's own reason, when the port
// could not be used, since that is why the adapter did not answer.
void sayPortReason(const ConsoleOutcome& outcome, std::vector<std::string>& messages) {
  if (outcome.portReason.empty()) return;
  messages.push_back(formatted("port %04X: %s", portNumber(), outcome.portReason.c_str()));
}

// After a failed pass or check on a port that was usable: a port text that selects no port
// is the likelier reason than the adapter.
void sayPortZero(const ConsoleOutcome& outcome, std::vector<std::string>& messages) {
  if (!outcome.portReason.empty() || portNumber() != 0) return;
  messages.push_back(
      formatted("the port text '%s' reads as port 0, which selects no port", appState.portText));
}

}  // namespace

std::vector<std::string> outcomeMessages(const char* command, const ConsoleOutcome& outcome) {
  std::vector<std::string> messages;
  switch (outcome.result) {
    case ConsoleResult::Ok:
    case ConsoleResult::Stopped:
      break;
    case ConsoleResult::Busy:
      messages.push_back(formatted("%s: %s", command, outcome.portReason.c_str()));
      break;
    case ConsoleResult::PassFailed:
      sayPortReason(outcome, messages);
      if (const char* text = statusText(outcome.status)) {
        messages.push_back(formatted("%s: %s pass, block %08X: %s", command, outcome.pass,
                                     static_cast<unsigned>(outcome.blockAddress), text));
      }
      sayPortZero(outcome, messages);
      break;
    case ConsoleResult::CheckFailed:
      sayPortReason(outcome, messages);
      messages.push_back(
          formatted("%s: port %04X: %s", command, portNumber(), statusText(outcome.status)));
      sayPortZero(outcome, messages);
      break;
    case ConsoleResult::VerifyMismatch:
      messages.push_back(formatted("%s: verify failed at %08X: wrote %02X, read back %02X", command,
                                   static_cast<unsigned>(outcome.mismatchAddress),
                                   static_cast<unsigned>(outcome.wrote),
                                   static_cast<unsigned>(outcome.readBack)));
      break;
  }
  return messages;
}
