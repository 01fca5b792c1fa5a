// Range reads and verified writes, each a sequence of the link's block passes over the map.
#include "memory_tools/block_range.h"

#include <cstring>
#include <vector>

#include "adapter_link/image_transfer.h"
#include "adapter_link/nibble_link.h"

namespace {

std::uint32_t firstBlockOf(MemoryRange range) {
  return static_cast<std::uint32_t>(range.offset / kBlockSize);
}

std::uint32_t lastBlockOf(MemoryRange range) {
  return static_cast<std::uint32_t>((range.offset + range.length - 1) / kBlockSize);
}

// Marks the blocks at either end that the range does not cover whole; true if there is one.
bool markPartialBlocks(MemoryRange range) {
  clearDirtyBlockMap();
  const std::uint32_t first = firstBlockOf(range);
  const std::uint32_t last = lastBlockOf(range);
  const std::uint32_t end = range.offset + range.length;
  const bool firstPartial =
      range.offset % kBlockSize != 0 || (first == last && end % kBlockSize != 0);
  const bool lastPartial = end % kBlockSize != 0;
  if (firstPartial) appState.dirtyBlockMap[first] = 1;
  if (lastPartial) appState.dirtyBlockMap[last] = 1;
  return firstPartial || lastPartial;
}

}  // namespace

BlockPassRunner plainBlockPasses(PassFailureHandler onFailure) {
  return [onFailure](BlockPass pass) {
    return pass == BlockPass::Write ? writeDirtyBlocks(onFailure) : readDirtyBlocks(onFailure);
  };
}

void markRangeBlocks(MemoryRange range) {
  clearDirtyBlockMap();
  for (std::uint32_t block = firstBlockOf(range); block <= lastBlockOf(range); ++block) {
    appState.dirtyBlockMap[block] = 1;
  }
}

StatusCode readRange(const BlockPassRunner& passes, MemoryRange range) {
  markRangeBlocks(range);
  return passes(BlockPass::Read);
}

WriteOutcome writeMarkedBlocksVerified(const BlockPassRunner& passes) {
  WriteOutcome outcome;
  const std::vector<std::uint8_t> written(appState.memoryImage,
                                          appState.memoryImage + kMemoryImageSize);
  // The write pass uses the port that a read pass selected, and whole blocks or a restore
  // come with no read pass before them.
  selectPort(appState.portBase & 0xFFFFu);
  outcome.status = passes(BlockPass::Write);
  if (outcome.status != kStatusOk) return outcome;
  outcome.status = passes(BlockPass::ReadBack);
  if (outcome.status != kStatusOk) return outcome;

  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    const std::size_t start = block * kBlockSize;
    for (std::size_t offset = start; offset < start + kBlockSize; ++offset) {
      if (appState.memoryImage[offset] != written[offset]) {
        outcome.matches = false;
        outcome.firstDifference = static_cast<std::uint32_t>(offset);
        outcome.wrote = written[offset];
        outcome.readBack = appState.memoryImage[offset];
        return outcome;
      }
    }
  }
  return outcome;
}

WriteOutcome writeRange(const BlockPassRunner& passes, MemoryRange range,
                        const std::uint8_t* bytes) {
  if (markPartialBlocks(range)) {
    WriteOutcome outcome;
    outcome.status = passes(BlockPass::Read);
    if (outcome.status != kStatusOk) return outcome;
  }
  std::memcpy(appState.memoryImage + range.offset, bytes, range.length);
  markRangeBlocks(range);
  return writeMarkedBlocksVerified(passes);
}
