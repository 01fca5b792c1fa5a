// watch ADDRESS LENGTH | --list FILE [--every SECONDS]: a stretch of console memory shown as a
// hex view, or the entries of a watch list with their frozen values held, read every SECONDS
// until a stop signal between reads.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/hex_view.h"
#include "cli/repeated_runs.h"
#include "cli/standard_streams.h"
#include "cli/stop_request.h"
#include "cli/watch_list_file.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/memory_access.h"
#include "console_access/watch_period.h"
#include "memory_tools/console_values.h"
#include "memory_tools/watch_list.h"

namespace {

// Shows console memory again and again, either as a plain range or as the rows of a watch list.
// readWatch settles which of the two it is, loads a list at once, and leaves a closure that calls
// runWatch. There repeatEvery drives a lambda that makes one held run, checks its outcome and only
// then prints. The byte buffer and the printer live across the reads, while the WatchPeriod that
// carries values from the run to the rows is fresh for each read.
enum WatchOptionId { kEvery, kList };

const OptionSpec kWatchOptions[] = {
    {"every", '\0', "SECONDS", kEvery, "read again every SECONDS (default 1, down to 0.05)"},
    {"list", '\0', "FILE", kList, "the entries of a watch list instead of a range"},
};

struct WatchArguments {
  MemoryRange range{};
  std::vector<WatchEntry> entries;  // --list
  bool listed = false;
  std::uint32_t everyMilliseconds = 1000;
};

// One row per entry: "Lives       801F1234     9 (0x09)  frozen, was 2", the names, the
// decimal values and the hex values each in a column.
std::vector<std::string> watchListRows(const std::vector<WatchEntry>& entries,
                                       const WatchPeriod& period) {
  // The widths need a pass of their own, since the first row can only be padded once the longest
  // name and the widest type are known. With the names Lives and Health the width is 6, so Lives
  // gets one space more.
  std::size_t nameWidth = 0;
  std::size_t decimalWidth = 0;
  for (const WatchEntry& entry : entries) {
    nameWidth = std::max(nameWidth, entry.name.size());
    decimalWidth = std::max(decimalWidth, decimalValueWidth(entry.type));
  }
  std::vector<std::string> rows;
  // The period's values and valuesRead are indexed like entries, so the period has to come from a
  // run over this same list in the same order.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WatchEntry& entry = entries[i];
    const std::uint32_t value = period.values[i];
    char address[16];
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(entry.address));
    const std::string decimal = decimalValueText(value, entry.type);
    std::string row = entry.name + std::string(nameWidth - entry.name.size(), ' ') + "  " +
                      address + "  " + std::string(decimalWidth - decimal.size(), ' ') + decimal;
    row += " (" + hexValueText(value, entry.type.bytes) + ")";
    // An entry that is not frozen ends after its hex value. For a frozen one the padding is 2 * (4
    // - 1) = 6 spaces with one byte and none with four.
    if (entry.frozenValue) {
      // The marks line up after the widest hex, eight digits.
      row += std::string(2 * (4 - entry.type.bytes), ' ') + "  frozen";
      // The row shows values[i], while this compares what was found in the console before. An
      // entry frozen at 9 that was read as 2 gets ", was 2"; one that still held 9 gets the bare
      // mark.
      if (period.valuesRead[i] != *entry.frozenValue) {
        row += ", was " + decimalValueText(period.valuesRead[i], entry.type);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

int runWatch(const WatchArguments& watch, CommandContext& context) {
  ProgressLine progress;
  ViewPrinter printer(stdout);
  // A list's entries may lie anywhere in memory, so its buffer is as large as all of memory; a
  // range needs only its own length.
  std::vector<std::uint8_t> bytes(watch.listed ? kMemoryImageSize : watch.range.length);
  const MemoryRange range = watch.range;
  const RepeatedRuns runs =
      repeatEvery(watch.everyMilliseconds, progress.progress(), [&](unsigned number, bool& end) {
        // Held for one period at a time: between them another program may use the adapter.
        WatchPeriod period;
        const ConsoleOutcome outcome =
            context.session->console.runHeld(progress, [&](HeldRun& run) {
              return watch.listed ? runWatchPeriod(run, watch.entries, bytes, period)
                                  : readRange(run, range, bytes);
            });
        // A failed read returns before anything is printed, because the buffer may not hold a full
        // view. It leaves end untouched, so whether the reads go on is up to repeatEvery.
        if (!outcome.ok()) {
          return reportOutcome("watch", outcome);
        }
        if (watch.listed && context.options.verbose()) {
          message("watch: read %u: %u byte%s read, %u written", number,
                  static_cast<unsigned>(period.bytesRead), plural(period.bytesRead),
                  static_cast<unsigned>(period.bytesWritten));
        }
        // The progress line goes first, so that the view does not start in the middle of it on a
        // terminal.
        progress.progress().clear();
        const bool printed = watch.listed ? printer.printRows(watchListRows(watch.entries, period))
                                          : printer.print(kConsoleMemoryBase + range.offset,
                                                          bytes.data(), range.length);
        if (!printed) {
          // Nobody reads a view that cannot be written.
          message("watch: cannot write the view: %s", std::strerror(errno));
          // Setting end stops the repetition, which the returned status alone does not ask for.
          end = true;
          return kExitIoError;
        }
        return kExitOk;
      });
  // stopSignalName gives null while nothing has requested a stop, so the note is kept to runs that
  // did not end by themselves.
  if (context.options.verbose() && !runs.ended) {
    note("watch: stopped by %s after read %u", stopSignalName(), runs.runs);
  }
  return runs.status;
}

bool readWatch(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  WatchArguments watch;
  const char* listPath = nullptr;
  for (const ReadOption& option : arguments.options) {
    if (option.id == kEvery &&
        !readEveryPeriod("--every", option.value, watch.everyMilliseconds, error)) {
      return false;
    }
    if (option.id == kList) listPath = option.value;
  }
  if (listPath != nullptr) {
    if (!expectOperands("watch", arguments, 0, "", error)) {
      error += " (--list takes the place of ADDRESS LENGTH)";
      return false;
    }
    // The list is read before the adapter is opened: a bad line sends nothing to it.
    int status = kExitOk;
    std::optional<std::vector<WatchEntry>> entries = loadWatchList("watch", listPath, status);
    // loadWatchList has already printed its message. Returning true with a run that only hands
    // back the status keeps its exit code and adds no second error, and clearing usesAdapter says
    // that no adapter is needed for that.
    if (!entries) {
      reading.usesAdapter = false;
      reading.run = [status](CommandContext&) { return status; };
      return true;
    }
    watch.entries = std::move(*entries);
    watch.listed = true;
  } else {
    if (!expectOperands("watch", arguments, 2, "needs ADDRESS LENGTH, or --list FILE", error)) {
      return false;
    }
    if (!readConsoleRange("watch", arguments.operands[0], arguments.operands[1], watch.range,
                          error)) {
      return false;
    }
  }
  // The closure owns a copy of the entries, so nothing in the run refers back to this function's
  // locals.
  reading.run = [watch](CommandContext& context) { return runWatch(watch, context); };
  return true;
}

}  // namespace

extern const CliCommand kWatchCommand = {
    .name = "watch",
    .operands = "ADDRESS LENGTH | --list FILE [--every SECONDS]",
    .summary =
        "hex view of LENGTH bytes, or the entries of a watch\n"
        "list (frozen ones held), read every SECONDS (default 1):\n"
        "in place on a terminal, time-stamped lines otherwise",
    .options = kWatchOptions,
    .usesAdapter = true,
    .read = readWatch,
};
