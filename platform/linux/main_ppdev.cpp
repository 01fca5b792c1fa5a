// zekucode: the window program on a real printer port, through ppdev.
#include "adapter_link/port_device.h"
#include "platform/linux/ppdev_port.h"
#include "platform/linux/window_program.h"

namespace {

constexpr WindowProgram kProgram = {
    "zekucode",
    "Zekucode",
    "The code dialog on a real printer port, through the kernel's ppdev driver\n"
    "(/dev/parportN whose base address matches; the user needs the group lp).",
    "",
};

}  // namespace

int main(int argc, char** argv) {
  int exitStatus = 0;
  if (answerInformationRequest(kProgram, argc, argv, exitStatus)) return exitStatus;
  PpdevPort port;
  usePortDevice(&port);
  int result = runWindowProgram(kProgram, argc, argv);
  usePortDevice(nullptr);
  return result;
}
