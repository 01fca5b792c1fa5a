// The console session and the trace for the adapter commands: --sim, --sim-fault, --port and
// --trace.
#include "cli/adapter_session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_messages.h"

namespace {

// An output path that names the memory file (the same file by device and inode, whatever the
// spelling or link) would truncate it before the first conversation.
int refuseOutputsOntoTheMemoryFile(const GlobalOptions& options,
                                   std::span<const OutputFile> commandOutputs) {
  if (options.simMemoryFile == nullptr) {
    return kExitOk;
  }
  std::vector<OutputFile> outputs = {{"--trace", options.traceFile}};
  outputs.insert(outputs.end(), commandOutputs.begin(), commandOutputs.end());
  for (const OutputFile& output : outputs) {
    std::error_code ignored;
    if (output.path != nullptr &&
        std::filesystem::equivalent(output.path, options.simMemoryFile, ignored)) {
      message("%s %s is the memory file %s; it would be overwritten", output.what, output.path,
              options.simMemoryFile);
      return kExitUsage;
    }
  }
  return kExitOk;
}

}  // namespace

int openAdapterSession(const GlobalOptions& options, std::span<const OutputFile> outputs,
                       AdapterSession& session) {
  // The device first: with --sim it makes a missing memory file, which an output path must
  // then be checked against.
  ConsoleTarget target;
  target.portText = options.portText;
  target.memoryFile = options.simMemoryFile;
  target.fault = options.simFault;
  std::string error;
  switch (session.console.open(target, error)) {
    case ConsoleOpenError::None:
      break;
    case ConsoleOpenError::BadFault:
      message("--sim-fault: %s", error.c_str());
      return kExitUsage;
    case ConsoleOpenError::MemoryFile:
      message("cannot use memory file %s: %s", options.simMemoryFile, error.c_str());
      return kExitCannotCreate;
  }
  const int refused = refuseOutputsOntoTheMemoryFile(options, outputs);
  if (refused != kExitOk) {
    return refused;
  }
  if (options.traceFile != nullptr) {
    session.trace = std::fopen(options.traceFile, "wb");
    if (session.trace == nullptr) {
      message("cannot create trace file %s: %s", options.traceFile, std::strerror(errno));
      return kExitCannotCreate;
    }
    session.traceName = options.traceFile;
    // A block conversation is some three thousand accesses; write them in large pieces.
    std::setvbuf(session.trace, nullptr, _IOFBF, 1 << 16);
  }
  session.console.traceTo(session.trace);
  return kExitOk;
}

void reportSimulatorCounts(const AdapterSession& session) {
  if (session.console.virtualAdapter() == nullptr) {
    return;
  }
  const VirtualAdapter& simulator = *session.console.virtualAdapter();
  message("virtual adapter: %u block reads, %u block writes, %u exit commands, %u protocol errors",
          static_cast<unsigned>(simulator.completedBlockReads()),
          static_cast<unsigned>(simulator.completedBlockWrites()),
          static_cast<unsigned>(simulator.exitCommands()),
          static_cast<unsigned>(simulator.protocolErrors()));
}

int closeAdapterSession(AdapterSession& session) {
  session.console.close();
  if (session.trace == nullptr) {
    return kExitOk;
  }
  const bool failed = std::fflush(session.trace) != 0 || std::ferror(session.trace) != 0;
  const int flushError = errno;
  const bool closeFailed = std::fclose(session.trace) != 0;
  const int closeError = errno;
  session.trace = nullptr;
  if (failed || closeFailed) {
    message("cannot write trace file %s: %s", session.traceName,
            std::strerror(failed ? flushError : closeError));
    return kExitIoError;
  }
  return kExitOk;
}
