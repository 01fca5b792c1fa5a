// zekucode-cli: the code list and the adapter link from a terminal, for scripts, headless
// machines and hardware troubleshooting.
#include <cstdio>
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/standard_streams.h"

int main(int argc, char** argv) {
  takeClosedStandardDescriptors();
  CommandLine line;
  std::string error;
  if (!parseCommandLine(argc, argv, line, error)) {
    message("%s", error.c_str());
    std::fprintf(stderr, "Try '%s --help'.\n", kProgramName);
    return kExitUsage;
  }
  switch (line.action) {
    case CliAction::Help:
      std::fputs(usageText().c_str(), stdout);
      return flushStandardOutput("the usage text") ? kExitOk : kExitIoError;
    case CliAction::Version:
      std::printf("%s %s\n", kProgramName, kVersionText);
      return flushStandardOutput("the version") ? kExitOk : kExitIoError;
    case CliAction::CommandHelp:
      std::fputs(commandHelpText(*line.command).c_str(), stdout);
      return flushStandardOutput("the usage text") ? kExitOk : kExitIoError;
    case CliAction::RunCommand:
      break;
  }

  if (!line.command->usesAdapter || !line.reading.usesAdapter) {
    CommandContext context{line.options, nullptr};
    return line.reading.run(context);
  }
  AdapterSession session;
  int status = openAdapterSession(line.options, line.reading.outputs, session);
  if (status == kExitOk) {
    CommandContext context{line.options, &session};
    status = line.reading.run(context);
  }
  if (line.options.verbose()) {
    reportSimulatorCounts(session);
  }
  const int closed = closeAdapterSession(session);
  return status != kExitOk ? status : closed;
}
