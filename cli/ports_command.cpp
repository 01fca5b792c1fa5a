// ports: the parallel ports this machine has, for finding the address or device to give
// --port (a card's port may sit at an odd address such as D010).
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "platform/port_names.h"

namespace {

int runPorts(CommandContext&) {
  const std::string report = describePlatformPorts();
  std::fputs(report.c_str(), stdout);
  if (!flushStandardOutput("the list", "ports")) {
    return kExitIoError;
  }
  return kExitOk;
}

bool readPorts(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("ports", arguments, 0, "", error)) return false;
  reading.run = runPorts;
  return true;
}

}  // namespace

extern const CliCommand kPortsCommand = {
    .name = "ports",
    .operands = "",
    .summary =
        "list the parallel ports: device, base address, modes, and whether\n"
        "this user may open each (and why not)",
    .options = {},
    .usesAdapter = false,
    .read = readPorts,
};
