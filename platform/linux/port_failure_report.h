// The window shows only "ERR NO RESPONSE" when the port cannot be used; this device in front
// of the real one says why on stderr. The first claim is the check at start-up: its failure is
// told. After it, a failure is told when its reason is not the one told last since start-up:
// the first CODE SET that fails says why, the ticks of auto-run after it repeat nothing.
#pragma once

#include <cstdio>
#include <string>

#include "adapter_link/forwarding_port_device.h"

class PortFailureReport : public ForwardingPortDevice {
 public:
  PortFailureReport(PortDevice& device, const char* program, std::FILE* out)
      : ForwardingPortDevice(device), program_(program), out_(out) {}

  // The device's claim; a failure is told as above.
  bool claim(std::uint16_t dataAddress) override;

 private:
  const char* program_;
  std::FILE* out_;
  bool claimedBefore_ = false;
  std::string toldSinceStart_;  // the reason told last after the first claim
};
