// The reading of a code field that is not all hex digits, left to the C library as it always
// was, so that blanks, signs and 0x read exactly as before.
#include "code_list/code_field.h"

#include <cstdlib>

unsigned long readCodeFieldAsText(const char* chars, std::size_t length) {
  char copy[kLongestCodeField + 1];
  const std::size_t kept = length < kLongestCodeField ? length : kLongestCodeField;
  for (std::size_t i = 0; i < kept; ++i) copy[i] = chars[i];
  copy[kept] = '\0';
  return std::strtoul(copy, nullptr, 16);
}
