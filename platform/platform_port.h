// The one way the real-hardware programs (the window programs and zekucode-cli) get the port
// device of the platform they are built for. Each platform folder defines it in its
// zekucode_platform_port library.
#pragma once

#include <memory>

#include "adapter_link/port_device.h"

// The device the real-hardware programs of this platform talk to. Why a claim failed is
// available through PortDevice::failureReason().
std::unique_ptr<PortDevice> makePlatformPortDevice();
