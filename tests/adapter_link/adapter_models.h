// Small stand-ins for the adapter, answering the nibble handshake through a RecordingPort:
// one that plays a fixed list of answer nibbles, and one that speaks the block protocol over
// a console memory, with a few faults a test can switch on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/adapter_link/recording_port.h"

inline constexpr int kNoAnswer = -1;

// The handshake of one nibble as the adapter sees it: the PC's offer raises the adapter's line
// with the answer on status bits 4-7 (bit 7 inverted), the PC's 0x00 drops it again.
class HandshakeAdapter {
 public:
  HandshakeAdapter(RecordingPort& port, std::uint16_t dataAddress);
  virtual ~HandshakeAdapter();
  HandshakeAdapter(const HandshakeAdapter&) = delete;
  HandshakeAdapter& operator=(const HandshakeAdapter&) = delete;

  // Status reads that still show the line low after an offer, and still raised after the
  // PC's line drops. 0 changes the line before the next read.
  void setLatency(std::uint32_t raiseAfterReads, std::uint32_t dropAfterReads);

  // Every nibble the PC offered, answered or not.
  const std::vector<int>& offeredNibbles() const { return offered_; }
  // Offers made while the adapter's line was still raised from the exchange before.
  std::size_t offersOnRaisedLine() const { return offersOnRaisedLine_; }

 protected:
  // The answer to the PC's nibble, or kNoAnswer to leave the line low.
  virtual int answer(int nibble) = 0;

 private:
  enum class Line { Idle, Offered, Answered, Taken };
  std::uint8_t status();
  void dataWritten(std::uint8_t value);

  RecordingPort& port_;
  std::uint16_t statusAddress_;
  std::uint16_t dataAddress_;
  Line line_ = Line::Idle;
  int answerNibble_ = 0;
  std::uint32_t raiseAfter_ = 0;
  std::uint32_t dropAfter_ = 0;
  std::uint32_t readsLeft_ = 0;
  std::vector<int> offered_;
  std::size_t offersOnRaisedLine_ = 0;
};

// Answers the offers with a fixed list of nibbles, then with kNoAnswer.
class ScriptedAdapter : public HandshakeAdapter {
 public:
  ScriptedAdapter(RecordingPort& port, std::uint16_t dataAddress);
  void answerNibbles(const std::vector<int>& nibbles);
  // Each byte as two nibbles, high first.
  void answerBytes(const std::vector<int>& bytes);
  // The offered nibbles from `first` on, paired into bytes high nibble first.
  std::vector<int> offeredBytes(std::size_t first = 0) const;

 protected:
  int answer(int nibble) override;

 private:
  std::vector<int> script_;
  std::size_t next_ = 0;
};

// Speaks the protocol: probe, "G" "T" preamble, block read and write with trailer and sum,
// and the exit command with its status byte, over 2 MiB of console memory.
class ProtocolAdapter : public HandshakeAdapter {
 public:
  struct BlockCommand {
    int command;  // 0x01 read, 0x02 write
    std::uint32_t address;
    std::uint32_t length;
    bool operator==(const BlockCommand&) const = default;
  };

  ProtocolAdapter(RecordingPort& port, std::uint16_t dataAddress);

  std::vector<std::uint8_t>& memory() { return memory_; }
  // The next `count` block reads (or writes) answer a wrong sum.
  void corruptReadSums(int count) { corruptReads_ = count; }
  void corruptWriteSums(int count) { corruptWrites_ = count; }
  void setExitStatus(int status) { exitStatus_ = status; }
  // The exit command's status byte gets no answer.
  void silenceExitStatus() { silentExitStatus_ = true; }
  // Stops answering anything once this many exit commands have been answered.
  void goSilentAfterExits(int exits) { silentAfterExits_ = exits; }

  const std::vector<BlockCommand>& blockCommands() const { return blockCommands_; }
  int syncCount() const { return syncs_; }
  int exitCount() const { return exits_; }
  // Anything the PC sent that a real adapter would not accept; empty for a correct link.
  const std::vector<std::string>& protocolErrors() const { return errors_; }

 protected:
  int answer(int nibble) override;

 private:
  enum class Phase {
    AwaitProbe,
    ExpectG,
    ExpectT,
    ExpectCommand,
    Header,
    Data,
    Trailer,
    Sum,
    Exit
  };
  int answerByte();
  void byteReceived(int byte);
  void error(const std::string& what);

  std::vector<std::uint8_t> memory_;
  Phase phase_ = Phase::AwaitProbe;
  bool highNibbleNext_ = true;
  int highNibble_ = 0;
  int pendingAnswer_ = 0;
  int command_ = 0;
  std::uint8_t header_[8] = {};
  std::size_t count_ = 0;
  std::uint32_t address_ = 0;
  std::uint32_t length_ = 0;
  std::uint8_t sum_ = 0;
  std::vector<std::uint8_t> received_;
  int corruptReads_ = 0;
  int corruptWrites_ = 0;
  int exitStatus_ = 0;
  bool silentExitStatus_ = false;
  int silentAfterExits_ = -1;
  int syncs_ = 0;
  int exits_ = 0;
  std::vector<BlockCommand> blockCommands_;
  std::vector<std::string> errors_;
};

// The nibbles of bytes, high first.
std::vector<int> nibblesOf(const std::vector<int>& bytes);
