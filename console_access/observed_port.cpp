// Tracing and conversation counting over the port seam, without touching the link.
//
// Every conversation opens with syncAdapter's probe, and the probe (exchangeFirstNibble) is
// the only offer the link makes without reading the status register first: the data register
// goes from 0x00 straight to 0x13. A probe right after a probe's own 0x00 is the second or
// third try of the same synchronisation, so it begins nothing new. A control-register write
// (selectPort) starts the count of accesses afresh.
#include "console_access/observed_port.h"

#include "adapter_link/port_registers.h"

namespace {

constexpr std::uint8_t kIdle = 0x00;
constexpr std::uint8_t kProbeOffer = 0x13;  // nibble 3 with the PC's line raised

}  // namespace

bool ObservedPort::claim(std::uint16_t dataAddress) {
  dataAddress_ = dataAddress;
  lastAccessWasIdleWrite_ = false;
  lastOfferWasProbe_ = false;
  idleFollowsProbe_ = false;
  return forwardedDevice().claim(dataAddress);
}

std::uint8_t ObservedPort::readByte(std::uint16_t address) {
  const std::uint8_t value = forwardedDevice().readByte(address);
  lastAccessWasIdleWrite_ = false;
  traceLine('R', address, value);
  return value;
}

void ObservedPort::writeByte(std::uint16_t address, std::uint8_t value) {
  if (address == static_cast<std::uint16_t>(dataAddress_ + kControlRegisterOffset)) {
    lastAccessWasIdleWrite_ = false;
    lastOfferWasProbe_ = false;
    idleFollowsProbe_ = false;
  } else if (address == dataAddress_) {
    const bool probe = value == kProbeOffer && lastAccessWasIdleWrite_;
    if (probe && !idleFollowsProbe_) {
      ++conversationsBegun_;
      if (listener_ != nullptr) {
        listener_(listenerContext_);
      }
    }
    if (value == kIdle) {
      idleFollowsProbe_ = lastOfferWasProbe_;
    } else {
      lastOfferWasProbe_ = probe;
    }
    lastAccessWasIdleWrite_ = value == kIdle;
  }
  traceLine('W', address, value);
  forwardedDevice().writeByte(address, value);
}

void ObservedPort::traceLine(char kind, std::uint16_t address, std::uint8_t value) {
  if (trace_ == nullptr) {
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char line[10] = {kind,
                         ' ',
                         kHex[(address >> 12) & 0xF],
                         kHex[(address >> 8) & 0xF],
                         kHex[(address >> 4) & 0xF],
                         kHex[address & 0xF],
                         ' ',
                         kHex[(value >> 4) & 0xF],
                         kHex[value & 0xF],
                         '\n'};
  std::fwrite(line, 1, sizeof line, trace_);
}
