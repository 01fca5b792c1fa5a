// Device set-up for the adapter commands: --sim, --sim-fault, --port and --trace.
#include "cli/adapter_session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_messages.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "platform/platform_port.h"

namespace {

// The virtual adapter answers at the default port only.
constexpr std::uint16_t kSimulatorPort = 0x378;

int makeSimulator(const GlobalOptions& options, AdapterSession& session) {
  SimFault fault;
  std::string error;
  if (options.simFault != nullptr && !parseSimFault(options.simFault, fault, error)) {
    message("--sim-fault: %s", error.c_str());
    return kExitUsage;
  }
  auto simulator = std::make_unique<VirtualAdapter>(kSimulatorPort);
  if (!simulator->attachMemoryFile(options.simMemoryFile, error)) {
    message("cannot use memory file %s: %s", options.simMemoryFile, error.c_str());
    return kExitCannotCreate;
  }
  simulator->setFault(fault);
  session.simulator = simulator.get();
  session.device = std::move(simulator);
  return kExitOk;
}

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
  // Like the port field: at most 255 characters, read as the window reads them.
  std::strncpy(appState.portText, options.portText.c_str(), kPortTextSize - 1);
  appState.portText[kPortTextSize - 1] = '\0';
  appState.portBase = readNumberText(appState.portText, 16);

  // The device first: with --sim it makes a missing memory file, which an output path must
  // then be checked against.
  if (options.simMemoryFile != nullptr) {
    const int status = makeSimulator(options, session);
    if (status != kExitOk) {
      return status;
    }
  } else {
    session.device = makePlatformPortDevice();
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
  session.port = std::make_unique<ObservedPort>(*session.device);
  session.port->traceTo(session.trace);
  usePortDevice(session.port.get());
  return kExitOk;
}

void reportSimulatorCounts(const AdapterSession& session) {
  if (session.simulator == nullptr) {
    return;
  }
  const VirtualAdapter& simulator = *session.simulator;
  message("virtual adapter: %u block reads, %u block writes, %u exit commands, %u protocol errors",
          static_cast<unsigned>(simulator.completedBlockReads()),
          static_cast<unsigned>(simulator.completedBlockWrites()),
          static_cast<unsigned>(simulator.exitCommands()),
          static_cast<unsigned>(simulator.protocolErrors()));
}

int closeAdapterSession(AdapterSession& session) {
  usePortDevice(nullptr);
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
