// The console session and the trace for the adapter commands: --sim, --sim-fault, --port and
// --trace.
#include "cli/adapter_session.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"

int openAdapterSession(const GlobalOptions& options, AdapterSession& session) {
  ConsoleTarget target;
  target.portText = options.portText;
  target.memoryFile = options.simMemoryFile;
  target.fault = options.simFault;
  target.game = options.simGame;
  std::string error;
  // A bad fault or game text is a mistake on the command line and ends as a usage error; a memory
  // file that cannot be used has its own status.
  switch (session.console.open(target, error)) {
    case ConsoleOpenError::None:
      break;
    case ConsoleOpenError::BadFault:
      message("--sim-fault: %s", error.c_str());
      return kExitUsage;
    case ConsoleOpenError::BadGame:
      message("--sim-game: %s", error.c_str());
      return kExitUsage;
    case ConsoleOpenError::MemoryFile:
      message("cannot use memory file %s: %s", options.simMemoryFile, error.c_str());
      return kExitCannotCreate;
  }
  if (options.traceFile != nullptr) {
    session.trace = openOutputStream(options.traceFile);
    if (session.trace == nullptr) {
      message("cannot create trace file %s: %s", options.traceFile, std::strerror(errno));
      return kExitCannotCreate;
    }
    session.traceName = options.traceFile;
    // A block conversation is some three thousand accesses; write them in large pieces.
    std::setvbuf(session.trace, nullptr, _IOFBF, 1 << 16);
  }
  session.console.traceTo(session.trace);
  session.console.setWholeBlocks(options.wholeBlocks);
  return kExitOk;
}

void reportSimulatorCounts(const AdapterSession& session) {
  if (session.console.virtualAdapter() == nullptr) {
    return;
  }
  const VirtualAdapter& simulator = *session.console.virtualAdapter();
  std::string game;
  // Left empty at zero ticks, so the line then ends after the protocol errors; 1 adds ", 1 game
  // tick" and 2 adds ", 2 game ticks".
  if (simulator.gameTicks() != 0) {
    game = ", " + std::to_string(simulator.gameTicks()) + " game tick" +
           (simulator.gameTicks() == 1 ? "" : "s");
  }
  message(
      "virtual adapter: %u block reads, %u block writes, %u exit commands, %u protocol errors%s",
      static_cast<unsigned>(simulator.completedBlockReads()),
      static_cast<unsigned>(simulator.completedBlockWrites()),
      static_cast<unsigned>(simulator.exitCommands()),
      static_cast<unsigned>(simulator.protocolErrors()), game.c_str());
}

int closeAdapterSession(AdapterSession& session) {
  // The console was handed the trace stream in openAdapterSession, so it is closed while that
  // stream is still open.
  session.console.close();
  if (session.trace == nullptr) {
    return kExitOk;
  }
  // With the large buffer, a write error such as a full disk may show up only here, when the rest
  // is flushed.
  const bool written = closeOutputStream(session.trace);
  // Saved at once, since building the message below may change errno.
  const int closeError = errno;
  // Cleared even after a failed close, so that a second call returns early instead of closing the
  // stream twice.
  session.trace = nullptr;
  if (!written) {
    message("cannot write trace file %s: %s", outputName(session.traceName).c_str(),
            std::strerror(closeError));
    return kExitIoError;
  }
  return kExitOk;
}
