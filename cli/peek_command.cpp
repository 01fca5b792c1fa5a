// peek ADDRESS [--size 8|16|32]: one value of console memory, read with its block, printed in
// decimal and hex.
#include <cstdio>
#include <cstring>

#include "cli/access_arguments.h"
#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/little_endian.h"
#include "console_access/memory_access.h"
#include "memory_tools/value_text.h"

namespace {

// Reads one value of 8, 16 or 32 bits from console memory and prints it. readPeek fills this
// struct from the command line, and runPeek turns the address into an offset, reads that many
// bytes through a held run on the session's console, and assembles the number. The value is
// printed only when the run succeeded.
struct PeekArguments {
  std::uint32_t address = 0;
  unsigned bits = 8;
};

int runPeek(const PeekArguments& peek, CommandContext& context) {
  ProgressLine progress;
  const std::uint32_t bytes = peek.bits / 8;
  // Four bytes hold the widest size; an 8-bit peek fills only the first.
  std::uint8_t littleEndian[4] = {};
  // The range counts from the start of console memory, so address 80001234 becomes offset 1234 in
  // hex.
  const MemoryRange range{peek.address - kConsoleMemoryBase, bytes};
  const ConsoleOutcome outcome = context.session->console.runHeld(
      progress, [&](HeldRun& run) { return readRange(run, range, littleEndian); });
  if (!outcome.ok()) {
    return reportOutcome("peek", outcome);
  }
  // Console memory is little-endian.
  const auto value = static_cast<std::uint32_t>(getLittleEndian(littleEndian, bytes));
  std::printf("%s\n", valueText(value, {bytes, false}).c_str());
  if (!flushStandardOutput("the value", "peek")) {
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
  // The struct is captured by value because the local one is gone by the time the command runs.
  reading.run = [peek](CommandContext& context) { return runPeek(peek, context); };
  return true;
}

}  // namespace

extern const CliCommand kPeekCommand = {
    .name = "peek",
    .operands = "ADDRESS [--size 8|16|32]",
    .summary = "print the value at ADDRESS in decimal and hex (default 8 bits)",
    .options = kAccessSizeOptions,
    .usesAdapter = true,
    .read = readPeek,
};
