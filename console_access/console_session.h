// One console session: the adapter a front end talks to (the virtual adapter or a port
// device) behind the observing wrapper, installed for the link, and runs "held" on it: the
// exclusive use of the adapter, the progress and stop of ConsoleEvents, and the failures as a
// ConsoleOutcome. No printing, no argv; one session at a time in a process, since the link
// has one installed device.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "console_access/console_events.h"
#include "console_access/console_outcome.h"
#include "console_access/observed_port.h"
#include "memory_tools/block_range.h"

// Which adapter a session opens.
struct ConsoleTarget {
  // The port text as the port field would hold it, read with readNumberText base 16.
  std::string portText = "378";
  // The virtual adapter instead of a port, with console memory in this file (made, zeroed,
  // when missing); nullptr for the platform's port device.
  const char* memoryFile = nullptr;
  // The virtual adapter's fault as parseSimFault reads it; nullptr for none.
  const char* fault = nullptr;
  // The virtual console's game as parseSimGame reads it; nullptr for none.
  const char* game = nullptr;
};

enum class ConsoleOpenError { None, BadFault, BadGame, MemoryFile };

class HeldRun;

class ConsoleSession {
 public:
  ConsoleSession() = default;
  // Uninstalls the device if this session installed it.
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Puts the port text into appState.portText (at most 255 characters, as the field holds
  // them) and appState.portBase, makes the device and installs it behind the observing port.
  // ConsoleOpenError::None; otherwise the error with its reason in `error`, nothing installed
  // and no device made (appState's port fields are set either way).
  ConsoleOpenError open(const ConsoleTarget& target, std::string& error);
  // The same over a device the caller made (a test's, or one it chose itself).
  void openOn(std::unique_ptr<PortDevice> device, const std::string& portText);

  // Every register access from here on as "R PPPP VV" / "W PPPP VV" lines; the file stays the
  // caller's. nullptr stops the trace.
  void traceTo(std::FILE* trace);
  // Uninstalls the device; the session is closed afterwards. Nothing happens twice.
  void close();

  bool isOpen() const { return port_ != nullptr; }
  // The virtual adapter when the session runs on it, else nullptr.
  const VirtualAdapter* virtualAdapter() const { return simulator_; }
  // The port the runs use (the low 16 bits of appState.portBase).
  std::uint16_t port() const;
  // The observing port the link talks to; valid while the session is open.
  ObservedPort& observedPort() { return *port_; }

  // Whole 256-byte block commands, one block to a conversation, for every span operation of
  // the runs (see span_access.h); off by default.
  void setWholeBlocks(bool wholeBlocks) { wholeBlocks_ = wholeBlocks; }
  bool wholeBlocks() const { return wholeBlocks_; }

  // Holds the adapter (waiting at most kExclusiveUseWaitMilliseconds for another process's
  // run), runs `body` and lets the adapter go. ConsoleResult::Busy, without running the
  // body, when another process kept it; otherwise the body's outcome. The session must be
  // open.
  ConsoleOutcome runHeld(ConsoleEvents& events,
                         const std::function<ConsoleOutcome(HeldRun& run)>& body);

 private:
  std::unique_ptr<PortDevice> device_;
  std::unique_ptr<ObservedPort> port_;
  const VirtualAdapter* simulator_ = nullptr;
  bool wholeBlocks_ = false;
};

// What a body of ConsoleSession::runHeld does with the adapter: block passes over the blocks
// marked in appState.dirtyBlockMap, each with the events told and a failure turned into an
// outcome that names the pass and the block.
class HeldRun {
 public:
  HeldRun(ConsoleSession& session, ConsoleEvents& events) : session_(session), events_(events) {}

  // The read pass ("read"; "verify" for a read-back) or the write pass over the marked
  // blocks into or out of appState.memoryImage. Ok; PassFailed, with the blocks before the
  // failing one moved; or, for a read pass only, Stopped before a conversation (a write pass
  // once begun is never stopped half-way).
  ConsoleOutcome readMarkedBlocks(const char* name = "read");
  ConsoleOutcome writeMarkedBlocks();
  // The same passes for the memory tools' range operations; the outcome of the last pass
  // that did not succeed is kept for lastFailure().
  BlockPassRunner blockPasses();
  // The outcome of the last pass of blockPasses() that failed or stopped; Ok when none did.
  const ConsoleOutcome& lastFailure() const { return lastFailure_; }
  // The adapter check the window makes at start-up: the port selected and the adapter asked
  // to answer. Ok with its status byte in exitResult; CheckFailed with the status.
  ConsoleOutcome checkAdapter(std::int32_t& exitResult);

  // Selects the session's port before the run's first span pass; later passes of the run
  // find it selected (as a write pass finds the port its read pass chose).
  void selectPortOnce();

  ConsoleEvents& events() { return events_; }
  ConsoleSession& session() { return session_; }

  // With whole blocks: the blocks this run has read or written, by block number, as it last
  // saw them; a later write of the run puts their bytes back around its spans without reading
  // them again, as CODE SET writes back the blocks it read.
  using BlockBytes = std::array<std::uint8_t, kBlockSize>;
  std::map<std::uint32_t, BlockBytes>& blocksSeen() { return blocksSeen_; }

 private:
  ConsoleOutcome runPass(const char* name, bool write);

  ConsoleSession& session_;
  ConsoleEvents& events_;
  ConsoleOutcome lastFailure_;
  bool portSelected_ = false;
  std::map<std::uint32_t, BlockBytes> blocksSeen_;
};

// The blocks marked in appState.dirtyBlockMap.
std::uint32_t countDirtyBlocks();
