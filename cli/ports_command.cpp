// ports: the parallel ports this machine has, for finding the address or device to give
// --port (a card's port may sit at an odd address such as D010).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "platform/port_names.h"

namespace {

int runPorts(CommandContext&) {
  const std::string report = describePlatformPorts();
  std::fputs(report.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    message("ports: cannot write the list: %s", std::strerror(errno));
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
