// The port as the command line's --port, ZEKUCODE_PORT and the workbench's Adapter part take
// it: hex as the window's port field reads it, or a port's device where the platform names
// ports so (/dev/parportN on Linux).
#pragma once

#include <string>

// A text the port field reads a number from: readNumberText base 16 finds at least one digit
// in its first 255 characters ("12zz" does, "zz" and "" do not).
bool isPortText(const char* text);

// `value` as a port text into portText (a device name becomes its base address in hex); false
// with a message that begins with `source` ("--port", "ZEKUCODE_PORT", "port").
bool readPortText(const char* source, const char* value, std::string& portText, std::string& error);
