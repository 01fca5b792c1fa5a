// zekucode-cli: the code list and the adapter link from a terminal, for scripts, headless
// machines and hardware troubleshooting.
#include <cstdio>
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/file_overlap.h"
#include "cli/standard_streams.h"
#include "cli/stop_request.h"

namespace {

// A run that wrote into a pipe nobody reads went on to its end; it ends as a failed write.
int withBrokenPipe(int status) {
  if (status != kExitOk || !pipeWasBroken()) return status;
  message("a pipe it wrote to was closed by its reader");
  return kExitIoError;
}

}  // namespace

int main(int argc, char** argv) {
  takeClosedStandardDescriptors();
  catchBrokenPipe();
  CommandLine line;
  std::string error;
  const bool parsed = parseCommandLine(argc, argv, line, error);
  if (line.command != nullptr) setMessageCommand(line.command->name);
  if (!parsed) {
    message("%s", error.c_str());
    // A mistake after the command is best answered by the command's own usage.
    if (line.command != nullptr) {
      std::fprintf(stderr, "Try '%s %s --help'.\n", kProgramName, line.command->name);
    } else {
      std::fprintf(stderr, "Try '%s --help'.\n", kProgramName);
    }
    return kExitUsage;
  }
  setQuiet(line.options.quiet);
  switch (line.action) {
    case CliAction::Help:
      std::fputs(usageText().c_str(), stdout);
      return flushStandardOutput("the usage text") ? kExitOk : kExitIoError;
    case CliAction::Version:
      // As GNU tools give it: the version, then the copyright and the licence.
      std::printf(
          "%s %s\n%s\nLicence: %s <%s>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n",
          kProgramName, kVersionText, kCopyrightText, kLicenceText, kLicenceUrl);
      return flushStandardOutput("the version") ? kExitOk : kExitIoError;
    case CliAction::CommandHelp:
      std::fputs(commandHelpText(*line.command).c_str(), stdout);
      return flushStandardOutput("the usage text") ? kExitOk : kExitIoError;
    case CliAction::RunCommand:
      break;
  }

  if (isStandardStream(line.options.traceFile) && line.reading.writesStandardOutput) {
    message("--trace - and the command's output would both go to standard output");
    std::fprintf(stderr, "Try '%s %s --help'.\n", kProgramName, line.command->name);
    return kExitUsage;
  }
  const bool usesAdapter = line.command->usesAdapter && line.reading.usesAdapter;
  const int refused = refuseOutputsOntoInputs(line.options, line.reading, usesAdapter);
  if (refused != kExitOk) return refused;
  if (!usesAdapter) {
    CommandContext context{line.options, nullptr};
    return withBrokenPipe(line.reading.run(context));
  }
  AdapterSession session;
  int status = openAdapterSession(line.options, session);
  if (status == kExitOk) {
    CommandContext context{line.options, &session};
    status = line.reading.run(context);
  }
  if (line.options.verbose()) {
    reportSimulatorCounts(session);
  }
  const int closed = closeAdapterSession(session);
  return withBrokenPipe(status != kExitOk ? status : closed);
}
