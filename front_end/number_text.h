// Numbers typed into fields and given on the command line, read the way the 32-bit C library
// of the tool's home platform reads them.
#pragma once

#include <cstdint>

// strtoul(text, nullptr, base) with a 32-bit unsigned long: leading white space, an optional
// sign, for base 16 an optional 0x; a value beyond 32 bits gives 0xFFFFFFFF, a minus sign
// negates modulo 2^32. A 64-bit strtoul cut to 32 bits would turn "100000002" into 2.
std::uint32_t readNumberText(const char* text, int base);
