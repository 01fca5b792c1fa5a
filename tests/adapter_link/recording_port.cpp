// The recording port device used by the link's tests and by tests above the link.
#include "tests/adapter_link/recording_port.h"

#include <cstdio>
#include <ostream>
#include <utility>

// Answers reads from the first source that is set: the handler, then the forwarded device, then
// the script, then the fixed byte after it. Accesses go into one list in call order and claims
// into another, which the counting and filtering methods read back. Settings outlive clearRecord,
// so a test can empty the lists between steps without setting up its answers again.
std::string toString(const PortAccess& access) {
  char text[16];
  std::snprintf(text, sizeof text, "%c %X %02X", access.kind == PortAccess::Kind::Read ? 'R' : 'W',
                static_cast<unsigned>(access.address), static_cast<unsigned>(access.value));
  return text;
}

void PrintTo(const PortAccess& access, std::ostream* out) {
  *out << toString(access);
}

void RecordingPort::scriptReads(std::vector<std::uint8_t> values, std::uint8_t afterwards) {
  script_ = std::move(values);
  scriptPosition_ = 0;
  afterScript_ = afterwards;
  // The handler outranks the script, so it has to go for the script to be heard. A forwarded
  // device stays in place and still comes first.
  readHandler_ = nullptr;
}

void RecordingPort::onRead(ReadHandler handler) {
  readHandler_ = std::move(handler);
  script_.clear();
  scriptPosition_ = 0;
}

void RecordingPort::onWrite(WriteHandler handler) {
  writeHandler_ = std::move(handler);
}

// The device is borrowed and must outlive its use here.
void RecordingPort::forwardTo(PortDevice* device) {
  forward_ = device;
}

void RecordingPort::setClaimResult(bool result, std::string reason) {
  claimResult_ = result;
  claimFailure_ = std::move(reason);
}

std::size_t RecordingPort::readCount() const {
  std::size_t count = 0;
  for (const PortAccess& access : accesses_) count += access.kind == PortAccess::Kind::Read;
  return count;
}

std::size_t RecordingPort::writeCount() const {
  return accesses_.size() - readCount();
}

std::vector<std::uint8_t> RecordingPort::writesTo(std::uint16_t address) const {
  std::vector<std::uint8_t> values;
  for (const PortAccess& access : accesses_) {
    if (access.kind == PortAccess::Kind::Write && access.address == address) {
      values.push_back(access.value);
    }
  }
  return values;
}

// The script position is kept: later reads carry on where the script stopped.
void RecordingPort::clearRecord() {
  accesses_.clear();
  claims_.clear();
}

bool RecordingPort::claim(std::uint16_t dataAddress) {
  claims_.push_back(dataAddress);
  const bool claimed = forward_ != nullptr ? forward_->claim(dataAddress) : claimResult_;
  // Remembered because failureReason gives text only after a refused claim.
  lastClaimFailed_ = !claimed;
  return claimed;
}

std::uint8_t RecordingPort::readByte(std::uint16_t address) {
  std::uint8_t value;
  if (readHandler_) {
    value = readHandler_(address);
  } else if (forward_ != nullptr) {
    value = forward_->readByte(address);
  } else if (scriptPosition_ < script_.size()) {
    // One byte is used per read, whatever the address.
    value = script_[scriptPosition_++];
  } else {
    value = afterScript_;
  }
  accesses_.push_back(portRead(address, value));
  return value;
}

// Recorded first, so the handler already finds this write in accesses().
void RecordingPort::writeByte(std::uint16_t address, std::uint8_t value) {
  accesses_.push_back(portWrite(address, value));
  if (forward_ != nullptr) forward_->writeByte(address, value);
  if (writeHandler_) writeHandler_(address, value);
}

const char* RecordingPort::failureReason() const {
  if (!lastClaimFailed_) return "";
  // The pointer into claimFailure_ holds only until setClaimResult replaces the text.
  return forward_ != nullptr ? forward_->failureReason() : claimFailure_.c_str();
}

bool RecordingPort::beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) {
  return forward_ == nullptr || forward_->beginExclusiveUse(dataAddress, waitMilliseconds);
}

void RecordingPort::endExclusiveUse() {
  if (forward_ != nullptr) forward_->endExclusiveUse();
}
