// poke ADDRESS VALUE [--size 8|16|32]: one value into console memory; its block is read,
// changed, written and read back.
#include "cli/access_arguments.h"
#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "common/app_state.h"
#include "common/little_endian.h"
#include "console_access/memory_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/value_text.h"

namespace {

// Writes one value of 1, 2 or 4 bytes through a single held console run. readPoke settles the
// size, address and value before any session is opened, and runPoke lays the value out in console
// byte order and hands it to writeRangeVerified. The outcome of that call decides the exit status.
struct PokeArguments {
  std::uint32_t address = 0;
  std::uint32_t value = 0;
  unsigned bits = 8;
};

int runPoke(const PokeArguments& poke, CommandContext& context) {
  ProgressLine progress;
  // 8, 16 and 32 bits give 1, 2 and 4 bytes, so the count never exceeds the four-byte buffer
  // below.
  const std::uint32_t bytes = poke.bits / 8;
  std::uint8_t littleEndian[4] = {};
  // Lowest byte first: 0x1234 at 16 bits is stored as 34 12.
  putLittleEndian(littleEndian, poke.value, bytes);
  const MemoryRange range{poke.address - kConsoleMemoryBase, bytes};
  const ConsoleOutcome outcome = context.session->console.runHeld(progress, [&](HeldRun& run) {
    return writeRangeVerified(run, range, std::span<const std::uint8_t>(littleEndian, bytes));
  });
  const int status = reportOutcome("poke", outcome);
  if (status == kExitOk && context.options.verbose()) {
    // Two hex digits for each byte written, so the value 5 at 16 bits is shown as 0x0005.
    message("poke: %08X = 0x%0*X, written and verified", static_cast<unsigned>(poke.address),
            static_cast<int>(bytes * 2), static_cast<unsigned>(poke.value));
  }
  return status;
}

bool readPoke(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("poke", arguments, 2, "needs ADDRESS VALUE", error)) return false;
  PokeArguments poke;
  // The order matters: the address step comes first because VALUE is then read against poke.bits,
  // and a failure there skips VALUE altogether.
  if (!readAccessAddress("poke", arguments, arguments.operands[0], poke.bits, poke.address,
                         error) ||
      !readValueText("poke: VALUE", arguments.operands[1], poke.bits, false, poke.value, error)) {
    return false;
  }
  // Captured by value, since the local poke is gone by the time main calls the run.
  reading.run = [poke](CommandContext& context) { return runPoke(poke, context); };
  return true;
}

}  // namespace

extern const CliCommand kPokeCommand = {
    .name = "poke",
    .operands = "ADDRESS VALUE [--size 8|16|32]",
    .summary = "write VALUE (decimal, or hex with 0x) and read it back",
    .options = kAccessSizeOptions,
    .usesAdapter = true,
    .read = readPoke,
};
