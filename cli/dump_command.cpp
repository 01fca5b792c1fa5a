// dump ADDRESS LENGTH OUT: console memory read through the read pass into a file (written whole
// and renamed into place) or stdout.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/argument_values.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "common/app_state.h"
#include "console_access/memory_access.h"
#include "memory_tools/saved_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct DumpArguments {
  ConsoleRange range;
  const char* output = nullptr;  // "-" is stdout
};

int runDump(const DumpArguments& dump, CommandContext& context) {
  ProgressLine progress;
  std::vector<std::uint8_t> bytes(dump.range.length);
  const MemoryRange range{dump.range.address - kConsoleMemoryBase, dump.range.length};
  const ConsoleOutcome outcome = context.session->console.runHeld(
      progress, [&](HeldRun& run) { return readRange(run, range, bytes); });
  if (!outcome.ok()) {
    return reportOutcome("dump", outcome);
  }

  const bool toStdout = std::strcmp(dump.output, "-") == 0;
  if (toStdout) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      message("dump: cannot write to stdout: %s", std::strerror(errno));
      return kExitIoError;
    }
  } else {
    // Written whole and renamed into place: a full disk leaves no part of a dump behind.
    std::string error;
    const FileWrite written =
        writeFileReplacing(dump.output, bytes, error, NonRegularTarget::WriteAsStream);
    if (written != FileWrite::Done) {
      message("dump: %s", error.c_str());
      return written == FileWrite::NotCreated ? kExitCannotCreate : kExitIoError;
    }
  }
  if (context.options.verbose()) {
    message("dump: %X bytes from %08X, %u blocks read, to %s",
            static_cast<unsigned>(dump.range.length), static_cast<unsigned>(dump.range.address),
            static_cast<unsigned>(countDirtyBlocks()), toStdout ? "stdout" : dump.output);
  }
  return kExitOk;
}

bool readDump(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("dump", arguments, 3, "needs ADDRESS LENGTH OUT", error)) return false;
  const auto& operands = arguments.operands;
  DumpArguments dump;
  if (!readConsoleRange("dump", operands[0], operands[1], dump.range, error)) return false;
  dump.output = operands[2];
  if (std::strcmp(dump.output, "-") != 0) reading.outputs.push_back({"dump's output", dump.output});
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
