// ZEKUCODE_PORT, read in one place for every program.
#include "common/default_port.h"

#include <cstdlib>

const char* defaultPortText() {
  const char* text = std::getenv(kDefaultPortVariable);
  return text != nullptr && *text != '\0' ? text : nullptr;
}
