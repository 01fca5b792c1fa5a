// zekucode-sim: the window program on the virtual adapter (ZEKUCODE_SIM_RAM,
// ZEKUCODE_SIM_FAULT).
#include <cstdio>
#include <memory>
#include <string>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "platform/linux/window_program.h"

int main(int argc, char** argv) {
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  if (!adapter) {
    std::fprintf(stderr, "zekucode-sim: %s\n", error.c_str());
    return 1;
  }
  usePortDevice(adapter.get());
  int result = runWindowProgram(argc, argv);
  usePortDevice(nullptr);
  return result;
}
