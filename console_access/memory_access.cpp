// Range reads and verified writes and a backup's write-back over the span layer; CODE SET's
// marked blocks over the held run's block passes.
#include "console_access/memory_access.h"

#include <cstring>

#include "console_access/span_access.h"

namespace {

ConsoleOutcome outcomeOf(const HeldRun& run, const WriteOutcome& written) {
  // A failed pass leaves nothing to compare, and the run's kept failure also names the pass and
  // block.
  if (written.status != kStatusOk) return run.lastFailure();
  ConsoleOutcome outcome;
  if (!written.matches) {
    outcome.result = ConsoleResult::VerifyMismatch;
    outcome.mismatchAddress = kConsoleMemoryBase + written.firstDifference;
    outcome.wrote = written.wrote;
    outcome.readBack = written.readBack;
  }
  return outcome;
}

}  // namespace

BlockSet blocksHolding(std::span<const MemoryRange> ranges) {
  BlockSet blocks;
  for (const MemoryRange& range : ranges) {
    // The last block is taken from the last byte, not the end offset: offset 1F0 with length 20
    // (hex) ends at 20F and gives blocks 1 and 2, while length 10 ends at 1FF and gives block 1
    // alone.
    const std::uint32_t last = (range.offset + range.length - 1) / kBlockSize;
    for (std::uint32_t block = range.offset / kBlockSize; block <= last; ++block) {
      blocks.set(block);
    }
  }
  return blocks;
}

ConsoleOutcome readRange(HeldRun& run, MemoryRange range, std::span<std::uint8_t> bytes) {
  const ConsoleOutcome outcome =
      readSpans(run, {{range.offset, range.length}}, {appState.memoryImage, kMemoryImageSize});
  // The copy's length comes from the range, not from the span, so `bytes` must have room for
  // range.length.
  if (outcome.ok()) std::memcpy(bytes.data(), appState.memoryImage + range.offset, range.length);
  return outcome;
}

ConsoleOutcome writeRangeVerified(HeldRun& run, MemoryRange range,
                                  std::span<const std::uint8_t> bytes) {
  // The bytes are staged in the image because the span write takes them from there; the image
  // stays changed even if the write fails.
  std::memcpy(appState.memoryImage + range.offset, bytes.data(), range.length);
  return writeSpansVerified(run, {{range.offset, range.length}},
                            {appState.memoryImage, kMemoryImageSize});
}

ConsoleOutcome writeMarkedBlocksAndReadBack(HeldRun& run) {
  // The runner from blockPasses() records a failure in `run`, which outcomeOf reads once the
  // passes are over.
  return outcomeOf(run, writeMarkedBlocksVerified(run.blockPasses()));
}

ConsoleOutcome writeBackupVerified(HeldRun& run, const MemoryBackup& backup) {
  loadBackupIntoImage(backup);
  SpanSet blocks;
  for (const BackedUpBlock& block : backup) {
    // A block number becomes a byte offset: block 3 gives offset 300 and length 100 (hex).
    blocks.add({static_cast<std::uint32_t>(block.block * kBlockSize),
                static_cast<std::uint32_t>(kBlockSize)});
  }
  return writeSpansVerified(run, blocks, {appState.memoryImage, kMemoryImageSize});
}
