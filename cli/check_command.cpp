// check: the start-up adapter check, as the window does it at the end of its field set-up.
#include <cstdint>

#include "adapter_link/adapter_check.h"
#include "adapter_link/nibble_link.h"
#include "cli/adapter_passes.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "common/app_state.h"

namespace {

int runCheck(CommandContext& context) {
  const ExclusivePortUse use(appState.portBase);
  if (!heldForTheRun(use, "check")) {
    return kExitLockTimeout;
  }
  selectPort(appState.portBase);
  std::int32_t exitResult = 0;
  const StatusCode status = checkAdapterResponds(&exitResult);
  if (status != kStatusOk) {
    message("check: port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF),
            statusText(status));
    return failureExitStatus(*context.session, status);
  }
  if (context.options.verbose()) {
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

extern const CliCommand kCheckCommand = {
    .name = "check",
    .operands = "",
    .summary = "the start-up adapter check",
    .options = {},
    .usesAdapter = true,
    .read = readCheck,
};
