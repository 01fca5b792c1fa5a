// Windows: a port is named by its address only, and the system gives no list of them here.
#include "platform/port_names.h"

bool platformPortText(const std::string& text, std::string& portText, std::string&) {
  portText = text;
  return true;
}

std::string describePlatformPorts() {
  return "no parallel port list on Windows: the Device Manager shows each printer port's I/O\n"
         "  range (Ports (COM & LPT), the port's Resources); its first address is the port.\n";
}
