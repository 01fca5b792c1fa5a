// Several block commands between one synchronisation and one exit command.
#include "adapter_link/command_conversation.h"

#include "adapter_link/adapter_check.h"
#include "adapter_link/command_protocol.h"

namespace {

std::int32_t runCommand(const ReadCommand& command) {
  return readBlock(command.bytes, command.length, command.address);
}

std::int32_t runCommand(const WriteCommand& command) {
  return writeBlock(command.bytes, command.length, command.address);
}

template <typename Command>
StatusCode converse(std::span<const Command> commands, StatusCode attemptsFailed,
                    std::size_t& failedCommand) {
  failedCommand = 0;
  if (syncAdapter() != 0) return kStatusNoResponse;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    failedCommand = index;
    bool transferred = false;
    for (int attempt = 0; attempt < kBlockCommandAttempts && !transferred; ++attempt) {
      transferred = runCommand(commands[index]) == 0;
    }
    if (!transferred) return attemptsFailed;
  }
  return endCommandMode();
}

}  // namespace

StatusCode readInConversation(std::span<const ReadCommand> commands, std::size_t& failedCommand) {
  return converse(commands, kStatusReadSumError, failedCommand);
}

StatusCode writeInConversation(std::span<const WriteCommand> commands, std::size_t& failedCommand) {
  return converse(commands, kStatusWriteSumError, failedCommand);
}
