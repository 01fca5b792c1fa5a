// A watch period: one read of the entries' bytes, one verified write of the frozen entries
// that need it.
#include "console_access/watch_period.h"

namespace {

// The address must not lie below kConsoleMemoryBase, or the unsigned subtraction wraps. A 4-byte
// entry at 0x80000010 gives {0x10, 4}.
ByteSpan spanOf(const WatchEntry& entry) {
  return {entry.address - kConsoleMemoryBase, entry.type.bytes};
}

}  // namespace

std::uint32_t watchedBlockCount(const std::vector<WatchEntry>& entries, bool frozenOnly) {
  std::vector<std::uint8_t> blockMap(kBlockCount, 0);
  return markWatchedBlocks(entries, frozenOnly, blockMap.data());
}

// Entries that overlap count once: 4-byte entries at offsets 0 and 2 become one span of 6 bytes.
SpanSet watchedSpans(const std::vector<WatchEntry>& entries) {
  SpanSet spans;
  for (const WatchEntry& entry : entries) spans.add(spanOf(entry));
  return spans;
}

ConsoleOutcome runWatchPeriod(HeldRun& run, const std::vector<WatchEntry>& entries,
                              std::span<std::uint8_t> image, WatchPeriod& period) {
  // The value lists below are appended to, so a period reused by the caller must start empty.
  period = {};
  const SpanSet read = watchedSpans(entries);
  period.bytesRead = static_cast<std::uint32_t>(read.byteCount());
  period.blocksRead = watchedBlockCount(entries);
  ConsoleOutcome outcome = readSpans(run, read, image);
  if (!outcome.ok()) return outcome;
  // Must be collected before applyFrozenValues changes `image`, while it still holds the values as
  // read.
  SpanSet differing;
  for (const WatchEntry& entry : entries) {
    const std::uint32_t value = watchedValue(entry, image.data());
    period.valuesRead.push_back(value);
    if (entry.frozenValue && value != *entry.frozenValue) differing.add(spanOf(entry));
  }
  std::vector<std::uint8_t> differingBlocks(kBlockCount, 0);
  period.blocksWritten = applyFrozenValues(entries, image.data(), differingBlocks.data());
  period.bytesWritten = static_cast<std::uint32_t>(differing.byteCount());
  // With no differing entry the set is empty, and this returns Ok without a conversation.
  outcome = writeSpansVerified(run, differing, image);
  if (!outcome.ok()) return outcome;
  // Reached only after a good write; on a failure `values` stays empty though `valuesRead` is
  // filled.
  for (const WatchEntry& entry : entries)
    period.values.push_back(watchedValue(entry, image.data()));
  return outcome;
}
