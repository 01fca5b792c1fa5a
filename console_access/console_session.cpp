// Opening the adapter for a session, and the held runs with their passes.
#include "console_access/console_session.h"

#include <cstring>
#include <utility>

#include "adapter_link/adapter_check.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/nibble_link.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "platform/platform_port.h"

namespace {

// The virtual adapter answers at the default port only.
constexpr std::uint16_t kSimulatorPort = 0x378;

// Plain function with a void* context, the form in which runHeld registers it on the port. The
// pointer handed over must be a ConsoleEvents* itself, since the cast back from void* adjusts
// nothing.
void conversationBegun(void* events) {
  static_cast<ConsoleEvents*>(events)->conversationBegun();
}

bool stopRequested(void* events) {
  return static_cast<ConsoleEvents*>(events)->stopRequested();
}

// The console address of the n-th (from 1) dirty block, or of the first when n is 0.
std::uint32_t dirtyBlockAddress(std::uint32_t n) {
  // With blocks 2 and 5 marked, n = 2 passes block 2 with seen = 1 and stops at block 5, giving
  // 0x80000500. An n beyond the marked blocks gives the last marked one, and an empty map gives 0.
  std::uint32_t seen = 0;
  std::uint32_t last = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] != 0) {
      last = kConsoleMemoryBase + static_cast<std::uint32_t>(block * kBlockSize);
      if (++seen >= n) break;
    }
  }
  return last;
}

// strncpy writes no terminator when the text fills the buffer, hence the explicit one. portBase is
// read from the stored copy, so it always matches the possibly shortened portText; "378" becomes
// 0x378, and text without digits becomes 0.
void setPortText(const std::string& portText) {
  std::strncpy(appState.portText, portText.c_str(), kPortTextSize - 1);
  appState.portText[kPortTextSize - 1] = '\0';
  appState.portBase = readNumberText(appState.portText, 16);
}

}  // namespace

ConsoleSession::~ConsoleSession() {
  close();
}

// The fault, the game and the memory file are all settled before openOn closes the earlier
// session, so a failed open leaves that session's device in place. The port text in appState has
// changed by then all the same.
ConsoleOpenError ConsoleSession::open(const ConsoleTarget& target, std::string& error) {
  setPortText(target.portText);
  if (target.memoryFile == nullptr) {
    openOn(makePlatformPortDevice(), target.portText);
    return ConsoleOpenError::None;
  }
  SimFault fault;
  if (target.fault != nullptr && !parseSimFault(target.fault, fault, error)) {
    return ConsoleOpenError::BadFault;
  }
  SimGame game;
  if (!parseSimGame(target.game, game, error)) return ConsoleOpenError::BadGame;
  auto simulator = std::make_unique<VirtualAdapter>(kSimulatorPort);
  if (!simulator->attachMemoryFile(target.memoryFile, error)) {
    return ConsoleOpenError::MemoryFile;
  }
  simulator->setFault(fault);
  simulator->setGame(game);
  const VirtualAdapter* simulatorSeen = simulator.get();
  openOn(std::move(simulator), target.portText);
  // Set only after openOn, whose close() clears simulator_. The pointer does not own the adapter;
  // device_ does.
  simulator_ = simulatorSeen;
  return ConsoleOpenError::None;
}

void ConsoleSession::openOn(std::unique_ptr<PortDevice> device, const std::string& portText) {
  close();
  setPortText(portText);
  device_ = std::move(device);
  port_ = std::make_unique<ObservedPort>(*device_);
  // Registered last, once the wrapper and the device it refers to both exist.
  usePortDevice(port_.get());
}

void ConsoleSession::traceTo(std::FILE* trace) {
  if (port_ != nullptr) port_->traceTo(trace);
}

void ConsoleSession::close() {
  if (port_ == nullptr) return;
  // The global registration goes first, and only if it is still ours, so that nothing is left
  // pointing at a destroyed port. port_ then goes before device_, because it holds a reference to
  // it.
  if (currentPortDevice() == port_.get()) usePortDevice(nullptr);
  port_.reset();
  device_.reset();
  simulator_ = nullptr;
}

std::uint16_t ConsoleSession::port() const {
  return static_cast<std::uint16_t>(appState.portBase & 0xFFFF);
}

ConsoleOutcome ConsoleSession::runHeld(ConsoleEvents& events,
                                       const std::function<ConsoleOutcome(HeldRun& run)>& body) {
  // Holds the adapter until this function returns, so every pass the body makes falls under one
  // hold. When it is not held, the body never runs.
  const ExclusivePortUse use(appState.portBase);
  if (!use.held()) {
    ConsoleOutcome busy;
    busy.result = ConsoleResult::Busy;
    busy.portReason = port_->failureReason();
    if (busy.portReason.empty()) busy.portReason = "the adapter is busy";
    return busy;
  }
  port_->onConversationBegin(conversationBegun, &events);
  HeldRun run(*this, events);
  ConsoleOutcome outcome = body(run);
  // events belongs to the caller and may be gone after the return, so the port must forget it
  // here.
  port_->onConversationBegin(nullptr, nullptr);
  return outcome;
}

ConsoleOutcome HeldRun::readMarkedBlocks(const char* name) {
  return runPass(name, false);
}

ConsoleOutcome HeldRun::writeMarkedBlocks() {
  return runPass("write", true);
}

ConsoleOutcome HeldRun::runPass(const char* name, bool write) {
  ObservedPort& port = session_.observedPort();
  // The port's count runs on across passes, so only the difference from this value tells how far
  // this pass came: 40 before and 43 after means the third marked block.
  const std::uint32_t conversationsBefore = port.conversationsBegun();
  events_.passBegun(name, countDirtyBlocks());
  // A write pass, once begun, goes to its end: a stop is taken only between the blocks of a
  // read.
  const PassStop stop = write ? PassStop{} : PassStop{stopRequested, &events_};
  bool stopped = false;
  const StatusCode status =
      write ? writeDirtyBlocks(nullptr, stop, stopped) : readDirtyBlocks(nullptr, stop, stopped);
  events_.passEnded(status == kStatusOk && !stopped);
  ConsoleOutcome outcome;
  // Tested before status, so a stopped pass is reported as Stopped whatever status came with it.
  if (stopped) {
    outcome.result = ConsoleResult::Stopped;
  } else if (status != kStatusOk) {
    outcome.result = ConsoleResult::PassFailed;
    outcome.status = status;
    outcome.pass = name;
    // Every conversation of a pass begins with its synchronisation, so the count of those
    // begun in this pass is the number of the block that failed.
    outcome.blockAddress = dirtyBlockAddress(port.conversationsBegun() - conversationsBefore);
    outcome.portReason = port.failureReason();
  }
  return outcome;
}

BlockPassRunner HeldRun::blockPasses() {
  // The runner captures this and must not outlive the HeldRun.
  return [this](BlockPass pass) {
    ConsoleOutcome outcome;
    switch (pass) {
      case BlockPass::Read:
        outcome = readMarkedBlocks("read");
        break;
      case BlockPass::Write:
        outcome = writeMarkedBlocks();
        break;
      case BlockPass::ReadBack:
        outcome = readMarkedBlocks("verify");
        break;
    }
    if (outcome.ok()) return kStatusOk;
    // The runner can return only a StatusCode, so the full outcome with its block address and port
    // reason is kept here. A later successful pass does not clear it.
    lastFailure_ = outcome;
    // A stop is not a failure of the link; the range operations end at it as at one.
    return outcome.result == ConsoleResult::Stopped ? kStatusNoResponse : outcome.status;
  };
}

void HeldRun::selectPortOnce() {
  if (portSelected_) return;
  selectPort(appState.portBase);
  portSelected_ = true;
}

ConsoleOutcome HeldRun::checkAdapter(std::int32_t& exitResult) {
  // Selects the port on every call and leaves portSelected_ alone, so a later selectPortOnce can
  // still select it again.
  selectPort(appState.portBase);
  exitResult = 0;
  ConsoleOutcome outcome;
  outcome.status = checkAdapterResponds(&exitResult);
  if (outcome.status != kStatusOk) {
    outcome.result = ConsoleResult::CheckFailed;
    outcome.portReason = session_.observedPort().failureReason();
  }
  return outcome;
}

std::uint32_t countDirtyBlocks() {
  std::uint32_t count = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    // Any nonzero mark counts as one block, the same test dirtyBlockAddress uses, so the total
    // given to passBegun and the failing block's number agree.
    count += appState.dirtyBlockMap[block] != 0 ? 1 : 0;
  }
  return count;
}
