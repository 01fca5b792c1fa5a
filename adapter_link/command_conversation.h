// One conversation with the adapter that carries several block commands of any length, reads
// and writes in any order: synchronisation, each command with its ten attempts, the exit
// command. The memory image transfer holds one of these per block; the span plans of the
// console layer hold a few commands in each, and a verified write its read-back too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/app_state.h"

// One block command: `length` bytes (0 to 65535) at the console address `address`, read into
// `into` or written from `from` (the other one null).
struct BlockCommand {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  std::uint8_t* into = nullptr;
  const std::uint8_t* from = nullptr;

  static BlockCommand read(std::uint32_t address, std::uint8_t* into, std::uint32_t length) {
    return {address, length, into, nullptr};
  }
  static BlockCommand write(std::uint32_t address, const std::uint8_t* from, std::uint32_t length) {
    return {address, length, nullptr, from};
  }
  bool writes() const { return from != nullptr; }
};

// Ten attempts of each command, one directly after the other, before the conversation fails.
inline constexpr int kBlockCommandAttempts = 10;

// The conversation at the port already selected. kStatusOk; kStatusNoResponse when the
// synchronisation failed; kStatusReadSumError / kStatusWriteSumError when a read or a write
// command failed ten times (nothing more is sent); or endCommandMode's failure.
// `failedCommand` gets the index of the command the failure belongs to: 0 for the
// synchronisation, the failing command's, the last one's for the exit (0 when there are none).
StatusCode holdConversation(std::span<const BlockCommand> commands, std::size_t& failedCommand);
