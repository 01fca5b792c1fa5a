// The decoder's tables: for each encoding, which operation it is, how its operands are laid
// out and which of its fields the R3000A leaves unused (and so must be zero).
#pragma once

#include <cstdint>

#include "code_analysis/mips_instruction.h"

namespace mips::tables {

// The operand layout: how formatting prints the instruction and which fields decoding fills.
enum class Layout : std::uint8_t {
  None,
  RdRsRt,            // addu rd,rs,rt
  RdRtShift,         // sll rd,rt,shift
  RdRtRs,            // sllv rd,rt,rs
  Rs,                // jr, mthi, mtlo
  RdRs,              // jalr
  Rd,                // mfhi, mflo
  RsRt,              // mult, div
  SyscallCode,       // 20-bit code
  BreakCode,         // two 10-bit codes
  RtRsSigned,        // addiu rt,rs,-1
  RtRsUnsigned,      // ori rt,rs,0xff
  RtUpper,           // lui rt,0x8001
  RsRtBranch,        // beq rs,rt,target
  RsBranch,          // blez, bgtz, bltz, bgez ... rs,target
  Jump,              // j target
  Memory,            // lw rt,disp(base)
  GteMemory,         // lwc2 gte-data,disp(base)
  Cop0Move,          // mfc0 rt,cop0-register
  GteDataMove,       // mfc2 rt,gte-data
  GteControlMove,    // cfc2 rt,gte-control
  NoOperands,        // rfe
  GteCommand,        // rtps sf=1,lm=0
  GteMatrixCommand,  // mvmva with its matrix, vector and translation fields
};

// Which CPU register the instruction writes.
enum class Writes : std::uint8_t { Nothing, Rd, Rt, Ra };

struct Entry {
  Operation operation = Operation::Invalid;
  Layout layout = Layout::None;
  InstructionKind kind = InstructionKind::Invalid;
  Writes writes = Writes::Nothing;
  std::uint8_t accessBytes = 0;
  bool isCall = false;
  // Bits that are unused by this instruction; a word with any of them set is no instruction.
  std::uint32_t mustBeZero = 0;
  const char* mnemonic = nullptr;
};

// The entry that `word` decodes to, or one with Operation::Invalid.
const Entry& lookup(std::uint32_t word);

// The entry of an operation (for its mnemonic and layout).
const Entry& entryOf(Operation operation);

}  // namespace mips::tables
