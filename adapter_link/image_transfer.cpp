// The read and write passes over the dirty blocks of the memory image: one conversation of one
// 256-byte command per block, the first failure reported once and returned.
#include "adapter_link/image_transfer.h"

#include "adapter_link/command_conversation.h"
#include "adapter_link/nibble_link.h"

namespace {

StatusCode fail(PassFailureHandler onFailure, StatusCode code) {
  if (onFailure != nullptr) onFailure(code);
  return code;
}

StatusCode transferDirtyBlocks(bool write, PassFailureHandler onFailure, const PassStop& stop,
                               bool& stopped) {
  stopped = false;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    if (stop.requested != nullptr && stop.requested(stop.context)) {
      stopped = true;
      return kStatusOk;
    }
    const auto address = static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize);
    std::uint8_t* slice = appState.memoryImage + block * kBlockSize;
    const auto length = static_cast<std::uint32_t>(kBlockSize);
    const BlockCommand command = write ? BlockCommand::write(address, slice, length)
                                       : BlockCommand::read(address, slice, length);
    std::size_t failed = 0;
    const StatusCode status = holdConversation({&command, 1}, failed);
    if (status != kStatusOk) return fail(onFailure, status);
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
  selectPort(appState.portBase & 0xFFFFu);
  return transferDirtyBlocks(false, onFailure, stop, stopped);
}

StatusCode writeDirtyBlocks(PassFailureHandler onFailure, const PassStop& stop, bool& stopped) {
  // The port chosen by this CODE SET's read pass is still selected.
  return transferDirtyBlocks(true, onFailure, stop, stopped);
}
