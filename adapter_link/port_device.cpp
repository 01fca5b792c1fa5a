// The process-wide choice of port backend, made once at start by the host.
#include "adapter_link/port_device.h"

#include "adapter_link/installed_port_device.h"

PortDevice* installedPortDevice = nullptr;

// Only the pointer is kept, so the device must outlive its use here.
void usePortDevice(PortDevice* device) {
  installedPortDevice = device;
}

PortDevice* currentPortDevice() {
  return installedPortDevice;
}

std::string waitText(std::uint32_t waitMilliseconds) {
  // 5000 gives "5 s", while 1500 stays "1500 ms" because it is not a whole second.
  if (waitMilliseconds % 1000 == 0) return std::to_string(waitMilliseconds / 1000) + " s";
  return std::to_string(waitMilliseconds) + " ms";
}

// The device is remembered so that the destructor releases the one that was held, even if another
// is installed meanwhile.
ExclusivePortUse::ExclusivePortUse(std::uint32_t portBase, std::uint32_t waitMilliseconds)
    : device_(installedPortDevice),
      held_(device_ == nullptr ||
            device_->beginExclusiveUse(static_cast<std::uint16_t>(portBase & 0xFFFF),
                                       waitMilliseconds)) {}

ExclusivePortUse::~ExclusivePortUse() {
  if (device_ != nullptr && held_) device_->endExclusiveUse();
}
