// One word of console code decoded: the R3000A's MIPS I instructions, COP0's moves and rfe,
// and the geometry coprocessor's moves, loads, stores and commands. Pure: words in, text and
// facts out, the same on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace mips {

// What an instruction does, as far as a scan of the code needs to know it.
enum class InstructionKind : std::uint8_t {
  Other,         // arithmetic, logic, moves, coprocessor commands
  Load,          // lb lbu lh lhu lw lwl lwr lwc2: reads `accessBytes` at base + displacement
  Store,         // sb sh sw swl swr swc2: writes them
  Branch,        // conditional, PC-relative: `target`
  Jump,          // j jal: `target`
  JumpRegister,  // jr jalr: through register `rs`
  Trap,          // syscall break
  Invalid,       // no R3000A instruction: shown as .word
};

struct Instruction {
  std::uint32_t word = 0;
  std::uint32_t address = 0;
  InstructionKind kind = InstructionKind::Invalid;
  // The register fields as encoded (0..31); which of them an instruction uses depends on it.
  std::uint8_t rs = 0;
  std::uint8_t rt = 0;
  std::uint8_t rd = 0;
  // Load/Store: base register (= rs), signed displacement, bytes accessed (1, 2 or 4).
  std::uint8_t base = 0;
  std::int32_t displacement = 0;
  std::uint8_t accessBytes = 0;
  // Branch/Jump: the address it goes to.
  std::uint32_t target = 0;
  // Branch, Jump and JumpRegister: the next word is the delay slot.
  bool hasDelaySlot = false;
  // jal, jalr, bltzal, bgezal: the call clobbers the caller-saved registers and ra.
  bool isCall = false;
  // The register this instruction writes (0 for none), for the constant-following scan.
  std::uint8_t writesRegister = 0;
};

// Decodes `word` found at `address` (needed for branch and jump targets).
Instruction decodeInstruction(std::uint32_t word, std::uint32_t address);

// The instruction as text, "addiu   v0,v0,-1" in objdump's spelling (mnemonic padded to
// 8 columns, registers by their ABI names, branch and jump targets as 0x80010020, GTE
// registers by name); an Invalid word is ".word   0x12345678".
std::string formatInstruction(const Instruction& instruction);

// "zero" "at" "v0" ... "ra".
const char* registerName(unsigned index);

}  // namespace mips
