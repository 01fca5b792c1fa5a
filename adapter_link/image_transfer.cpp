// The read and write passes over the dirty blocks of the memory image: one conversation per
// block, ten attempts of the block command, the first failure reported once and returned.
#include "adapter_link/image_transfer.h"

#include "adapter_link/adapter_check.h"
#include "adapter_link/command_protocol.h"
#include "adapter_link/nibble_link.h"

namespace {

constexpr int kBlockAttempts = 10;

using BlockCommand = std::int32_t (*)(std::uint8_t* slice, std::uint32_t address);

// A failed attempt can leave the slice partly overwritten, because readBlock stores each byte
// before the sum is compared.
std::int32_t readSlice(std::uint8_t* slice, std::uint32_t address) {
  return readBlock(slice, kBlockSize, address);
}

// The slice is only read here; it is non-const so that both directions fit BlockCommand.
std::int32_t writeSlice(std::uint8_t* slice, std::uint32_t address) {
  return writeBlock(slice, kBlockSize, address);
}

StatusCode fail(PassFailureHandler onFailure, StatusCode code) {
  if (onFailure != nullptr) onFailure(code);
  return code;
}

StatusCode transferDirtyBlocks(BlockCommand command, StatusCode attemptsFailed,
                               PassFailureHandler onFailure, const PassStop& stop, bool& stopped) {
  stopped = false;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    // The map is only read, so a write pass after a read pass visits the same blocks unless the
    // map changes in between.
    if (appState.dirtyBlockMap[block] == 0) continue;
    if (stop.requested != nullptr && stop.requested(stop.context)) {
      stopped = true;
      return kStatusOk;
    }
    // Block 3 lies 3 * kBlockSize past both the console base and the start of the image.
    const auto address = static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize);
    std::uint8_t* slice = appState.memoryImage + block * kBlockSize;

    // One synchronisation serves all attempts on the block, since each attempt sends its own
    // preamble.
    if (syncAdapter() != 0) return fail(onFailure, kStatusNoResponse);
    bool transferred = false;
    for (int attempt = 0; attempt < kBlockAttempts && !transferred; ++attempt) {
      // Differing sums (1) and a broken exchange (negative) both count as a failed attempt, so
      // either is retried.
      transferred = command(slice, address) == 0;
    }
    // This return skips the exit command, and later dirty blocks are not tried.
    if (!transferred) return fail(onFailure, attemptsFailed);
    // The block has already moved by now, yet an exit answer of 1 still ends the pass with
    // kStatusNoGameRunning.
    const StatusCode ended = endCommandMode();
    if (ended != kStatusOk) return fail(onFailure, ended);
  }
  return kStatusOk;
}

}  // namespace

StatusCode readDirtyBlocks(PassFailureHandler onFailure) {
  bool stopped = false;
  return readDirtyBlocks(onFailure, {}, stopped);
}

StatusCode writeDirtyBlocks(PassFailureHandler onFailure) {
  bool stopped = false;
  return writeDirtyBlocks(onFailure, {}, stopped);
}

StatusCode readDirtyBlocks(PassFailureHandler onFailure, const PassStop& stop, bool& stopped) {
  // If the port cannot be claimed, none is selected and the first dirty block ends the pass with
  // kStatusNoResponse.
  selectPort(appState.portBase & 0xFFFFu);
  return transferDirtyBlocks(readSlice, kStatusReadSumError, onFailure, stop, stopped);
}

StatusCode writeDirtyBlocks(PassFailureHandler onFailure, const PassStop& stop, bool& stopped) {
  // The port chosen by this CODE SET's read pass is still selected.
  return transferDirtyBlocks(writeSlice, kStatusWriteSumError, onFailure, stop, stopped);
}
