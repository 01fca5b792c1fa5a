// A port device for tests: records every claim and register access in order and answers
// reads from a script, a callback or another device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adapter_link/port_device.h"

struct PortAccess {
  enum class Kind : std::uint8_t { Read, Write };
  Kind kind;
  std::uint16_t address;
  std::uint8_t value;  // the byte written, or the byte the read returned

  bool operator==(const PortAccess&) const = default;
};

inline PortAccess portRead(std::uint16_t address, std::uint8_t value) {
  return {PortAccess::Kind::Read, address, value};
}
inline PortAccess portWrite(std::uint16_t address, std::uint8_t value) {
  return {PortAccess::Kind::Write, address, value};
}
// Prints as "R 379 88" or "W 378 14", so a failed comparison shows the traffic.
std::string toString(const PortAccess& access);
void PrintTo(const PortAccess& access, std::ostream* out);

class RecordingPort : public PortDevice {
 public:
  using ReadHandler = std::function<std::uint8_t(std::uint16_t address)>;
  using WriteHandler = std::function<void(std::uint16_t address, std::uint8_t value)>;

  // Until told otherwise every claim succeeds and every read returns 0x00: a silent adapter.
  RecordingPort() = default;

  // Reads return these bytes in order, then `afterwards` for ever. Replaces any read handler.
  void scriptReads(std::vector<std::uint8_t> values, std::uint8_t afterwards);
  // Every read is answered by the handler. Replaces the script.
  void onRead(ReadHandler handler);
  // Called for every write, after it is recorded.
  void onWrite(WriteHandler handler);
  // Claims, reads and writes go on to `device` (still recorded); its answers are returned.
  // Pass nullptr to stop forwarding.
  void forwardTo(PortDevice* device);
  // The answer of later claims when nothing is forwarded.
  void setClaimResult(bool result, std::string reason = "");

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  const std::vector<std::uint16_t>& claims() const { return claims_; }
  std::size_t readCount() const;
  std::size_t writeCount() const;
  // The values written to one address, in order.
  std::vector<std::uint8_t> writesTo(std::uint16_t address) const;
  // Forgets the recorded claims and accesses; answers and handlers stay.
  void clearRecord();

  bool claim(std::uint16_t dataAddress) override;
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;
  const char* failureReason() const override;
  // Handed on to the device forwarded to; without one, a run is always held.
  bool beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) override;
  void endExclusiveUse() override;

 private:
  std::vector<PortAccess> accesses_;
  std::vector<std::uint16_t> claims_;
  std::vector<std::uint8_t> script_;
  std::size_t scriptPosition_ = 0;
  std::uint8_t afterScript_ = 0x00;
  ReadHandler readHandler_;
  WriteHandler writeHandler_;
  PortDevice* forward_ = nullptr;
  bool claimResult_ = true;
  std::string claimFailure_;
  bool lastClaimFailed_ = false;
};
