// A watch period: one read of the entries' blocks, one verified write of the frozen blocks that
// need it.
#include "console_access/watch_period.h"

namespace {

// Runs one period of a watch list: the entries are marked in a byte-per-block map, the map becomes
// a BlockSet, and that set limits what is read into the image. Frozen values are then applied to
// the image, and a second map selects the blocks written back.
BlockSet blockSetOf(const std::vector<std::uint8_t>& blockMap) {
  BlockSet blocks;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (blockMap[block] != 0) blocks.set(block);
  }
  return blocks;
}

}  // namespace

BlockSet watchedBlocks(const std::vector<WatchEntry>& entries, bool frozenOnly) {
  std::vector<std::uint8_t> blockMap(kBlockCount, 0);
  markWatchedBlocks(entries, frozenOnly, blockMap.data());
  return blockSetOf(blockMap);
}

ConsoleOutcome runWatchPeriod(HeldRun& run, const std::vector<WatchEntry>& entries,
                              std::span<std::uint8_t> image, WatchPeriod& period) {
  period = {};
  const BlockSet blocks = watchedBlocks(entries);
  period.blocksRead = static_cast<std::uint32_t>(blocks.count());
  ConsoleOutcome outcome = readBlockSet(run, blocks, image);
  if (!outcome.ok()) return outcome;
  for (const WatchEntry& entry : entries)
    period.valuesRead.push_back(watchedValue(entry, image.data()));

  std::vector<std::uint8_t> differing(kBlockCount, 0);
  period.blocksWritten = applyFrozenValues(entries, image.data(), differing.data());
  outcome = writeBlockSetVerified(run, blockSetOf(differing), image);
  // On this return blocksWritten was already counted from the image, before the write pass, and
  // values is still empty while valuesRead is full.
  if (!outcome.ok()) return outcome;
  for (const WatchEntry& entry : entries)
    period.values.push_back(watchedValue(entry, image.data()));
  return outcome;
}
