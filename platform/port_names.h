// Ports named the platform's own way, and the list of the ports this machine has: what
// zekucode-cli's --port and `ports` ask of the platform.
#pragma once

#include <string>

// The port text as the port field reads it. Linux: /dev/parportN becomes that port's base
// address in hex; every other text, and every text on Windows, stays as it is. False, with
// why, for a device name the kernel does not list.
bool platformPortText(const std::string& text, std::string& portText, std::string& error);

// One line per parallel port this machine has, or why none is listed and what would help.
std::string describePlatformPorts();
