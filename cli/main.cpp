// zekucode-cli: the code list and the adapter link from a terminal, for scripts, headless
// machines and hardware troubleshooting.
#include <cstdio>
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/standard_streams.h"

int main(int argc, char** argv) {
  takeClosedStandardDescriptors();
  CliOptions options;
  std::string error;
  if (!parseArguments(argc, argv, options, error)) {
    message("%s", error.c_str());
    std::fprintf(stderr, "Try '%s --help'.\n", kProgramName);
    return kExitUsage;
  }
  switch (options.command) {
    case CliCommand::Help:
      std::fputs(kUsageText, stdout);
      return flushStandardOutput("the usage text") ? kExitOk : kExitIoError;
    case CliCommand::Version:
      std::printf("%s %s\n", kProgramName, kVersionText);
      return flushStandardOutput("the version") ? kExitOk : kExitIoError;
    case CliCommand::Parse:
      return runParseCommand(options);
    case CliCommand::Set:
    case CliCommand::Check:
    case CliCommand::Dump:
      break;
  }

  AdapterSession session;
  int status = openAdapterSession(options, session);
  if (status == kExitOk) {
    switch (options.command) {
      case CliCommand::Set:
        status = runSetCommand(options, session);
        break;
      case CliCommand::Check:
        status = runCheckCommand(options, session);
        break;
      default:
        status = runDumpCommand(options, session);
        break;
    }
  }
  if (options.verbose) {
    reportSimulatorCounts(session);
  }
  const int closed = closeAdapterSession(session);
  return status != kExitOk ? status : closed;
}
