// zekucode-sim: the window program on the virtual adapter (ZEKUCODE_SIM_RAM,
// ZEKUCODE_SIM_FAULT, ZEKUCODE_SIM_GAME).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "platform/linux/window_program.h"

namespace {

const char* const kFaultLead = "  ZEKUCODE_SIM_FAULT   make the adapter misbehave: ";
// The two leading blanks, the 18 characters of ZEKUCODE_SIM_FAULT and three blanks make 23, the
// column where the description of each variable starts; the literal lines below are indented to
// match by hand.
constexpr std::size_t kVariableTextColumn = 23;
constexpr std::size_t kHelpWidth = 84;

// The environment lines, with the fault names from their table.
std::string environmentHelp() {
  return std::string(
             "  ZEKUCODE_SIM_RAM     the console memory file (2,097,152 bytes, created "
             "zero-filled\n"
             "                       when missing); unset: memory only\n") +
         kFaultLead + simFaultHelpText(std::strlen(kFaultLead), kVariableTextColumn, kHelpWidth) +
         "\n"
         "  ZEKUCODE_SIM_GAME    let the console change its own memory between conversations:\n"
         "                       counter:ADDRESS, lives:ADDRESS[:N], several joined by commas\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Named rather than temporary because program keeps only the pointer from c_str(), so the string
  // must live until the dialog has returned.
  const std::string environment = environmentHelp();
  const WindowProgram program = {
      "zekucode-sim",
      "Zekucode-sim",
      "The code dialog on the virtual adapter, which sits at port 378.",
      "",
      environment.c_str(),
  };
  int exitStatus = 0;
  // Answered before the adapter is made, so --help works even when a ZEKUCODE_SIM variable would
  // make that step fail.
  if (answerInformationRequest(program, argc, argv, exitStatus)) return exitStatus;
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  if (!adapter) {
    std::fprintf(stderr, "zekucode-sim: %s\n", error.c_str());
    return 1;
  }
  // Passes a bare pointer, and ownership stays with the unique_ptr here.
  usePortDevice(adapter.get());
  int result = runWindowProgram(program, readWindowArguments(argc, argv));
  // Withdrawn before the return destroys the adapter, so the registration never outlives it; this
  // is why the result waits in a variable.
  usePortDevice(nullptr);
  return result;
}
