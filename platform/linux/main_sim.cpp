// zekucode-sim: the window program on the virtual adapter (ZEKUCODE_SIM_RAM,
// ZEKUCODE_SIM_FAULT).
#include <cstdio>
#include <memory>
#include <string>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "platform/linux/window_program.h"

namespace {

constexpr WindowProgram kProgram = {
    "zekucode-sim",
    "Zekucode-sim",
    "The code dialog on the virtual adapter, which sits at port 378.",
    "",
    "  ZEKUCODE_SIM_RAM     the console memory file (2,097,152 bytes, created zero-filled\n"
    "                       when missing); unset: memory only\n"
    "  ZEKUCODE_SIM_FAULT   make the adapter misbehave: silent, stuck, status-ff,\n"
    "                       bad-preamble[:N], read-sum[:N], write-sum[:N], no-game, break:K\n",
};

}  // namespace

int main(int argc, char** argv) {
  int exitStatus = 0;
  if (answerInformationRequest(kProgram, argc, argv, exitStatus)) return exitStatus;
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  if (!adapter) {
    std::fprintf(stderr, "zekucode-sim: %s\n", error.c_str());
    return 1;
  }
  usePortDevice(adapter.get());
  int result = runWindowProgram(kProgram, readWindowArguments(argc, argv));
  usePortDevice(nullptr);
  return result;
}
