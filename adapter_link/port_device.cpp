// The process-wide choice of port backend, made once at start by the host.
#include "adapter_link/port_device.h"

#include "adapter_link/port_registers.h"

PortDevice* installedPortDevice = nullptr;

void usePortDevice(PortDevice* device) {
  installedPortDevice = device;
}

PortDevice* currentPortDevice() {
  return installedPortDevice;
}

ExclusivePortUse::ExclusivePortUse(std::uint32_t waitMilliseconds)
    : device_(installedPortDevice),
      held_(device_ == nullptr || device_->beginExclusiveUse(waitMilliseconds)) {}

ExclusivePortUse::~ExclusivePortUse() {
  if (device_ != nullptr && held_) device_->endExclusiveUse();
}
