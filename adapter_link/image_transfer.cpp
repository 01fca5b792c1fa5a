// The read and write passes over the dirty blocks of the memory image: one conversation per
// block, ten attempts of the block command, the first failure reported once and returned.
#include "adapter_link/image_transfer.h"

#include "adapter_link/command_protocol.h"
#include "adapter_link/nibble_link.h"

namespace {

constexpr int kBlockAttempts = 10;
constexpr std::int32_t kExitStatusNoGame = 1;

using BlockCommand = std::int32_t (*)(std::uint8_t* slice, std::uint32_t address);

std::int32_t readSlice(std::uint8_t* slice, std::uint32_t address) {
  return readBlock(slice, kBlockSize, address);
}

std::int32_t writeSlice(std::uint8_t* slice, std::uint32_t address) {
  return writeBlock(slice, kBlockSize, address);
}

StatusCode fail(StatusReport report, StatusCode code) {
  if (report != nullptr) report(code);
  return code;
}

StatusCode transferDirtyBlocks(BlockCommand command, StatusCode attemptsFailed,
                               StatusReport report) {
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    const auto address = static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize);
    std::uint8_t* slice = appState.memoryImage + block * kBlockSize;

    if (syncAdapter() != 0) return fail(report, kStatusNoResponse);
    bool transferred = false;
    for (int attempt = 0; attempt < kBlockAttempts && !transferred; ++attempt) {
      transferred = command(slice, address) == 0;
    }
    if (!transferred) return fail(report, attemptsFailed);
    const std::int32_t exitStatus = exitCommandMode();
    if (exitStatus < 0) return fail(report, kStatusExitModeError);
    if (exitStatus == kExitStatusNoGame) return fail(report, kStatusNoGameRunning);
  }
  return kStatusOk;
}

}  // namespace

StatusCode readDirtyBlocks(StatusReport report) {
  selectPort(appState.portBase & 0xFFFFu);
  return transferDirtyBlocks(readSlice, kStatusReadSumError, report);
}

StatusCode writeDirtyBlocks(StatusReport report) {
  // The port chosen by this CODE SET's read pass is still selected.
  return transferDirtyBlocks(writeSlice, kStatusWriteSumError, report);
}
