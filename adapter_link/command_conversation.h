// One conversation with the adapter that carries several block commands of any length:
// synchronisation, each command with its ten attempts, the exit command. The memory image
// transfer holds one of these per block; the span plans of the console layer hold a few
// commands in each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/app_state.h"

// One block command: `length` bytes (0 to 65535) at the console address `address`, read into
// or written from `bytes`.
template <typename Byte>
struct BlockCommandOf {
  std::uint32_t address;
  Byte* bytes;
  std::uint32_t length;
};
using ReadCommand = BlockCommandOf<std::uint8_t>;
using WriteCommand = BlockCommandOf<const std::uint8_t>;

// Ten attempts of each command, one directly after the other, before the conversation fails.
inline constexpr int kBlockCommandAttempts = 10;

// The conversation at the port already selected. kStatusOk; kStatusNoResponse when the
// synchronisation failed; kStatusReadSumError / kStatusWriteSumError when a command failed ten
// times (nothing more is sent); or endCommandMode's failure. `failedCommand` gets the index of
// the command the failure belongs to: 0 for the synchronisation, the failing command's, the
// last one's for the exit (0 when there are none).
StatusCode readInConversation(std::span<const ReadCommand> commands, std::size_t& failedCommand);
StatusCode writeInConversation(std::span<const WriteCommand> commands, std::size_t& failedCommand);
