// A stretch of console code as listing lines: address, word, instruction, and as comments the
// delay slot and the names of the addresses it reaches.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mips {

// A named stretch of memory ("Lives" at 801F1234, 2 bytes), as a watch list holds it.
struct AddressName {
  std::uint32_t address = 0;
  std::uint32_t bytes = 1;
  std::string name;
};

// One line per word of `code` (little-endian, its first byte at `address`; a short tail is
// left out): "80010010  10400003  beqz    v0,0x80010020  ; Lives". The comments name the
// target of a branch or jump and the address a load, store or addiu forms from a lui in the
// lines before it (with the register unchanged in between, and not across a branch target or a
// call), and mark the word after a branch or jump as its delay slot.
std::vector<std::string> listCode(std::span<const std::uint8_t> code, std::uint32_t address,
                                  const std::vector<AddressName>& names);

}  // namespace mips
