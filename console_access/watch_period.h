// One period of a watch list in a held run: the blocks that hold an entry are read, and only
// the blocks in which a frozen value does not hold are written and read back. A period in
// which every frozen value holds writes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console_access/console_session.h"
#include "console_access/memory_access.h"
#include "memory_tools/watch_list.h"

struct WatchPeriod {
  std::uint32_t blocksRead = 0;
  std::uint32_t blocksWritten = 0;
  // Per entry, in list order: the value as read, before a frozen value was put back, and the
  // value console memory holds after the period.
  std::vector<std::uint32_t> valuesRead;
  std::vector<std::uint32_t> values;
};

// The blocks that hold an entry (frozenOnly: a frozen entry).
BlockSet watchedBlocks(const std::vector<WatchEntry>& entries, bool frozenOnly = false);

// Reads the entries' blocks into `image` (kMemoryImageSize bytes, kept by the caller from one
// period to the next), puts the frozen values where they do not hold, and writes those blocks
// verified. Ok with `period` filled in; otherwise the failed pass's outcome (PassFailed,
// Stopped, or VerifyMismatch naming the first byte that did not take).
ConsoleOutcome runWatchPeriod(HeldRun& run, const std::vector<WatchEntry>& entries,
                              std::span<std::uint8_t> image, WatchPeriod& period);
