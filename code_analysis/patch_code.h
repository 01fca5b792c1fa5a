// Patch codes: the code lines that put one word of console code in place of another, for
// instance a nop over the store that takes a life.
#pragma once

#include <cstdint>
#include <string>

namespace mips {

// The word of a nop (sll zero,zero,0).
inline constexpr std::uint32_t kNopWord = 0;

struct PatchCode {
  // "NOP at 8001001C" or "24020009 at 8001001C": the cheat's name for a name line.
  std::string label;
  // The code lines, each ended by CR LF; empty when the word already holds the patch.
  std::string codeLines;
};

// The patch of the word at `address` (a multiple of 4 inside 80000000-801FFFFF) from
// `originalWord` to `patchWord`. Each 16-bit write runs only while both halves still hold
// what the patch expects there: the original word, or for the second write the original word
// with the first half already patched. So the codes leave alone another overlay of code at
// that address, and take effect again once the original code is back.
PatchCode makePatchCode(std::uint32_t address, std::uint32_t originalWord, std::uint32_t patchWord);

}  // namespace mips
