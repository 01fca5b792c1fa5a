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
