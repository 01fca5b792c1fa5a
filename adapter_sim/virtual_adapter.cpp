// The adapter as the printer port sees it: the two handshake lines and the answer nibble on
// the status register. Time passes in status reads, the only clock the link has.
#include "adapter_sim/virtual_adapter.h"

#include <chrono>
#include <cstdio>

#include "adapter_sim/adapter_protocol.h"
#include "adapter_sim/console_memory.h"

namespace {

constexpr std::uint8_t kPcLine = 0x10;             // data bit 4
constexpr std::uint8_t kNibbleBits = 0x0F;         // data bits 0-3
constexpr std::uint8_t kAdapterLine = 0x08;        // status bit 3
constexpr std::uint8_t kUnusedStatus = 0x07;       // status bits 0-2 float high on the port
constexpr std::uint8_t kInvertedAnswerBit = 0x08;  // status bit 7 is the nibble's bit 3, inverted
constexpr std::uint8_t kDeadStatus = kUnusedStatus | (kInvertedAnswerBit << 4);
// A sound PC offers the nibbles of a conversation microseconds apart. An adapter whose next
// nibble is this late takes the PC for gone (given up, stopped, restarted) and drops the
// frame, so that the PC's next probe finds it waiting for a conversation. Generous, so that
// a PC process that the system merely pauses for a while is not taken for gone.
constexpr auto kFrameTimeOut = std::chrono::milliseconds(500);
// A PC that comes back starts over with a probe (3) or the preamble's "G" (high nibble 4), so
// the clock is looked at only when one of those is offered: the time since the last such offer
// is at least the time since the last offer, and a sound PC offers a 3 or a 4 in every
// conversation and every few dozen nibbles of data, far inside the time-out. A clock read on
// every offer would cost more than the rest of the model.
bool mayStartOver(std::uint8_t nibble) {
  return nibble == 3 || nibble == 4;
}

}  // namespace

struct VirtualAdapter::State {
  // The four states of the two lines during one nibble exchange, seen from the adapter.
  // Refused: it took the nibble but will not answer; it waits for the PC's line to drop.
  enum class Line { Idle, Offered, Answered, Taken, Refused };

  explicit State(std::uint16_t address) : dataAddress(address), protocol(memory) {}

  void tick(bool statusRead);
  std::uint8_t readStatus();
  void writeData(std::uint8_t value);

  std::uint16_t dataAddress;
  ConsoleMemory memory;
  AdapterProtocol protocol;
  SimFault fault;
  // The fault leaves the adapter's lines as they are whatever the PC does (silent, status-ff).
  bool linesDead = false;

  Line line = Line::Idle;
  std::uint8_t dataRegister = 0;
  std::uint8_t answerNibble = 0;  // what status bits 4-7 show
  std::uint8_t pendingAnswer = 0;
  bool lineRaised = false;
  std::uint32_t wait = 0;
  std::uint32_t raiseLatency = 0;
  std::uint32_t dropLatency = 0;

  // When a 3 or a 4 was last offered.
  std::chrono::steady_clock::time_point lastStartOffer = std::chrono::steady_clock::now();

  std::uint64_t accesses = 0;
  std::string failure;
};

// The adapter watches the PC's line level, not its edges: an offer that the PC withdraws
// before the adapter is back in Idle is never seen, as on the wire. It looks at every port
// access, since each takes real time, but its latencies count status reads alone.
void VirtualAdapter::State::tick(bool statusRead) {
  const bool pcLineUp = (dataRegister & kPcLine) != 0;
  // The two states that most accesses find and leave as they are: both lines down, and the
  // answer up while the PC's line is up.
  if ((line == Line::Idle && !pcLineUp) || (line == Line::Answered && pcLineUp)) return;
  if (line == Line::Idle && pcLineUp) {
    if (mayStartOver(dataRegister & kNibbleBits)) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastStartOffer > kFrameTimeOut) protocol.timeOut();
      lastStartOffer = now;
    }
    const int answer = protocol.onNibble(dataRegister & kNibbleBits);
    if (answer == AdapterProtocol::kNoAnswer) {
      line = Line::Refused;
    } else {
      pendingAnswer = static_cast<std::uint8_t>(answer);
      line = Line::Offered;
      wait = raiseLatency;
    }
  }
  if (line == Line::Refused && !pcLineUp) line = Line::Idle;
  // A raised line is seen by at least one access, even when the PC has already given up.
  bool raisedNow = false;
  if (line == Line::Offered) {
    if (wait == 0) {
      answerNibble = pendingAnswer;
      lineRaised = true;
      line = Line::Answered;
      raisedNow = true;
    } else if (statusRead) {
      --wait;
    }
  }
  if (line == Line::Answered && !pcLineUp && !raisedNow) {
    line = Line::Taken;
    wait = dropLatency;
  }
  if (line == Line::Taken) {
    if (wait == 0) {
      lineRaised = false;
      line = Line::Idle;
    } else if (statusRead) {
      --wait;
    }
  }
}

std::uint8_t VirtualAdapter::State::readStatus() {
  if (linesDead) return fault.kind == SimFault::Kind::Silent ? kDeadStatus : 0xFF;
  tick(true);
  const bool raised = lineRaised || fault.kind == SimFault::Kind::Stuck;
  return static_cast<std::uint8_t>((answerNibble ^ kInvertedAnswerBit) << 4 |
                                   (raised ? kAdapterLine : 0) | kUnusedStatus);
}

void VirtualAdapter::State::writeData(std::uint8_t value) {
  const bool wellFormed = value == 0 || (value & ~kNibbleBits) == kPcLine;
  // The PC changes its nibble only together with raising its line.
  const bool changedWhileUp = (dataRegister & kPcLine) != 0 && (value & kPcLine) != 0;
  if (!wellFormed || changedWhileUp) protocol.countProtocolError();
  dataRegister = value;
  if (!linesDead) tick(false);
}

VirtualAdapter::VirtualAdapter(std::uint16_t dataAddress)
    : state_(std::make_unique<State>(dataAddress)) {}

VirtualAdapter::~VirtualAdapter() = default;

bool VirtualAdapter::attachMemoryFile(const char* path, std::string& error) {
  return state_->memory.attach(path, error);
}

void VirtualAdapter::setFault(const SimFault& fault) {
  state_->fault = fault;
  state_->linesDead =
      fault.kind == SimFault::Kind::Silent || fault.kind == SimFault::Kind::StatusAllOnes;
  state_->protocol.setFault(fault);
}

void VirtualAdapter::setLatency(std::uint32_t raiseAfterReads, std::uint32_t dropAfterReads) {
  state_->raiseLatency = raiseAfterReads;
  state_->dropLatency = dropAfterReads;
}

std::uint8_t* VirtualAdapter::memory() {
  return state_->memory.bytes();
}
const std::uint8_t* VirtualAdapter::memory() const {
  return state_->memory.bytes();
}

void VirtualAdapter::setGame(const SimGame& game) {
  state_->protocol.setGame(game);
}

std::uint64_t VirtualAdapter::gameTicks() const {
  return state_->protocol.gameTicks();
}

std::uint32_t VirtualAdapter::completedBlockReads() const {
  return state_->protocol.completedBlockReads();
}
std::uint32_t VirtualAdapter::completedBlockWrites() const {
  return state_->protocol.completedBlockWrites();
}
std::uint32_t VirtualAdapter::exitCommands() const {
  return state_->protocol.exitCommands();
}
std::uint32_t VirtualAdapter::protocolErrors() const {
  return state_->protocol.protocolErrors();
}
std::uint64_t VirtualAdapter::portAccesses() const {
  return state_->accesses;
}

bool VirtualAdapter::claim(std::uint16_t dataAddress) {
  if (dataAddress == state_->dataAddress) {
    state_->failure.clear();
    return true;
  }
  char text[32];
  std::snprintf(text, sizeof text, "no virtual adapter at 0x%X",
                static_cast<unsigned>(dataAddress));
  state_->failure = text;
  return false;
}

bool VirtualAdapter::beginExclusiveUse(std::uint16_t, std::uint32_t waitMilliseconds) {
  std::string error;
  switch (state_->memory.lock(waitMilliseconds, error)) {
    case ConsoleMemory::Lock::Held:
      return true;
    case ConsoleMemory::Lock::Busy:
      state_->failure = "another process is using the memory file " + state_->memory.path() +
                        " (waited " + waitText(waitMilliseconds) + " for it)";
      return false;
    case ConsoleMemory::Lock::Unusable:
      break;
  }
  state_->failure = error;
  return false;
}

void VirtualAdapter::endExclusiveUse() {
  state_->memory.unlock();
}

std::uint8_t VirtualAdapter::readByte(std::uint16_t address) {
  ++state_->accesses;
  if (address == static_cast<std::uint16_t>(state_->dataAddress + 1)) return state_->readStatus();
  // The data register is never read back and the control register never read.
  state_->protocol.countProtocolError();
  return 0xFF;
}

void VirtualAdapter::writeByte(std::uint16_t address, std::uint8_t value) {
  ++state_->accesses;
  if (address == state_->dataAddress) {
    state_->writeData(value);
  } else if (address != static_cast<std::uint16_t>(state_->dataAddress + 2) || value != 0) {
    // Only the 0x00 that selectPort writes to the control register is expected there.
    state_->protocol.countProtocolError();
  }
}

const char* VirtualAdapter::failureReason() const {
  return state_->failure.c_str();
}
