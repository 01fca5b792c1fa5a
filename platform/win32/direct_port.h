// Printer-port access on 32-bit Windows with the in/out instructions themselves. Where the
// process has no I/O rights (an NT system without GiveIO) the instructions fault; the fault is
// caught and the port then counts as unusable instead of ending the program.
#pragma once

#include <cstdint>
#include <string>

#include "adapter_link/port_device.h"

// The GiveIO step: opens "\\.\giveio" for reading and closes the handle at once, whether or not
// the open succeeded. Where the driver is installed, the open grants the process direct
// I/O-port access, and the grant outlasts the handle.
void openAndCloseGiveIoDevice();
// Whether this process has taken the GiveIO step (successful or not) at least once.
bool giveIoDeviceOpened();

class DirectPort : public PortDevice {
 public:
  // waysTriedBefore: why the ways to the port tried before this one could not be used; a failed
  // claim gives it ahead of its own reason, so that the reason names every way tried.
  explicit DirectPort(std::string waysTriedBefore = "");
  ~DirectPort() override = default;
  DirectPort(const DirectPort&) = delete;
  DirectPort& operator=(const DirectPort&) = delete;

  // Reads the status register (dataAddress + 1) once under guard. If the read faults, the
  // process may not use the port: false, and failureReason() says so. A granted address is
  // not probed again.
  bool claim(std::uint16_t dataAddress) override;
  // One in or out instruction each. Should one fault after all, it touches nothing and a read
  // gives 0xFF, as an empty bus does.
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;
  const char* failureReason() const override { return failureReason_.c_str(); }
  // Nothing arbitrates the in/out instructions between processes: a run has nothing to wait
  // for and nothing to give back.
  bool beginExclusiveUse(std::uint16_t, std::uint32_t) override { return true; }
  void endExclusiveUse() override {}

  // In/out instructions that faulted in this process so far.
  static std::uint32_t faultedAccesses();

 private:
  std::uint16_t grantedAddress_ = 0;
  std::string waysTriedBefore_;
  std::string failureReason_;
};
