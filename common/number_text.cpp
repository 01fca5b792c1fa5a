// The 32-bit strtoul rule for hexadecimal and decimal fields, and the strict decimal reader.
#include "common/number_text.h"

#include <charconv>

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

bool isCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::uint32_t readNumberText(const char* text, int base, const char** end) {
  const char* p = text;
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // "0x" counts as a prefix only when a digit follows; "0xg" reads as 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) p += 2;

  const char* digits = p;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; digitValue(*p) < base; ++p) {
    magnitude =
        magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digitValue(*p));
    if (magnitude > 0xFFFFFFFFu) {
      overflow = true;
      magnitude = 0xFFFFFFFFu;
    }
  }
  if (end != nullptr) *end = p == digits ? text : p;
  if (overflow) return 0xFFFFFFFFu;
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

bool readStrictDecimal(std::string_view text, std::uint32_t& value) {
  // from_chars takes no sign, no blank and no prefix for an unsigned type; what is left to
  // refuse is an empty text and characters after the digits.
  std::uint32_t result = 0;
  const char* const last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), last, result);
  if (error != std::errc{} || stop != last || text.empty()) return false;
  value = result;
  return true;
}

const char* plural(std::uint64_t count) {
  return count == 1 ? "" : "s";
}
