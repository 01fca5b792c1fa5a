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

// Every instruction the decoder knows, one per mnemonic (the spellings objdump uses for some
// of them, such as nop, move or b, are a matter of formatting only).
enum class Operation : std::uint8_t {
  Invalid,
  // SPECIAL
  Sll,
  Srl,
  Sra,
  Sllv,
  Srlv,
  Srav,
  Jr,
  Jalr,
  Syscall,
  Break,
  Mfhi,
  Mthi,
  Mflo,
  Mtlo,
  Mult,
  Multu,
  Div,
  Divu,
  Add,
  Addu,
  Sub,
  Subu,
  And,
  Or,
  Xor,
  Nor,
  Slt,
  Sltu,
  // REGIMM
  Bltz,
  Bgez,
  Bltzal,
  Bgezal,
  // primary
  J,
  Jal,
  Beq,
  Bne,
  Blez,
  Bgtz,
  Addi,
  Addiu,
  Slti,
  Sltiu,
  Andi,
  Ori,
  Xori,
  Lui,
  Lb,
  Lh,
  Lwl,
  Lw,
  Lbu,
  Lhu,
  Lwr,
  Sb,
  Sh,
  Swl,
  Sw,
  Swr,
  Lwc2,
  Swc2,
  // COP0
  Mfc0,
  Mtc0,
  Rfe,
  // COP2: the moves, then the geometry commands
  Mfc2,
  Cfc2,
  Mtc2,
  Ctc2,
  Rtps,
  Nclip,
  Op,
  Dpcs,
  Intpl,
  Mvmva,
  Ncds,
  Cdp,
  Ncdt,
  Nccs,
  Cc,
  Ncs,
  Nct,
  Sqr,
  Dcpl,
  Dpct,
  Avsz3,
  Avsz4,
  Rtpt,
  Gpf,
  Gpl,
  Ncct,
};

struct Instruction {
  std::uint32_t word = 0;
  std::uint32_t address = 0;
  InstructionKind kind = InstructionKind::Invalid;
  Operation operation = Operation::Invalid;
  // The register fields as encoded (0..31); which of them an instruction uses depends on it.
  std::uint8_t rs = 0;
  std::uint8_t rt = 0;
  std::uint8_t rd = 0;
  // The immediate field as the instruction reads it: sign-extended for addi, addiu, slti,
  // sltiu, branches and loads/stores, zero-extended for andi, ori, xori and lui (lui's is the
  // upper half before the shift); the shift amount for sll, srl and sra.
  std::int32_t immediate = 0;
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

// The geometry coprocessor's data registers ("vxy0" ... "lzcr") and control registers
// ("rt11rt12" ... "flag"), 0..31.
const char* gteDataRegisterName(unsigned index);
const char* gteControlRegisterName(unsigned index);

// COP0's registers by the console's names ("sr", "cause", "epc" ...); "$n" for the unused ones.
const char* cop0RegisterName(unsigned index);

}  // namespace mips
