// Several block commands between one synchronisation and one exit command.
#include "adapter_link/command_conversation.h"

#include "adapter_link/adapter_check.h"
#include "adapter_link/command_protocol.h"

namespace {

std::int32_t runCommand(const BlockCommand& command) {
  return command.writes() ? writeBlock(command.from, command.length, command.address)
                          : readBlock(command.into, command.length, command.address);
}

}  // namespace

StatusCode holdConversation(std::span<const BlockCommand> commands, std::size_t& failedCommand) {
  failedCommand = 0;
  if (syncAdapter() != 0) return kStatusNoResponse;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    // Set before the first attempt and never reset, so after success it still holds the last
    // index; only the returned status tells failure.
    failedCommand = index;
    bool transferred = false;
    // Each attempt resends the whole command from its preamble, without a new synchronisation; a
    // sum mismatch (1) and a broken link (negative) both use one up.
    for (int attempt = 0; attempt < kBlockCommandAttempts && !transferred; ++attempt) {
      transferred = runCommand(commands[index]) == 0;
    }
    // Blocks moved by earlier commands stay moved.
    if (!transferred) {
      return commands[index].writes() ? kStatusWriteSumError : kStatusReadSumError;
    }
  }
  return endCommandMode();
}
