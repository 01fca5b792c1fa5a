// peek ADDRESS [--size 8|16|32]: one value of console memory, read with its block, printed in
// hex.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/access_arguments.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/memory_passes.h"
#include "common/app_state.h"

namespace {

struct PeekArguments {
  std::uint32_t address = 0;
  unsigned bits = 8;
};

int runPeek(const PeekArguments& peek, CommandContext& context) {
  AdapterSession& session = *context.session;
  const ExclusivePortUse use(appState.portBase);
  if (!heldForTheRun(use, "peek")) {
    return kExitLockTimeout;
  }
  AttachedProgress attached(session);
  const std::uint32_t bytes = peek.bits / 8;
  const MemoryRange range{peek.address - kConsoleMemoryBase, bytes};
  const StatusCode status =
      readRange(commandBlockPasses("peek", session, attached.progress()), range);
  if (status != kStatusOk) {
    return failureExitStatus(session, status);
  }
  // Console memory is little-endian.
  std::uint32_t value = 0;
  for (std::uint32_t i = bytes; i-- > 0;) {
    value = value << 8 | appState.memoryImage[range.offset + i];
  }
  std::printf("0x%0*X\n", static_cast<int>(bytes * 2), static_cast<unsigned>(value));
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    message("peek: cannot write the value: %s", std::strerror(errno));
    return kExitIoError;
  }
  return kExitOk;
}

bool readPeek(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("peek", arguments, 1, "needs ADDRESS", error)) return false;
  PeekArguments peek;
  if (!readAccessAddress("peek", arguments, arguments.operands[0], peek.bits, peek.address,
                         error)) {
    return false;
  }
  reading.run = [peek](CommandContext& context) { return runPeek(peek, context); };
  return true;
}

}  // namespace

extern const CliCommand kPeekCommand = {
    .name = "peek",
    .operands = "ADDRESS [--size 8|16|32]",
    .summary = "print the value at ADDRESS in hex (default 8 bits)",
    .options = kAccessSizeOptions,
    .usesAdapter = true,
    .read = readPeek,
};
