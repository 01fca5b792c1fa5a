// set FILE [--every SECONDS]: CODE SET with the file's codes, once, or every SECONDS like
// AUTORUN until SIGINT or SIGTERM.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "cli/adapter_passes.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_file.h"
#include "cli/stop_request.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "common/number_text.h"

namespace {

// The auto-run period is kept in milliseconds in 32 bits.
constexpr std::uint32_t kMaxEverySeconds = 0xFFFFFFFFu / 1000;

enum SetOptionId { kEvery };

const OptionSpec kSetOptions[] = {
    {"every", '\0', "SECONDS", kEvery,
     "CODE SET again every SECONDS (1 to 4294967), until SIGINT or SIGTERM"},
};

struct SetArguments {
  const char* codeFile = nullptr;
  std::uint32_t everySeconds = 0;  // 0: once
};

// One CODE SET: the code text from the file, then parse, read pass, apply only after 0, write
// pass. runNumber is 0 for a single run.
int runCodeSetOnce(const SetArguments& set, const CommandContext& context, Progress& progress,
                   unsigned runNumber) {
  AdapterSession& session = *context.session;
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  const int loaded = loadCodeFile(set.codeFile);
  if (loaded != kExitOk) {
    return loaded;
  }
  const ParseReport report = parseCodeText();
  reportLeftOut("set", report);
  const std::uint32_t blocks = countDirtyBlocks();

  const ExclusivePortUse use(appState.portBase);
  if (!heldForTheRun(use, "set")) {
    return kExitLockTimeout;
  }
  StatusCode status = runPass("set", "read", readDirtyBlocks, session, progress, blocks);
  if (status == kStatusOk) {
    applyCodes();
    status = runPass("set", "write", writeDirtyBlocks, session, progress, blocks);
  }
  if (status != kStatusOk) {
    return failureExitStatus(session, status);
  }
  if (context.options.verbose()) {
    char run[32] = "";
    if (runNumber != 0) {
      std::snprintf(run, sizeof run, "run %u: ", runNumber);
    }
    message("set: %s%u record%s, %u block%s read and written", run,
            static_cast<unsigned>(appState.codeTable.count), plural(appState.codeTable.count),
            static_cast<unsigned>(blocks), plural(blocks));
  }
  return kExitOk;
}

int runSet(const SetArguments& set, CommandContext& context) {
  AttachedProgress attached(*context.session);
  Progress& progress = attached.progress();
  if (set.everySeconds == 0) {
    return runCodeSetOnce(set, context, progress, 0);
  }

  catchStopSignals();
  const auto period = std::chrono::seconds(set.everySeconds);
  unsigned runNumber = 1;
  auto started = std::chrono::steady_clock::now();
  int status = runCodeSetOnce(set, context, progress, runNumber);
  if (status == kExitNoInput) {
    return status;  // a code file that cannot be read at all is a typo, not a passing fault
  }
  for (;;) {
    // A timer ticks on whole periods; after a failure the next run is a whole period away.
    const auto deadline =
        status == kExitOk ? started + period : std::chrono::steady_clock::now() + period;
    if (waitForStopOrDeadline(deadline)) {
      break;
    }
    started = std::chrono::steady_clock::now();
    status = runCodeSetOnce(set, context, progress, ++runNumber);
  }
  if (context.options.verbose()) {
    message("set: stopped by %s after run %u", stopSignalName(), runNumber);
  }
  return status;
}

bool readSet(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  SetArguments set;
  for (const ReadOption& option : arguments.options) {
    if (option.id == kEvery && (!readStrictDecimal(option.value, set.everySeconds) ||
                                set.everySeconds == 0 || set.everySeconds > kMaxEverySeconds)) {
      error = std::string("--every: '") + option.value + "' is not a number of seconds from 1 to " +
              std::to_string(kMaxEverySeconds);
      return false;
    }
  }
  if (!expectOperands("set", arguments, 1, "missing code FILE", error)) return false;
  set.codeFile = arguments.operands[0];
  if (set.everySeconds != 0 && std::strcmp(set.codeFile, "-") == 0) {
    error = "set: --every reads FILE afresh at each run; standard input can be read only once";
    return false;
  }
  reading.run = [set](CommandContext& context) { return runSet(set, context); };
  return true;
}

}  // namespace

extern const CliCommand kSetCommand = {
    .name = "set",
    .operands = "FILE [--every SECONDS]",
    .summary = "CODE SET with the file's codes, once or every SECONDS",
    .options = kSetOptions,
    .usesAdapter = true,
    .read = readSet,
};
