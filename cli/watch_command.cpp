// watch ADDRESS LENGTH [--every SECONDS]: a stretch of console memory read every SECONDS and
// shown as a hex view, until a stop signal between reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/argument_values.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/hex_view.h"
#include "cli/repeated_runs.h"
#include "cli/stop_request.h"
#include "common/app_state.h"
#include "console_access/memory_access.h"

namespace {

enum WatchOptionId { kEvery };

const OptionSpec kWatchOptions[] = {
    {"every", '\0', "SECONDS", kEvery, "read again every SECONDS (default 1, down to 0.05)"},
};

struct WatchArguments {
  ConsoleRange range;
  std::uint32_t everyMilliseconds = 1000;
};

int runWatch(const WatchArguments& watch, CommandContext& context) {
  ProgressLine progress;
  HexViewPrinter printer(stdout);
  std::vector<std::uint8_t> bytes(watch.range.length);
  const MemoryRange range{watch.range.address - kConsoleMemoryBase, watch.range.length};
  const RepeatedRuns runs =
      repeatEvery(watch.everyMilliseconds, progress.progress(), [&](unsigned, bool& end) {
        // Held for one read at a time: between reads another program may use the adapter.
        const ConsoleOutcome outcome = context.session->console.runHeld(
            progress, [&](HeldRun& run) { return readRange(run, range, bytes); });
        if (!outcome.ok()) {
          return reportOutcome("watch", outcome);
        }
        progress.progress().clear();
        if (!printer.print(watch.range.address, bytes.data(), range.length)) {
          // Nobody reads a view that cannot be written.
          message("watch: cannot write the view: %s", std::strerror(errno));
          end = true;
          return kExitIoError;
        }
        return kExitOk;
      });
  if (context.options.verbose() && !runs.ended) {
    note("watch: stopped by %s after read %u", stopSignalName(), runs.runs);
  }
  return runs.status;
}

bool readWatch(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("watch", arguments, 2, "needs ADDRESS LENGTH", error)) return false;
  WatchArguments watch;
  if (!readConsoleRange("watch", arguments.operands[0], arguments.operands[1], watch.range,
                        error)) {
    return false;
  }
  for (const ReadOption& option : arguments.options) {
    if (option.id == kEvery && !readEveryPeriod(option.value, watch.everyMilliseconds, error)) {
      return false;
    }
  }
  reading.run = [watch](CommandContext& context) { return runWatch(watch, context); };
  return true;
}

}  // namespace

extern const CliCommand kWatchCommand = {
    .name = "watch",
    .operands = "ADDRESS LENGTH [--every SECONDS]",
    .summary =
        "hex view of LENGTH bytes, read every SECONDS (default 1):\n"
        "in place on a terminal, time-stamped lines otherwise",
    .options = kWatchOptions,
    .usesAdapter = true,
    .read = readWatch,
};
