// Range and block-set reads and verified writes over the memory tools' block ranges, with the
// held run's passes.
#include "console_access/memory_access.h"

#include <cstring>

namespace {

// A bare status lacks the pass, the block and the port's reason, so on failure the outcome kept by
// the run is returned instead. This holds only if the status came from this run's blockPasses().
ConsoleOutcome outcomeOf(const HeldRun& run, StatusCode status) {
  return status == kStatusOk ? ConsoleOutcome{} : run.lastFailure();
}

ConsoleOutcome outcomeOf(const HeldRun& run, const WriteOutcome& written) {
  // A failed pass comes first: a mismatch is reported only when all the passes succeeded.
  if (written.status != kStatusOk) return run.lastFailure();
  ConsoleOutcome outcome;
  if (!written.matches) {
    outcome.result = ConsoleResult::VerifyMismatch;
    // firstDifference is an offset into the image, so the base is added to make it a console
    // address.
    outcome.mismatchAddress = kConsoleMemoryBase + written.firstDifference;
    outcome.wrote = written.wrote;
    outcome.readBack = written.readBack;
  }
  return outcome;
}

// Overwrites the whole map, so marks left by an earlier operation cannot add blocks to the next
// pass.
void markBlocks(const BlockSet& blocks) {
  clearDirtyBlockMap();
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    appState.dirtyBlockMap[block] = blocks[block] ? 1 : 0;
  }
}

}  // namespace

BlockSet blocksHolding(std::span<const MemoryRange> ranges) {
  BlockSet blocks;
  for (const MemoryRange& range : ranges) {
    // The last byte, not the end, decides the last block: offset 0x1F0 with length 0x20 ends at
    // 0x20F and gives blocks 1 and 2, while offset 0x100 with length 0x100 gives block 1 alone.
    const std::uint32_t last = (range.offset + range.length - 1) / kBlockSize;
    for (std::uint32_t block = range.offset / kBlockSize; block <= last; ++block) {
      blocks.set(block);
    }
  }
  return blocks;
}

ConsoleOutcome readRange(HeldRun& run, MemoryRange range, std::span<std::uint8_t> bytes) {
  const ConsoleOutcome outcome = outcomeOf(run, readRange(run.blockPasses(), range));
  if (outcome.ok()) std::memcpy(bytes.data(), appState.memoryImage + range.offset, range.length);
  return outcome;
}

ConsoleOutcome writeRangeVerified(HeldRun& run, MemoryRange range,
                                  std::span<const std::uint8_t> bytes) {
  // Only the pointer is handed on, so the span must really hold range.length bytes.
  return outcomeOf(run, writeRange(run.blockPasses(), range, bytes.data()));
}

ConsoleOutcome writeMarkedBlocksAndReadBack(HeldRun& run) {
  return outcomeOf(run, writeMarkedBlocksVerified(run.blockPasses()));
}

ConsoleOutcome writeBackupVerified(HeldRun& run, const MemoryBackup& backup) {
  // Nothing is marked here: the write covers the blocks that are marked once the backup has been
  // loaded.
  loadBackupIntoImage(backup);
  return writeMarkedBlocksAndReadBack(run);
}

ConsoleOutcome readBlockSet(HeldRun& run, const BlockSet& blocks, std::span<std::uint8_t> image) {
  markBlocks(blocks);
  const ConsoleOutcome outcome = run.readMarkedBlocks();
  if (!outcome.ok()) return outcome;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (blocks[block]) {
      // Both buffers use the same layout, so a block sits at the same offset in each.
      std::memcpy(image.data() + block * kBlockSize, appState.memoryImage + block * kBlockSize,
                  kBlockSize);
    }
  }
  return outcome;
}

ConsoleOutcome writeBlockSetVerified(HeldRun& run, const BlockSet& blocks,
                                     std::span<const std::uint8_t> image) {
  // Returns before marking, so the block map and the image also stay as they were.
  if (blocks.none()) return {};
  // No read pass is needed first, since whole blocks are replaced and no neighbouring bytes have
  // to be preserved.
  markBlocks(blocks);
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (blocks[block]) {
      std::memcpy(appState.memoryImage + block * kBlockSize, image.data() + block * kBlockSize,
                  kBlockSize);
    }
  }
  return writeMarkedBlocksAndReadBack(run);
}
