// zekucode: the window program on a real printer port, through the platform's port device.
#include <cstdio>
#include <string>
#include <vector>

#include "adapter_link/port_device.h"
#include "platform/linux/port_failure_report.h"
#include "platform/linux/window_program.h"
#include "platform/platform_port.h"
#include "platform/port_names.h"

namespace {

constexpr WindowProgram kProgram = {
    "zekucode",
    "Zekucode",
    "The code dialog on a real printer port, through the kernel's ppdev driver\n"
    "(/dev/parportN whose base address matches; the user needs the group lp).",
    "               or /dev/parportN, a port by its device (zekucode-cli ports lists them)\n",
    "",
};

}  // namespace

int main(int argc, char** argv) {
  int exitStatus = 0;
  if (answerInformationRequest(kProgram, argc, argv, exitStatus)) return exitStatus;

  // A port named by its device reaches the dialog as its address, as if typed.
  WindowArguments arguments = readWindowArguments(argc, argv);
  if (!arguments.portWords.empty()) {
    std::string portText;
    std::string error;
    if (!platformPortText(arguments.portWords[0].c_str(), portText, error)) {
      std::fprintf(stderr, "zekucode: %s\n", error.c_str());
      return 1;
    }
    arguments.portWords[0] = portText;
  }

  const std::unique_ptr<PortDevice> device = makePlatformPortDevice();
  PortFailureReport port(*device, kProgram.name, stderr);
  usePortDevice(&port);
  int result = runWindowProgram(kProgram, arguments);
  usePortDevice(nullptr);
  return result;
}
