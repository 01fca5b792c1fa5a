// Decoding: the table entry of a word, its fields and the facts a scan of the code needs.
#include <cstdint>

#include "code_analysis/mips_instruction.h"
#include "code_analysis/mips_tables.h"

namespace mips {
namespace {

constexpr std::uint8_t kReturnAddress = 31;

// The cast to a signed 16-bit type extends the sign, so a low half of FFFC becomes -4.
std::int32_t signedHalf(std::uint32_t word) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word & 0xFFFF));
}

// The layout decides how the low half widens: 8000 gives 32768 where it is unsigned and -32768
// where it is signed. The upper-half layout is left unshifted, so UpperHalves::follow shifts it by
// 16 itself. Layouts without an immediate give 0.
std::int32_t immediateOf(tables::Layout layout, std::uint32_t word) {
  switch (layout) {
    case tables::Layout::RtRsUnsigned:
    case tables::Layout::RtUpper:
      return static_cast<std::int32_t>(word & 0xFFFF);
    case tables::Layout::RdRtShift:
      return static_cast<std::int32_t>((word >> 6) & 0x1F);
    case tables::Layout::RtRsSigned:
    case tables::Layout::RsRtBranch:
    case tables::Layout::RsBranch:
    case tables::Layout::Memory:
    case tables::Layout::GteMemory:
      return signedHalf(word);
    default:
      return 0;
  }
}

// Reads rd and rt from the instruction, so those must be filled in first. A result of 0 means no
// write, which also covers an instruction that names register 0 as its destination.
std::uint8_t writtenRegister(tables::Writes writes, const Instruction& instruction) {
  switch (writes) {
    case tables::Writes::Rd:
      return instruction.rd;
    case tables::Writes::Rt:
      return instruction.rt;
    case tables::Writes::Ra:
      return kReturnAddress;
    case tables::Writes::Nothing:
      break;
  }
  return 0;
}

}  // namespace

Instruction decodeInstruction(std::uint32_t word, std::uint32_t address) {
  Instruction instruction;
  instruction.word = word;
  instruction.address = address;
  instruction.rs = static_cast<std::uint8_t>((word >> 21) & 0x1F);
  instruction.rt = static_cast<std::uint8_t>((word >> 16) & 0x1F);
  instruction.rd = static_cast<std::uint8_t>((word >> 11) & 0x1F);

  const tables::Entry& entry = tables::lookup(word);
  instruction.operation = entry.operation;
  instruction.kind = entry.kind;
  // An invalid word keeps its raw register fields, but no written register, target or delay slot
  // is set from it.
  if (entry.operation == Operation::Invalid) return instruction;

  instruction.immediate = immediateOf(entry.layout, word);
  instruction.writesRegister = writtenRegister(entry.writes, instruction);
  instruction.isCall = entry.isCall;
  switch (entry.kind) {
    case InstructionKind::Load:
    case InstructionKind::Store:
      instruction.base = instruction.rs;
      instruction.displacement = instruction.immediate;
      instruction.accessBytes = entry.accessBytes;
      break;
    case InstructionKind::Branch:
      // Counted in words from the delay slot: immediate 3 at 80010010 gives 80010014 + 12 =
      // 80010020. The unsigned arithmetic wraps, so -1 leads back to the branch itself.
      instruction.target = address + 4 + (static_cast<std::uint32_t>(instruction.immediate) << 2);
      instruction.hasDelaySlot = true;
      break;
    case InstructionKind::Jump:
      // The 26-bit field supplies the low 28 bits and the delay slot's address the top four.
      instruction.target = ((address + 4) & 0xF0000000) | ((word & 0x03FFFFFF) << 2);
      instruction.hasDelaySlot = true;
      break;
    // The destination is in a register, so no target is set; callers check the kind before they
    // use one.
    case InstructionKind::JumpRegister:
      instruction.hasDelaySlot = true;
      break;
    default:
      break;
  }
  return instruction;
}

}  // namespace mips
