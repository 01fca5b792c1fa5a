// set FILE [--exact] [--every SECONDS] [--backup BACKUP] [--verify] [-n]: CODE SET with the
// file's codes, once, or every SECONDS like AUTORUN until a stop signal; with a backup of the
// blocks it reads, a read-back of the blocks it writes, or only the read pass and what would
// change. --exact moves only the bytes the codes look at and write, not whole blocks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_file.h"
#include "cli/console_report.h"
#include "cli/repeated_runs.h"
#include "cli/standard_streams.h"
#include "cli/stop_request.h"
#include "code_list/code_interpreter.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/code_set_run.h"
#include "console_access/exact_code_set.h"
#include "memory_tools/console_values.h"
#include "memory_tools/memory_backup.h"

namespace {

enum SetOptionId { kExact, kEvery, kBackup, kVerify, kDryRun };

const OptionSpec kSetOptions[] = {
    {"exact", '\0', nullptr, kExact,
     "read only the bytes the codes test or mask, write only the bytes they write"},
    {"every", '\0', "SECONDS", kEvery,
     "CODE SET again every SECONDS (0.05 to 4294967), until a stop signal"},
    {"backup", '\0', "BACKUP", kBackup,
     "write the blocks read, as read, to BACKUP before the codes run (--every: once)"},
    {"verify", '\0', nullptr, kVerify,
     "read back what was written; exit 6 names the first address that did not take"},
    {"dry-run", 'n', nullptr, kDryRun,
     "the read pass only: print the blocks and bytes that would change; write nothing"},
};

struct SetArguments {
  const char* codeFile = nullptr;
  bool exact = false;
  std::uint32_t everyMilliseconds = 0;  // 0: once
  const char* backupFile = nullptr;
  bool verify = false;
  bool dryRun = false;
};

// The dry run's report on stdout: each block the write pass would write, and in it each byte
// the codes change, as it is and as it would be.
int printDryRun(const std::vector<ByteChange>& changes) {
  std::size_t next = 0;
  std::uint32_t blocks = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    ++blocks;
    const auto blockAddress = static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize);
    std::size_t end = next;
    while (end < changes.size() && changes[end].address < blockAddress + kBlockSize) ++end;
    const auto changed = static_cast<std::uint32_t>(end - next);
    std::printf("block %08X would be written: %u byte%s would change\n",
                static_cast<unsigned>(blockAddress), static_cast<unsigned>(changed),
                plural(changed));
    for (; next < end; ++next) {
      std::printf("  %08X  %02X -> %02X\n", static_cast<unsigned>(changes[next].address),
                  changes[next].before, changes[next].after);
    }
  }
  if (!flushStandardOutput("the dry run")) return kExitIoError;
  note("set: dry run: %u block%s read, nothing written", static_cast<unsigned>(blocks),
       plural(blocks));
  return kExitOk;
}

// The byte-exact dry run's report on stdout: each byte the run would write, as read ("--"
// when the run does not read it) and as it would be.
int printExactDryRun(const ExactCodeSetResult& result) {
  const auto written = static_cast<std::uint32_t>(result.writes.size());
  std::printf("%u byte%s would be written\n", static_cast<unsigned>(written), plural(written));
  for (const ExactWrite& write : result.writes) {
    char before[3] = "--";
    if (write.wasRead) std::snprintf(before, sizeof before, "%02X", write.asRead);
    std::printf("  %08X  %s -> %02X\n", static_cast<unsigned>(write.address), before, write.value);
  }
  if (!flushStandardOutput("the dry run")) return kExitIoError;
  const auto read = static_cast<std::uint32_t>(result.bytesRead);
  note("set: dry run: %u byte%s read, nothing written", static_cast<unsigned>(read), plural(read));
  return kExitOk;
}

// The -v line of a run that went through: what it moved.
void reportRun(const SetArguments& set, const CodeSetPlan& plan, const ExactCodeSetResult& exact,
               unsigned runNumber) {
  char run[32] = "";
  if (runNumber != 0) {
    std::snprintf(run, sizeof run, "run %u: ", runNumber);
  }
  const char* verified = set.verify ? " and verified" : "";
  if (set.exact) {
    const auto read = static_cast<std::uint32_t>(exact.bytesRead);
    const auto written = static_cast<std::uint32_t>(exact.writes.size());
    message("set: %s%u record%s, %u byte%s read, %u byte%s written%s", run,
            static_cast<unsigned>(plan.records), plural(plan.records), static_cast<unsigned>(read),
            plural(read), static_cast<unsigned>(written), plural(written), verified);
    return;
  }
  message("set: %s%u record%s, %u block%s read and written%s", run,
          static_cast<unsigned>(plan.records), plural(plan.records),
          static_cast<unsigned>(plan.blocks), plural(plan.blocks), verified);
}

// One CODE SET: the code text from the file, then parse, read pass, apply only after 0, write
// pass. runNumber is 0 for a single run.
int runCodeSetOnce(const SetArguments& set, const CommandContext& context, ProgressLine& progress,
                   bool& backupWritten, unsigned runNumber) {
  clearDirtyBlockMap();
  const int loaded = loadCodeFile(set.codeFile);
  if (loaded != kExitOk) {
    return loaded;
  }
  const CodeSetPlan plan = planCodeSet(appState.codeText);
  reportLeftOut("set", plan.report);

  bool backupFailed = false;
  const auto keepBackup = [&] {
    if (set.backupFile == nullptr || backupWritten) return true;
    // The first run that gets through its read pass keeps the blocks before any change.
    std::string error;
    if (!writeBackupOutput(set.backupFile, error)) {
      message("set: cannot write the backup: %s; nothing is written to the console", error.c_str());
      backupFailed = true;
      return false;
    }
    backupWritten = true;
    return true;
  };
  const CodeSetWrite write = set.verify ? CodeSetWrite::Verified : CodeSetWrite::Plain;
  ExactCodeSetResult exact;
  if (set.exact && set.dryRun) {
    const ConsoleOutcome outcome = context.session->console.runHeld(
        progress, [&](HeldRun& run) { return dryRunExactCodeSet(run, codeTableRecords(), exact); });
    if (!outcome.ok()) return reportOutcome("set", outcome);
    return printExactDryRun(exact);
  }
  if (set.dryRun) {
    std::vector<ByteChange> changes;
    const ConsoleOutcome outcome = context.session->console.runHeld(
        progress, [&](HeldRun& run) { return dryRunPlannedCodeSet(run, changes); });
    if (!outcome.ok()) return reportOutcome("set", outcome);
    return printDryRun(changes);
  }
  const ConsoleOutcome outcome = context.session->console.runHeld(progress, [&](HeldRun& run) {
    if (set.exact) return runExactCodeSet(run, codeTableRecords(), write, exact);
    return runPlannedCodeSet(run, keepBackup, write);
  });
  if (backupFailed) {
    return kExitCannotCreate;
  }
  if (!outcome.ok()) {
    if (runNumber != 0 && outcome.result == ConsoleResult::VerifyMismatch) {
      // The runs go on; this one's failure is said with its number.
      message("set: run %u did not verify", runNumber);
    }
    return reportOutcome("set", outcome);
  }
  if (context.options.verbose()) reportRun(set, plan, exact, runNumber);
  return kExitOk;
}

int runSet(const SetArguments& set, CommandContext& context) {
  ProgressLine progress;
  bool backupWritten = false;
  if (set.everyMilliseconds == 0) {
    return runCodeSetOnce(set, context, progress, backupWritten, 0);
  }
  const RepeatedRuns runs =
      repeatEvery(set.everyMilliseconds, progress.progress(), [&](unsigned runNumber, bool& end) {
        const int status = runCodeSetOnce(set, context, progress, backupWritten, runNumber);
        // A code file that cannot be read at all is a typo, not a passing fault.
        end = runNumber == 1 && status == kExitNoInput;
        return status;
      });
  if (context.options.verbose() && !runs.ended) {
    note("set: stopped by %s after run %u", stopSignalName(), runs.runs);
  }
  return runs.status;
}

bool readSet(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  SetArguments set;
  for (const ReadOption& option : arguments.options) {
    if (option.id == kEvery &&
        !readEveryPeriod("--every", option.value, set.everyMilliseconds, error)) {
      return false;
    }
    if (option.id == kExact) set.exact = true;
    if (option.id == kVerify) set.verify = true;
    if (option.id == kDryRun) set.dryRun = true;
    if (option.id == kBackup) {
      set.backupFile = option.value;
      reading.addOutput("set's backup", set.backupFile);
    }
  }
  if (!expectOperands("set", arguments, 1, "missing code FILE", error)) return false;
  set.codeFile = arguments.operands[0];
  if (!isStandardStream(set.codeFile)) reading.inputs.push_back({"the code file", set.codeFile});
  if (set.dryRun && (set.everyMilliseconds != 0 || set.backupFile != nullptr || set.verify)) {
    error =
        "set: -n writes nothing, so there is nothing to repeat (--every), keep (--backup) "
        "or verify (--verify)";
    return false;
  }
  if (set.exact && set.backupFile != nullptr) {
    error = "set: --exact reads no whole blocks, so there are none to keep (--backup)";
    return false;
  }
  if (set.everyMilliseconds != 0 && isStandardStream(set.codeFile)) {
    error = "set: --every reads FILE afresh at each run; standard input can be read only once";
    return false;
  }
  reading.run = [set](CommandContext& context) { return runSet(set, context); };
  return true;
}

}  // namespace

extern const CliCommand kSetCommand = {
    .name = "set",
    .operands = "FILE [--exact] [--every SECONDS] [--backup BACKUP] [--verify] [-n]",
    .summary =
        "CODE SET with the file's codes, once or every SECONDS;\n"
        "--exact moves only the bytes the codes look at and write;\n"
        "--backup keeps the blocks it reads, as read, in BACKUP;\n"
        "--verify reads the written blocks back; -n only shows what would change",
    .options = kSetOptions,
    .usesAdapter = true,
    .read = readSet,
};
