// Console memory through a held run: a byte range read or written with read-back verify and a
// backup's blocks written back, as spans (span_access.h); and CODE SET's marked blocks written
// and read back. The bytes come from and go to the caller's buffers;
// appState.memoryImage and appState.dirtyBlockMap are the link's working space and hold the
// last pass's bytes afterwards.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>

#include "common/app_state.h"
#include "console_access/console_session.h"
#include "memory_tools/block_range.h"
#include "memory_tools/memory_backup.h"

// One bit per 256-byte block of console memory, block 0 at 80000000.
using BlockSet = std::bitset<kBlockCount>;

// The blocks that hold any byte of the ranges (each inside the image, at least one byte).
BlockSet blocksHolding(std::span<const MemoryRange> ranges);

// Reads the range's bytes into `bytes` (range.length of them). Ok; otherwise the failed
// pass's outcome and `bytes` unchanged.
ConsoleOutcome readRange(HeldRun& run, MemoryRange range, std::span<std::uint8_t> bytes);

// Puts `bytes` (range.length of them) at range.offset and reads them back; no byte outside
// the range is written or read. Ok; PassFailed for the first pass that failed (the commands
// before the failing one may have been written); VerifyMismatch naming the first address
// that did not take.
ConsoleOutcome writeRangeVerified(HeldRun& run, MemoryRange range,
                                  std::span<const std::uint8_t> bytes);

// Writes the marked blocks of appState.memoryImage and reads them back. Ok; PassFailed; or
// VerifyMismatch naming the first address that did not take. The image holds the blocks as
// read back afterwards.
ConsoleOutcome writeMarkedBlocksAndReadBack(HeldRun& run);

// Writes the backup's blocks back and reads them back, as writeRangeVerified does; the
// blocks are marked in appState.dirtyBlockMap afterwards.
ConsoleOutcome writeBackupVerified(HeldRun& run, const MemoryBackup& backup);
