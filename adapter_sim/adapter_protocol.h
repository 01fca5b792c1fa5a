// What the adapter makes of the nibbles the PC offers: synchronisation, the "G" "T" preamble,
// the block read, block write and exit commands, checked the way the device checks them.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter_sim/console_memory.h"
#include "adapter_sim/sim_game.h"
#include "adapter_sim/virtual_adapter.h"

class AdapterProtocol {
 public:
  // onNibble's result when the adapter keeps its line down (the link has broken).
  static constexpr int kNoAnswer = -1;

  explicit AdapterProtocol(ConsoleMemory& memory);

  void setFault(const SimFault& fault) { fault_ = fault; }
  // The game that changes memory at the start of each conversation (the probe that finds the
  // adapter waiting for one).
  void setGame(const SimGame& game) { game_ = game; }

  // Called when the adapter takes an offered nibble; returns the nibble it answers with. The
  // answer has to exist before the PC offers the next nibble, so the high half of an answer
  // byte is decided from what came before the byte, never from its low nibble.
  int onNibble(std::uint8_t nibble);

  // True while a conversation is under way: the adapter waits for more of a byte, a
  // command or a frame.
  bool expectsMore() const;
  // The PC has been away too long for the frame it left: the adapter drops it and goes back
  // to waiting for a conversation, as its time-out does on the wire.
  void timeOut();

  std::uint32_t completedBlockReads() const { return completedReads_; }
  std::uint32_t completedBlockWrites() const { return completedWrites_; }
  std::uint32_t exitCommands() const { return exitCommands_; }
  std::uint32_t protocolErrors() const { return protocolErrors_; }
  // Conversations begun while a game runs: the game's ticks.
  std::uint64_t gameTicks() const { return gameTicks_; }
  void countProtocolError() { ++protocolErrors_; }

 private:
  enum class Mode {
    Idle,        // between conversations: a lone 3 is the probe, a 4 begins "G"
    Ready,       // in step after a probe or a command: a 3 begins the resynchronisation byte
    PreambleG,   // low nibble of "G" due
    Resync,      // low nibble of 0x33 due
    PreambleT,   // "T" due
    Command,     // the command byte due
    Header,      // address and length words of a block command
    Data,        // the data phase
    Trailer,     // the eight filler bytes after the data
    Sum,         // the byte that the adapter answers with its sum
    ExitStatus,  // the byte that the adapter answers with its status
    Broken,      // no answers until the next probe
  };
  enum class Command { Read, Write };

  int onHighNibble(std::uint8_t nibble);
  int onLowNibble(std::uint8_t byte, std::uint8_t nibble);
  int probe();
  int startPreamble();
  int framingError(std::uint8_t nibble);
  int beginByte(std::uint8_t nibble, Mode mode, std::uint8_t answer);
  int beginEchoByte(std::uint8_t nibble);
  void openFrame(Command command);
  void closeHeader();
  int closeFrame(std::uint8_t nibble);
  void reject();
  void refuse();
  bool takeFault(SimFault::Kind kind);

  ConsoleMemory& memory_;
  SimFault fault_;
  SimGame game_;
  std::uint64_t gameTicks_ = 0;
  Mode mode_ = Mode::Idle;
  Mode modeBeforePreamble_ = Mode::Idle;
  bool lowNibbleDue_ = false;
  std::uint8_t highNibble_ = 0;
  std::uint8_t answer_ = 0;  // the whole answer byte, when it is decided at the high nibble
  bool preambleRefused_ = false;
  std::uint32_t conversationBytes_ = 0;

  // The block command in progress.
  Command command_ = Command::Read;
  std::uint8_t header_[8] = {};
  std::uint32_t index_ = 0;
  std::uint32_t offset_ = 0;
  std::uint32_t length_ = 0;
  std::uint8_t sum_ = 0;
  bool rejected_ = false;
  bool wrongSum_ = false;
  std::vector<std::uint8_t> written_;  // a write's data, stored only once its frame is whole

  std::uint32_t completedReads_ = 0;
  std::uint32_t completedWrites_ = 0;
  std::uint32_t exitCommands_ = 0;
  std::uint32_t protocolErrors_ = 0;
};
