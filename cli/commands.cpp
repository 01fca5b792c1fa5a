// parse, set (once or --every), check and dump, over the same parser, interpreter and link
// as the window programs.
#include "cli/commands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "adapter_link/adapter_check.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "cli/cli_messages.h"
#include "cli/code_file.h"
#include "cli/progress.h"
#include "cli/stop_request.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// What the status report needs to say which block failed: the passes hand it nothing but the
// code, so the command leaves the rest here before each pass.
struct PassContext {
  const char* command = "";
  const char* pass = "";
  const ObservedPort* port = nullptr;
  std::uint32_t conversationsBefore = 0;
};

PassContext passContext;
Progress* activeProgress = nullptr;

void clearProgressLine() {
  if (activeProgress != nullptr) {
    activeProgress->clear();
  }
}

void progressConversationBegun(void* progress) {
  static_cast<Progress*>(progress)->conversationBegun();
}

const char* plural(std::uint32_t count) {
  return count == 1 ? "" : "s";
}

std::uint32_t countDirtyBlocks() {
  std::uint32_t count = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    count += appState.dirtyBlockMap[block] != 0 ? 1 : 0;
  }
  return count;
}

// The console address of the n-th (from 1) dirty block, or of the first when n is 0.
std::uint32_t dirtyBlockAddress(std::uint32_t n) {
  std::uint32_t seen = 0;
  std::uint32_t last = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] != 0) {
      last = kConsoleMemoryBase + static_cast<std::uint32_t>(block * kBlockSize);
      if (++seen >= n) {
        break;
      }
    }
  }
  return last;
}

// The status-report operation the passes get: the status text, with the pass and the block.
void reportPassStatus(StatusCode code) {
  const char* text = statusText(code);
  if (text == nullptr) {
    return;
  }
  // Every conversation of a pass begins with its synchronisation, so the count of those begun
  // in this pass is the number of the block that failed.
  const std::uint32_t conversation =
      passContext.port->conversationsBegun() - passContext.conversationsBefore;
  message("%s: %s pass, block %08X: %s", passContext.command, passContext.pass,
          static_cast<unsigned>(dirtyBlockAddress(conversation)), text);
}

// Turns a failed pass or check into the exit status, after the port's own reason if it has
// one: a port that could not be claimed is a device error, not a silent adapter.
int failureExitStatus(const AdapterSession& session, StatusCode code) {
  const char* reason = session.port->failureReason();
  if (reason != nullptr && reason[0] != '\0') {
    message("port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF), reason);
    return kExitIoError;
  }
  if ((appState.portBase & 0xFFFF) == 0) {
    message("the port text '%s' reads as port 0, which selects no port", appState.portText);
  }
  return exitStatusFor(code);
}

StatusCode runPass(const char* command, const char* name, StatusCode (*pass)(PassFailureHandler),
                   AdapterSession& session, Progress& progress, std::uint32_t blocks) {
  passContext = {command, name, session.port.get(), session.port->conversationsBegun()};
  progress.beginPass(name, blocks);
  const StatusCode status = pass(reportPassStatus);
  progress.endPass(status == kStatusOk);
  return status;
}

// The progress line of one command, hooked to the port and to the messages for as long as
// the command runs, and unhooked before it goes away.
class AttachedProgress {
 public:
  explicit AttachedProgress(AdapterSession& session) : session_(session) {
    activeProgress = &progress_;
    setLineClearer(clearProgressLine);
    session_.port->onConversationBegin(progressConversationBegun, &progress_);
  }
  ~AttachedProgress() {
    session_.port->onConversationBegin(nullptr, nullptr);
    setLineClearer(nullptr);
    activeProgress = nullptr;
  }
  AttachedProgress(const AttachedProgress&) = delete;
  AttachedProgress& operator=(const AttachedProgress&) = delete;

  Progress& progress() { return progress_; }

 private:
  AdapterSession& session_;
  Progress progress_;
};

// The parser's counts stop at the largest 32-bit value rather than wrap; that one is a floor.
std::string leftOutCount(std::uint32_t count) {
  std::string text = std::to_string(count);
  if (count == std::numeric_limits<std::uint32_t>::max()) {
    text += " or more";
  }
  return text;
}

void reportLeftOut(const char* command, const ParseReport& report) {
  if (report.droppedOverTableLimit != 0 || report.droppedOverAddressLimit != 0) {
    message(
        "%s: records left out: %s past the table limit of %u, %s past the end of memory "
        "at 801FFFFF",
        command, leftOutCount(report.droppedOverTableLimit).c_str(),
        static_cast<unsigned>(kCodeTableCapacity),
        leftOutCount(report.droppedOverAddressLimit).c_str());
  }
}

// A run holds the adapter from its first conversation to its last; another process's run on
// the same adapter (the same memory file, with --sim) waits for it a bounded time.
bool heldForTheRun(const ExclusivePortUse& use, const char* command) {
  if (use.held()) {
    return true;
  }
  const PortDevice* device = currentPortDevice();
  message("%s: %s", command, device != nullptr ? device->failureReason() : "the adapter is busy");
  return false;
}

// One CODE SET: the code text from the file, then parse, read pass, apply only after 0, write
// pass. runNumber is 0 for a single run.
int runCodeSetOnce(const CliOptions& options, AdapterSession& session, Progress& progress,
                   unsigned runNumber) {
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  const int loaded = loadCodeFile(options.codeFile);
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
  if (options.verbose) {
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

}  // namespace

int runParseCommand(const CliOptions& options) {
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  const int loaded = loadCodeFile(options.codeFile);
  if (loaded != kExitOk) {
    return loaded;
  }
  const ParseReport report = parseCodeText();
  for (std::uint32_t i = 0; i < appState.codeTable.count; ++i) {
    const CodeRecord& record = appState.codeTable.records[i];
    std::printf("%02X %06X %04X\n", static_cast<unsigned>(record.type),
                static_cast<unsigned>(record.address), static_cast<unsigned>(record.value));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    message("parse: cannot write the records: %s", std::strerror(errno));
    return kExitIoError;
  }
  const bool leftOut = report.droppedOverTableLimit != 0 || report.droppedOverAddressLimit != 0;
  if (options.verbose || leftOut) {
    const std::uint32_t blocks = countDirtyBlocks();
    message("parse: %u record%s, %u dirty block%s", static_cast<unsigned>(appState.codeTable.count),
            plural(appState.codeTable.count), static_cast<unsigned>(blocks), plural(blocks));
  }
  reportLeftOut("parse", report);
  return kExitOk;
}

int runSetCommand(const CliOptions& options, AdapterSession& session) {
  AttachedProgress attached(session);
  Progress& progress = attached.progress();
  if (options.everySeconds == 0) {
    return runCodeSetOnce(options, session, progress, 0);
  }

  catchStopSignals();
  const auto period = std::chrono::seconds(options.everySeconds);
  unsigned runNumber = 1;
  auto started = std::chrono::steady_clock::now();
  int status = runCodeSetOnce(options, session, progress, runNumber);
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
    status = runCodeSetOnce(options, session, progress, ++runNumber);
  }
  if (options.verbose) {
    message("set: stopped by %s after run %u", stopSignalName(), runNumber);
  }
  return status;
}

int runCheckCommand(const CliOptions& options, AdapterSession& session) {
  const ExclusivePortUse use(appState.portBase);
  if (!heldForTheRun(use, "check")) {
    return kExitLockTimeout;
  }
  selectPort(appState.portBase);
  std::int32_t exitResult = 0;
  const StatusCode status = checkAdapterResponds(&exitResult);
  if (status != kStatusOk) {
    message("check: port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF),
            statusText(status));
    return failureExitStatus(session, status);
  }
  if (options.verbose) {
    message("check: the adapter at port %04X answers, status byte %02X",
            static_cast<unsigned>(appState.portBase & 0xFFFF), static_cast<unsigned>(exitResult));
  }
  return kExitOk;
}

int runDumpCommand(const CliOptions& options, AdapterSession& session) {
  AttachedProgress attached(session);
  Progress& progress = attached.progress();

  // The read pass moves exactly the marked blocks, one conversation each with its ten attempts.
  const std::uint32_t offset = options.dumpAddress - kConsoleMemoryBase;
  const std::uint32_t firstBlock = offset / kBlockSize;
  const std::uint32_t lastBlock = (offset + options.dumpLength - 1) / kBlockSize;
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  for (std::uint32_t block = firstBlock; block <= lastBlock; ++block) {
    appState.dirtyBlockMap[block] = 1;
  }
  const std::uint32_t blocks = lastBlock - firstBlock + 1;
  StatusCode status = kStatusOk;
  {
    const ExclusivePortUse use(appState.portBase);
    if (!heldForTheRun(use, "dump")) {
      return kExitLockTimeout;
    }
    status = runPass("dump", "read", readDirtyBlocks, session, progress, blocks);
  }
  if (status != kStatusOk) {
    return failureExitStatus(session, status);
  }

  const bool toStdout = std::strcmp(options.dumpOutput, "-") == 0;
  std::FILE* out = stdout;
  if (toStdout) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
  } else {
    out = std::fopen(options.dumpOutput, "wb");
    if (out == nullptr) {
      message("dump: cannot create %s: %s", options.dumpOutput, std::strerror(errno));
      return kExitCannotCreate;
    }
  }
  const std::size_t written =
      std::fwrite(appState.memoryImage + offset, 1, options.dumpLength, out);
  bool failed = written != options.dumpLength || std::fflush(out) != 0 || std::ferror(out) != 0;
  int error = errno;
  if (!toStdout && std::fclose(out) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (failed) {
    message("dump: cannot write %s: %s", toStdout ? "to stdout" : options.dumpOutput,
            std::strerror(error));
    return kExitIoError;
  }
  if (options.verbose) {
    message("dump: %X bytes from %08X, %u blocks read, to %s",
            static_cast<unsigned>(options.dumpLength), static_cast<unsigned>(options.dumpAddress),
            static_cast<unsigned>(blocks), toStdout ? "stdout" : options.dumpOutput);
  }
  return kExitOk;
}
