// A register-level model of the adapter and the console behind it, wired to one printer-port
// address. The link cannot tell it from hardware; it can be told to misbehave. It keeps its own
// register bits and protocol values, written from the device's side, so that it checks the
// link rather than repeating it; only the console memory's place and size are shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter_link/port_device.h"
#include "adapter_sim/sim_game.h"
#include "common/app_state.h"

struct SimFault {
  enum class Kind {
    None,
    Silent,         // "silent": the adapter's line never rises
    Stuck,          // "stuck": the adapter's line is always raised
    StatusAllOnes,  // "status-ff": the status register reads 0xFF
    BadPreamble,    // "bad-preamble[:N]": wrong answers to "G" "T" for the next N attempts
    ReadChecksum,   // "read-sum[:N]": a wrong sum on the next N block reads
    WriteChecksum,  // "write-sum[:N]": a wrong sum on the next N block writes
    NoGame,         // "no-game": the exit command answers status 1
    LinkBreak,      // "break:K": the adapter stops answering after K bytes of a conversation
    WriteDrop,      // "write-drop:N": the N-th block write (from 1) is acknowledged, not stored
  };
  Kind kind = Kind::None;
  std::uint32_t count = 0xFFFFFFFFu;  // N or K; unlimited when a name gives none
};

// Reads a fault name as above ("" and "none" give Kind::None). False, with a message that
// names the bad text, for an unknown name or a bad count.
bool parseSimFault(const char* text, SimFault& fault, std::string& error);

// Every fault as the help texts and the manual pages give it ("silent", "bad-preamble[:N]",
// "break:K", ...), "none" left out, in the order parseSimFault knows them.
std::vector<std::string> simFaultForms();

// The forms joined by ", " for a --help text: the first line goes on after `firstColumn`
// columns already used, later lines begin with `indent` blanks, and no line is longer than
// `width` columns unless a single form is. No line break at the end.
std::string simFaultHelpText(std::size_t firstColumn, std::size_t indent, std::size_t width);

class VirtualAdapter : public PortDevice {
 public:
  explicit VirtualAdapter(std::uint16_t dataAddress = 0x378);
  ~VirtualAdapter() override;
  VirtualAdapter(const VirtualAdapter&) = delete;
  VirtualAdapter& operator=(const VirtualAdapter&) = delete;

  // Backs console memory by a file of exactly kMemoryImageSize bytes (created zero-filled when
  // missing, complete under a temporary name before it takes its own). The file is then the
  // console's memory: a block read takes the block from the file, and a block write reaches
  // the file before the adapter acknowledges it; a write the file refuses is refused on the
  // wire and leaves the file as it was. False, with a message, when the file cannot be
  // opened or created or has another size (it is left untouched).
  bool attachMemoryFile(const char* path, std::string& error);

  void setFault(const SimFault& fault);
  // A game that changes console memory between conversations (see sim_game.h).
  void setGame(const SimGame& game);
  // Status reads that pass before the adapter raises its line after an offer, and before it
  // drops its line after the PC's line drops. 0 answers at the next read.
  void setLatency(std::uint32_t raiseAfterReads, std::uint32_t dropAfterReads);

  // kMemoryImageSize bytes; with a memory file, what each block held when this adapter last
  // read or wrote it, and for a block it has not read or written yet, what the file holds at
  // this call (the whole file is not read when it is attached).
  std::uint8_t* memory();
  const std::uint8_t* memory() const;

  // What it has seen, for tests and summaries.
  std::uint32_t completedBlockReads() const;
  std::uint32_t completedBlockWrites() const;
  std::uint32_t exitCommands() const;
  // Things a correct PC never does: a byte that breaks the framing, an access to a register
  // the link must not touch, a nibble changed while the PC's line is up.
  std::uint32_t protocolErrors() const;
  // Conversations begun while a game ran: each was one tick of it.
  std::uint64_t gameTicks() const;
  // Every register access that reached this device, of any address.
  std::uint64_t portAccesses() const;

  bool claim(std::uint16_t dataAddress) override;
  // With a memory file: an exclusive lock on it, so that processes sharing the file take
  // turns run by run.
  bool beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) override;
  void endExclusiveUse() override;
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;
  const char* failureReason() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// For the -sim executables: a virtual adapter at 0x378 configured from ZEKUCODE_SIM_RAM (the
// memory file; none: memory only), ZEKUCODE_SIM_FAULT (a fault name) and ZEKUCODE_SIM_GAME (a
// game, see sim_game.h). Null, with a message, when one is bad.
std::unique_ptr<VirtualAdapter> makeVirtualAdapterFromEnvironment(std::string& error);
