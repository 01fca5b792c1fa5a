// Port texts, read once for every front end.
#include "console_access/port_text.h"

#include <cstring>

#include "common/app_state.h"
#include "common/number_text.h"
#include "platform/port_names.h"

bool isPortText(const char* text) {
  // The port field keeps 255 characters; what lies beyond them is never read.
  char field[kPortTextSize] = {};
  std::strncpy(field, text, kPortTextSize - 1);
  const char* end = nullptr;
  readNumberText(field, 16, &end);
  return end != field;
}

bool readPortText(const char* source, const char* value, std::string& portText,
                  std::string& error) {
  std::string portError;
  if (!platformPortText(value, portText, portError)) {
    error = std::string(source) + ": " + portError;
    return false;
  }
  if (!isPortText(portText.c_str())) {
    error = std::string(source) + ": '" + value +
            "' is not a hexadecimal port address or a port's device";
    return false;
  }
  return true;
}
