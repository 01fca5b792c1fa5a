// Patch codes: per half that changes, a D0 on each half of the word as it must stand before
// that write, then the 80 that writes it. Up to four comparisons in a row act as one condition
// on the code after them, so a half that differs in either place stops the write.
#include "code_analysis/patch_code.h"

#include <cstdio>

namespace mips {

namespace {

constexpr std::uint32_t kConsoleMemoryBase = 0x80000000;

std::string codeLine(unsigned type, std::uint32_t address, std::uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X%06X,%04X\r\n", type,
                static_cast<unsigned>(address - kConsoleMemoryBase),
                static_cast<unsigned>(value & 0xFFFF));
  return text;
}

std::uint32_t lowHalf(std::uint32_t word) {
  return word & 0xFFFF;
}

std::uint32_t highHalf(std::uint32_t word) {
  return word >> 16;
}

// The two D0 lines that hold while the word at `address` is `expected`, then the 80 that
// writes `half` (0 low, 1 high) of `patchWord`.
std::string guardedHalfWrite(std::uint32_t address, std::uint32_t expected, unsigned half,
                             std::uint32_t patchWord) {
  std::string lines = codeLine(0xD0, address, lowHalf(expected));
  lines += codeLine(0xD0, address + 2, highHalf(expected));
  lines += codeLine(0x80, address + 2 * half, half == 0 ? lowHalf(patchWord) : highHalf(patchWord));
  return lines;
}

std::string patchLabel(std::uint32_t address, std::uint32_t patchWord) {
  char text[48];
  if (patchWord == kNopWord) {
    std::snprintf(text, sizeof text, "NOP at %08X", static_cast<unsigned>(address));
  } else {
    std::snprintf(text, sizeof text, "%08X at %08X", static_cast<unsigned>(patchWord),
                  static_cast<unsigned>(address));
  }
  return text;
}

}  // namespace

PatchCode makePatchCode(std::uint32_t address, std::uint32_t originalWord,
                        std::uint32_t patchWord) {
  PatchCode patch;
  patch.label = patchLabel(address, patchWord);
  // The low half goes first; the second write then expects the word half patched.
  std::uint32_t expected = originalWord;
  for (unsigned half = 0; half < 2; ++half) {
    const unsigned shift = 16 * half;
    const std::uint32_t mask = 0xFFFFu << shift;
    if ((expected & mask) == (patchWord & mask)) continue;
    patch.codeLines += guardedHalfWrite(address, expected, half, patchWord);
    expected = (expected & ~mask) | (patchWord & mask);
  }
  return patch;
}

}  // namespace mips
