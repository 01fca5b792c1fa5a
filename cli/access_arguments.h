// What peek and poke read alike: the --size option and an ADDRESS aligned to that size.
#pragma once

#include <cstdint>
#include <string>

#include "cli/argument_reader.h"

inline constexpr int kAccessSizeOptionId = 1;
// The one option of peek and poke.
inline constexpr OptionSpec kAccessSizeOptions[] = {
    {"size", '\0', "8|16|32", kAccessSizeOptionId, "the value's size in bits (default 8)"},
};

// The size in bits from --size (8 when it is not given), and the console address in hex,
// inside memory and a multiple of the size in bytes.
bool readAccessAddress(const char* command, const ReadArguments& arguments, const char* addressText,
                       unsigned& bits, std::uint32_t& address, std::string& error);
