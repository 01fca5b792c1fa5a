// --size and an aligned ADDRESS, for peek and poke.
#include "cli/access_arguments.h"

#include "memory_tools/console_values.h"

bool readAccessAddress(const char* command, const ReadArguments& arguments, const char* addressText,
                       unsigned& bits, std::uint32_t& address, std::string& error) {
  bits = 8;
  // The size is settled before the address is read, because the alignment check depends on it.
  // When --size is repeated, each one is checked and the last counts: 8 then 32 leaves 32.
  for (const ReadOption& option : arguments.options) {
    if (option.id == kAccessSizeOptionId && !readAccessSize("--size", option.value, bits, error)) {
      return false;
    }
  }
  const std::string what = std::string(command) + ": ADDRESS";
  return readValueAddress(what.c_str(), addressText, bits, address, error);
}
