// dump ADDRESS LENGTH OUT: console memory read through the read pass into a file or stdout.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/argument_values.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/memory_passes.h"
#include "common/app_state.h"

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
  AdapterSession& session = *context.session;
  AttachedProgress attached(session);
  Progress& progress = attached.progress();

  const std::uint32_t offset = dump.range.address - kConsoleMemoryBase;
  StatusCode status = kStatusOk;
  {
    const ExclusivePortUse use(appState.portBase);
    if (!heldForTheRun(use, "dump")) {
      return kExitLockTimeout;
    }
    status = readRange(commandBlockPasses("dump", session, progress), {offset, dump.range.length});
  }
  if (status != kStatusOk) {
    return failureExitStatus(session, status);
  }

  const bool toStdout = std::strcmp(dump.output, "-") == 0;
  std::FILE* out = stdout;
  if (toStdout) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
  } else {
    out = std::fopen(dump.output, "wb");
    if (out == nullptr) {
      message("dump: cannot create %s: %s", dump.output, std::strerror(errno));
      return kExitCannotCreate;
    }
  }
  const std::size_t written = std::fwrite(appState.memoryImage + offset, 1, dump.range.length, out);
  bool failed = written != dump.range.length || std::fflush(out) != 0 || std::ferror(out) != 0;
  int error = errno;
  if (!toStdout && std::fclose(out) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (failed) {
    message("dump: cannot write %s: %s", toStdout ? "to stdout" : dump.output,
            std::strerror(error));
    return kExitIoError;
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
