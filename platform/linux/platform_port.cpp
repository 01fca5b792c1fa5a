// Linux: the printer port through the kernel's ppdev driver.
#include "platform/platform_port.h"

#include "platform/linux/ppdev_port.h"

std::unique_ptr<PortDevice> makePlatformPortDevice() {
  return std::make_unique<PpdevPort>();
}
