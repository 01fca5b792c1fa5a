// Linux: ports by their ppdev nodes, listed from /proc.
#include "platform/port_names.h"

#include "platform/linux/parallel_ports.h"
#include "platform/linux/ppdev_port.h"

bool platformPortText(const std::string& text, std::string& portText, std::string& error) {
  return resolvePortText(text, "/proc", "/dev", portText, error);
}

std::string describePlatformPorts() {
  return describeParallelPorts("/proc", "/dev", systemPpdevDriver());
}
