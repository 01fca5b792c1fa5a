// check: the start-up adapter check, as the window does it at the end of its field set-up.
#include <cstdint>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "common/app_state.h"

namespace {

// Runs the adapter check as one held run on the console session and turns its outcome into an exit
// status. readCheck accepts no operands and binds runCheck as the run; the table row at the end
// makes both reachable by name.
int runCheck(CommandContext& context) {
  std::int32_t exitResult = 0;
  const ConsoleOutcome outcome = context.session->console.runHeld(
      quietConsoleEvents(), [&](HeldRun& run) { return run.checkAdapter(exitResult); });
  if (!outcome.ok()) {
    return reportOutcome("check", outcome);
  }
  if (context.options.verbose()) {
    // The mask keeps the port to the four digits %04X is meant for.
    message("check: the adapter at port %04X answers, status byte %02X",
            static_cast<unsigned>(appState.portBase & 0xFFFF), static_cast<unsigned>(exitResult));
  }
  return kExitOk;
}

bool readCheck(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("check", arguments, 0, "", error)) return false;
  reading.run = runCheck;
  return true;
}

}  // namespace

// Without extern, a const at namespace scope would be private to this source file and the command
// table could not link to it.
extern const CliCommand kCheckCommand = {
    .name = "check",
    .operands = "",
    .summary = "the start-up adapter check",
    .options = {},
    .usesAdapter = true,
    .read = readCheck,
};
