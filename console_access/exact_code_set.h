// Codes applied byte-exact over a held run: only the bytes that the comparisons and AND/OR
// codes look at are read, the codes run over them, and only the bytes the codes write are
// written. The console's program keeps running while the adapter talks, and a byte put back
// from a whole block could be one it changed meanwhile; here no such byte is written.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/app_state.h"
#include "console_access/code_set_run.h"
#include "console_access/console_session.h"

// One byte the run writes: its console address, the value the codes leave, and the byte as
// read when the run read it.
struct ExactWrite {
  std::uint32_t address;
  std::uint8_t value;
  bool wasRead;
  std::uint8_t asRead;
};

struct ExactCodeSetResult {
  std::uint64_t bytesRead = 0;
  std::vector<ExactWrite> writes;  // in address order
};

// Reads the bytes `records` look at, runs them there and writes the bytes they write
// (verified: reads exactly those back). appState.memoryImage is the working space. Ok; the
// failed pass's outcome (a failed read writes nothing); or VerifyMismatch naming the first
// written address that read back different.
ConsoleOutcome runExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                               CodeSetWrite write, ExactCodeSetResult& result);

// The same without the write: `result` says what would be written. Nothing is written to
// the console.
ConsoleOutcome dryRunExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                                  ExactCodeSetResult& result);
