// The seam between the link and the machine: one byte in from, or out to, a 16-bit I/O
// address, at once and in program order. A process installs its device once at start.
#pragma once

#include <cstdint>

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Called by selectPort for a nonzero data-register address. False means the port cannot be
  // used (no such port, no permission); the link then treats it as not selected.
  virtual bool claim(std::uint16_t dataAddress) = 0;
  virtual std::uint8_t readByte(std::uint16_t address) = 0;
  virtual void writeByte(std::uint16_t address, std::uint8_t value) = 0;
  // Why the last claim failed, for callers that can show it; empty when it did not.
  virtual const char* failureReason() const { return ""; }
};

// Installs the device every later access goes to. Without one, no port can be claimed.
void usePortDevice(PortDevice* device);
PortDevice* currentPortDevice();
