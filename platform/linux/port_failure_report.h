// The window shows only "ERR NO RESPONSE" when the port cannot be used; this device in front
// of the real one says why on stderr. The first claim is the check at start-up: its failure is
// told. After it, a failure is told when its reason is not the one told last since start-up:
// the first CODE SET that fails says why, the ticks of auto-run after it repeat nothing.
#pragma once

#include <cstdio>
#include <string>

#include "adapter_link/port_device.h"

class PortFailureReport : public PortDevice {
 public:
  PortFailureReport(PortDevice& device, const char* program, std::FILE* out)
      : device_(device), program_(program), out_(out) {}

  bool claim(std::uint16_t dataAddress) override;
  std::uint8_t readByte(std::uint16_t address) override { return device_.readByte(address); }
  void writeByte(std::uint16_t address, std::uint8_t value) override {
    device_.writeByte(address, value);
  }
  const char* failureReason() const override { return device_.failureReason(); }

 private:
  PortDevice& device_;
  const char* program_;
  std::FILE* out_;
  bool claimedBefore_ = false;
  std::string toldSinceStart_;  // the reason told last after the first claim
};
