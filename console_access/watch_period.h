// One period of a watch list in a held run: the entries' bytes are read, and only the bytes of
// the frozen entries whose value does not hold are written and read back. A period in which
// every frozen value holds writes nothing, and no period writes a byte of console memory that
// is no frozen entry's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console_access/console_session.h"
#include "console_access/span_access.h"
#include "memory_tools/watch_list.h"

struct WatchPeriod {
  std::uint32_t bytesRead = 0;     // the entries' bytes
  std::uint32_t bytesWritten = 0;  // the bytes of the frozen entries put back
  // The blocks that hold an entry, and those that hold an entry put back.
  std::uint32_t blocksRead = 0;
  std::uint32_t blocksWritten = 0;
  // Per entry, in list order: the value as read, before a frozen value was put back, and the
  // value console memory holds after the period.
  std::vector<std::uint32_t> valuesRead;
  std::vector<std::uint32_t> values;
};

// How many blocks hold an entry (frozenOnly: a frozen entry).
std::uint32_t watchedBlockCount(const std::vector<WatchEntry>& entries, bool frozenOnly = false);
// The entries' bytes.
SpanSet watchedSpans(const std::vector<WatchEntry>& entries);

// Reads the entries' bytes into `image` (kMemoryImageSize bytes, kept by the caller from one
// period to the next), puts the frozen values where they do not hold, and writes those
// entries' bytes verified. Ok with `period` filled in; otherwise the failed pass's outcome
// (PassFailed, Stopped, or VerifyMismatch naming the first byte that did not take).
ConsoleOutcome runWatchPeriod(HeldRun& run, const std::vector<WatchEntry>& entries,
                              std::span<std::uint8_t> image, WatchPeriod& period);
