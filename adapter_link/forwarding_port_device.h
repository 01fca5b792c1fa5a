// The base of every device that sits in front of another (a trace, a failure report): it
// hands each method of PortDevice on to the device behind it, so a wrapper overrides only
// what it adds and cannot leave a method of the real device unreached.
#pragma once

#include <cstdint>

#include "adapter_link/port_device.h"

class ForwardingPortDevice : public PortDevice {
 public:
  // `device` must outlive this wrapper.
  explicit ForwardingPortDevice(PortDevice& device) : device_(device) {}

  bool claim(std::uint16_t dataAddress) override { return device_.claim(dataAddress); }
  std::uint8_t readByte(std::uint16_t address) override { return device_.readByte(address); }
  void writeByte(std::uint16_t address, std::uint8_t value) override {
    device_.writeByte(address, value);
  }
  const char* failureReason() const override { return device_.failureReason(); }
  bool beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) override {
    return device_.beginExclusiveUse(dataAddress, waitMilliseconds);
  }
  void endExclusiveUse() override { device_.endExclusiveUse(); }

 protected:
  PortDevice& forwardedDevice() const { return device_; }

 private:
  PortDevice& device_;
};
