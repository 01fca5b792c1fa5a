// dump ADDRESS LENGTH OUT: console memory read through the read pass into a file (written whole
// and renamed into place) or stdout.
#include <span>
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/memory_access.h"
#include "console_access/span_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/saved_file.h"

namespace {

// Parsing and running are kept apart: readDump turns the operands into this struct and stores a
// copy in reading.run, which main calls once the adapter session is open. runDump then collects
// the whole range in memory before it touches the output, so a failed console read leaves the
// output as it was.
struct DumpArguments {
  MemoryRange range{};
  // Borrowed from the operand text, not copied, so that text has to outlive the stored run.
  const char* output = nullptr;  // "-" is stdout
};

int runDump(const DumpArguments& dump, CommandContext& context) {
  ProgressLine progress;
  std::vector<std::uint8_t> bytes(dump.range.length);
  const ConsoleOutcome outcome = context.session->console.runHeld(
      progress, [&](HeldRun& run) { return readRange(run, dump.range, bytes); });
  if (!outcome.ok()) {
    return reportOutcome("dump", outcome);
  }

  // A file is written whole and renamed into place: a full disk leaves no part of a dump.
  std::string error;
  const FileWrite written =
      writeOutputFile(dump.output, bytes, error, NonRegularTarget::WriteAsStream);
  if (written != FileWrite::Done) {
    message("dump: %s", error.c_str());
    // An output that could not be created gets its own exit status, so a script can tell it from
    // other write failures.
    return written == FileWrite::NotCreated ? kExitCannotCreate : kExitIoError;
  }
  if (context.options.verbose()) {
    // The same range is planned again just for this message, so the count is of planned commands,
    // not a tally of those sent.
    const std::uint32_t commands =
        planRead({{dump.range.offset, dump.range.length}}, context.session->console.wholeBlocks())
            .commandCount();
    // The range holds an offset, so the base is added back: offset 1200 is shown as 80001200.
    message("dump: %X bytes from %08X, %u read command%s, to %s",
            static_cast<unsigned>(dump.range.length),
            static_cast<unsigned>(kConsoleMemoryBase + dump.range.offset),
            static_cast<unsigned>(commands), plural(commands), outputName(dump.output).c_str());
  }
  return kExitOk;
}

bool readDump(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("dump", arguments, 3, "needs ADDRESS LENGTH OUT", error)) return false;
  const auto& operands = arguments.operands;
  DumpArguments dump;
  if (!readConsoleRange("dump", operands[0], operands[1], dump.range, error)) return false;
  dump.output = operands[2];
  // Registered here so that main can compare it with the run's other files before the run starts.
  reading.addOutput("dump's output", dump.output);
  reading.run = [dump](CommandContext& context) { return runDump(dump, context); };
  return true;
}

}  // namespace

extern const CliCommand kDumpCommand = {
    .name = "dump",
    .operands = "ADDRESS LENGTH OUT",
    .summary =
        "read console memory to the file OUT (- for stdout);\n"
        "ADDRESS and LENGTH in hex, inside 80000000-801FFFFF",
    .options = {},
    .usesAdapter = true,
    .read = readDump,
};
