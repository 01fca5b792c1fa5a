// Console memory as byte ranges over whole 256-byte blocks: reads of the blocks a range
// covers, read-modify-write of a range, and writes that are read back and compared.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter_link/image_transfer.h"
#include "common/app_state.h"

// The passes a tool runs over the marked blocks of appState.dirtyBlockMap. The caller runs
// them (with its own status report, progress and messages) and returns the pass's result.
enum class BlockPass { Read, Write, ReadBack };
using BlockPassRunner = std::function<StatusCode(BlockPass pass)>;

// The plain passes of the link, with `onFailure` told their failures.
BlockPassRunner plainBlockPasses(PassFailureHandler onFailure);

// A stretch of the memory image: offset (console address - 0x80000000) and length in bytes.
// Every range handed to these operations lies inside the image and is at least one byte long.
struct MemoryRange {
  std::uint32_t offset;
  std::uint32_t length;
};

// Clears appState.dirtyBlockMap and marks every block the range touches.
void markRangeBlocks(MemoryRange range);

// Reads the blocks the range covers into appState.memoryImage.
StatusCode readRange(const BlockPassRunner& passes, MemoryRange range);

struct WriteOutcome {
  StatusCode status = kStatusOk;      // the first pass that failed, if one did
  bool matches = true;                // the blocks read back equal the blocks written
  std::uint32_t firstDifference = 0;  // image offset of the first byte that did not match
  std::uint8_t wrote = 0;             // that byte as written and as read back
  std::uint8_t readBack = 0;
};

// Writes the marked blocks of appState.memoryImage and reads them back. The read-back blocks
// replace the written ones in the image.
WriteOutcome writeMarkedBlocksVerified(const BlockPassRunner& passes);

// Puts `bytes` (range.length of them) at range.offset in console memory: the blocks that the
// range covers only in part are read first, so that every byte outside the range stays as
// it was; then the covered blocks are written and read back.
WriteOutcome writeRange(const BlockPassRunner& passes, MemoryRange range,
                        const std::uint8_t* bytes);
