// zekucode: the window program on a real printer port, through ppdev.
#include "adapter_link/port_device.h"
#include "platform/linux/ppdev_port.h"
#include "platform/linux/window_program.h"

int main(int argc, char** argv) {
  PpdevPort port;
  usePortDevice(&port);
  int result = runWindowProgram(argc, argv);
  usePortDevice(nullptr);
  return result;
}
