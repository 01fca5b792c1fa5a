// The read and write passes over the dirty blocks of the memory image: one conversation per
// block, ten attempts of the block command, the first failure reported once and returned.
#include "adapter_link/image_transfer.h"

#include "adapter_link/adapter_check.h"
#include "adapter_link/command_protocol.h"
#include "adapter_link/nibble_link.h"

namespace {

constexpr int kBlockAttempts = 10;

using BlockCommand = std::int32_t (*)(std::uint8_t* slice, std::uint32_t address);

std::int32_t readSlice(std::uint8_t* slice, std::uint32_t address) {
  return readBlock(slice, kBlockSize, address);
}

std::int32_t writeSlice(std::uint8_t* slice, std::uint32_t address) {
  return writeBlock(slice, kBlockSize, address);
}

StatusCode fail(PassFailureHandler onFailure, StatusCode code) {
  if (onFailure != nullptr) onFailure(code);
  return code;
}

StatusCode transferDirtyBlocks(BlockCommand command, StatusCode attemptsFailed,
                               PassFailureHandler onFailure) {
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    const auto address = static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize);
    std::uint8_t* slice = appState.memoryImage + block * kBlockSize;

    if (syncAdapter() != 0) return fail(onFailure, kStatusNoResponse);
    bool transferred = false;
    for (int attempt = 0; attempt < kBlockAttempts && !transferred; ++attempt) {
      transferred = command(slice, address) == 0;
    }
    if (!transferred) return fail(onFailure, attemptsFailed);
    const StatusCode ended = endCommandMode();
    if (ended != kStatusOk) return fail(onFailure, ended);
  }
  return kStatusOk;
}

}  // namespace

StatusCode readDirtyBlocks(PassFailureHandler onFailure) {
  selectPort(appState.portBase & 0xFFFFu);
  return transferDirtyBlocks(readSlice, kStatusReadSumError, onFailure);
}

StatusCode writeDirtyBlocks(PassFailureHandler onFailure) {
  // The port chosen by this CODE SET's read pass is still selected.
  return transferDirtyBlocks(writeSlice, kStatusWriteSumError, onFailure);
}
