// --size and an aligned ADDRESS, for peek and poke.
#include "cli/access_arguments.h"

#include "memory_tools/console_values.h"

bool readAccessAddress(const char* command, const ReadArguments& arguments, const char* addressText,
                       unsigned& bits, std::uint32_t& address, std::string& error) {
  bits = 8;
  for (const ReadOption& option : arguments.options) {
    if (option.id == kAccessSizeOptionId && !readAccessSize("--size", option.value, bits, error)) {
      return false;
    }
  }
  const std::string what = std::string(command) + ": ADDRESS";
  if (!readConsoleAddress(what.c_str(), addressText, address, error)) return false;
  // A value never crosses a block: 256 is a multiple of every size.
  const unsigned bytes = bits / 8;
  if (address % bytes != 0) {
    error = what + " '" + addressText + "' is not a multiple of " + std::to_string(bytes) +
            ", as a " + std::to_string(bits) + "-bit value needs";
    return false;
  }
  return true;
}
