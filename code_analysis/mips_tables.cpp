// The R3000A's instruction set as one list of encodings, and the lookup tables built from it
// at compile time: the primary opcode, SPECIAL's function field, REGIMM's rt field, the
// coprocessor moves by rs, and the COP0 and geometry commands by their function field.
#include "code_analysis/mips_tables.h"

#include <array>
#include <cstddef>

namespace mips::tables {
namespace {

// Maps an instruction word to the entry describing it. Each row of kEncodings names a group, the
// selector value within that group and the entry; build() spreads the rows of one group over a
// 64-slot table at compile time, and buildByOperation() indexes the same entries by operation. At
// run time select() uses the primary opcode to choose the table and the field that indexes it,
// then lookup() rejects words with bits set that the entry requires to be zero. entryOf() goes the
// other way, from an operation to its entry. The tables are constant, so returned references stay
// valid for the whole run.
enum class Group : std::uint8_t { Primary, Special, RegImm, Cop0Move, Cop0Command, Cop2Move, Gte };

// The meaning of selector depends on the group: the opcode for Primary, the function field for
// Special and both command groups, rt for RegImm, rs for the moves. It must stay below 64, the
// size of the tables.
struct Encoding {
  Group group;
  std::uint8_t selector;
  Entry entry;
};

using K = InstructionKind;
using L = Layout;
using O = Operation;
using W = Writes;

// Unused fields by position.
constexpr std::uint32_t kRs = 0x03E00000;
constexpr std::uint32_t kRt = 0x001F0000;
constexpr std::uint32_t kRd = 0x0000F800;
constexpr std::uint32_t kShift = 0x000007C0;
// The shift field together with the function field, which the coprocessor moves do not use for
// selection.
constexpr std::uint32_t kLow11 = 0x000007FF;
// COP0 commands: everything between the CO bit and the function field.
constexpr std::uint32_t kCommandBody = 0x01FFFFC0;

// Three-register operations have no use for the shift field, so 0x00801021 is addu but 0x00801061,
// with one shift bit set, is rejected by lookup().
constexpr Entry alu(O op, const char* name) {
  return {op, L::RdRsRt, K::Other, W::Rd, 0, false, kShift, name};
}
// The amount sits in the shift field, which leaves rs as the unused one. The all-zero word passes
// as a valid sll.
constexpr Entry shift(O op, const char* name) {
  return {op, L::RdRtShift, K::Other, W::Rd, 0, false, kRs, name};
}
// The amount comes from rs, so here the shift field must be zero, and the layout prints rt before
// rs.
constexpr Entry shiftVariable(O op, const char* name) {
  return {op, L::RdRtRs, K::Other, W::Rd, 0, false, kShift, name};
}
// Results go to HI and LO, which Writes does not cover, hence Nothing. Both rd and the shift field
// must be zero.
constexpr Entry multiply(O op, const char* name) {
  return {op, L::RsRt, K::Other, W::Nothing, 0, false, kRd | kShift, name};
}
// Of these instructions only lui takes no source register, so only its rs has to be zero:
// 0x3C028001 is accepted, 0x3C228001 is not.
constexpr Entry immediate(O op, L layout, const char* name) {
  return {op, layout, K::Other, W::Rt, 0, false, layout == L::RtUpper ? kRs : 0, name};
}
// Every field is in use, so no bits are checked. lwl and lwr are listed with 4 bytes, although how
// many they transfer depends on the address.
constexpr Entry load(O op, std::uint8_t bytes, const char* name) {
  return {op, L::Memory, K::Load, W::Rt, bytes, false, 0, name};
}
// rt is the source of the data here, so no CPU register is written.
constexpr Entry store(O op, std::uint8_t bytes, const char* name) {
  return {op, L::Memory, K::Store, W::Nothing, bytes, false, 0, name};
}
// The caller passes the unused bits because rt varies: beq and bne compare it, bltz and bgez are
// selected by it, and only blez and bgtz need it to be zero.
constexpr Entry branch(O op, L layout, std::uint32_t unused, const char* name) {
  return {op, layout, K::Branch, W::Nothing, 0, false, unused, name};
}
// The link register is fixed to ra, as the encoding has no room for another. rt must not go into
// the mask: it holds the selector, 0x10 or 0x11, and the entry would reject its own encoding.
constexpr Entry branchAndLink(O op, const char* name) {
  return {op, L::RsBranch, K::Branch, W::Ra, 0, true, 0, name};
}
// Used for moves in both directions. Those from the coprocessor write rt; those to it only read rt
// and pass Nothing.
constexpr Entry move(O op, L layout, W writes, const char* name) {
  return {op, layout, K::Other, writes, 0, false, kLow11, name};
}
// No bits are checked, because those above the function field carry command options such as sf and
// lm.
constexpr Entry gte(O op, const char* name) {
  return {op, L::GteCommand, K::Other, W::Nothing, 0, false, 0, name};
}

// The order of rows does not matter, but a group and selector pair must appear once: the later row
// would silently replace the earlier. The same holds for an operation in the by-operation table.
// lwc2 loads a geometry register, so it writes Nothing although it is a load.
constexpr Encoding kEncodings[] = {
    {Group::Special, 0x00, shift(O::Sll, "sll")},
    {Group::Special, 0x02, shift(O::Srl, "srl")},
    {Group::Special, 0x03, shift(O::Sra, "sra")},
    {Group::Special, 0x04, shiftVariable(O::Sllv, "sllv")},
    {Group::Special, 0x06, shiftVariable(O::Srlv, "srlv")},
    {Group::Special, 0x07, shiftVariable(O::Srav, "srav")},
    {Group::Special,
     0x08,
     {O::Jr, L::Rs, K::JumpRegister, W::Nothing, 0, false, kRt | kRd | kShift, "jr"}},
    {Group::Special,
     0x09,
     {O::Jalr, L::RdRs, K::JumpRegister, W::Rd, 0, true, kRt | kShift, "jalr"}},
    {Group::Special,
     0x0C,
     {O::Syscall, L::SyscallCode, K::Trap, W::Nothing, 0, false, 0, "syscall"}},
    {Group::Special, 0x0D, {O::Break, L::BreakCode, K::Trap, W::Nothing, 0, false, 0, "break"}},
    {Group::Special, 0x10, {O::Mfhi, L::Rd, K::Other, W::Rd, 0, false, kRs | kRt | kShift, "mfhi"}},
    {Group::Special,
     0x11,
     {O::Mthi, L::Rs, K::Other, W::Nothing, 0, false, kRt | kRd | kShift, "mthi"}},
    {Group::Special, 0x12, {O::Mflo, L::Rd, K::Other, W::Rd, 0, false, kRs | kRt | kShift, "mflo"}},
    {Group::Special,
     0x13,
     {O::Mtlo, L::Rs, K::Other, W::Nothing, 0, false, kRt | kRd | kShift, "mtlo"}},
    {Group::Special, 0x18, multiply(O::Mult, "mult")},
    {Group::Special, 0x19, multiply(O::Multu, "multu")},
    {Group::Special, 0x1A, multiply(O::Div, "div")},
    {Group::Special, 0x1B, multiply(O::Divu, "divu")},
    {Group::Special, 0x20, alu(O::Add, "add")},
    {Group::Special, 0x21, alu(O::Addu, "addu")},
    {Group::Special, 0x22, alu(O::Sub, "sub")},
    {Group::Special, 0x23, alu(O::Subu, "subu")},
    {Group::Special, 0x24, alu(O::And, "and")},
    {Group::Special, 0x25, alu(O::Or, "or")},
    {Group::Special, 0x26, alu(O::Xor, "xor")},
    {Group::Special, 0x27, alu(O::Nor, "nor")},
    {Group::Special, 0x2A, alu(O::Slt, "slt")},
    {Group::Special, 0x2B, alu(O::Sltu, "sltu")},

    {Group::RegImm, 0x00, branch(O::Bltz, L::RsBranch, 0, "bltz")},
    {Group::RegImm, 0x01, branch(O::Bgez, L::RsBranch, 0, "bgez")},
    {Group::RegImm, 0x10, branchAndLink(O::Bltzal, "bltzal")},
    {Group::RegImm, 0x11, branchAndLink(O::Bgezal, "bgezal")},

    {Group::Primary, 0x02, {O::J, L::Jump, K::Jump, W::Nothing, 0, false, 0, "j"}},
    {Group::Primary, 0x03, {O::Jal, L::Jump, K::Jump, W::Ra, 0, true, 0, "jal"}},
    {Group::Primary, 0x04, branch(O::Beq, L::RsRtBranch, 0, "beq")},
    {Group::Primary, 0x05, branch(O::Bne, L::RsRtBranch, 0, "bne")},
    {Group::Primary, 0x06, branch(O::Blez, L::RsBranch, kRt, "blez")},
    {Group::Primary, 0x07, branch(O::Bgtz, L::RsBranch, kRt, "bgtz")},
    {Group::Primary, 0x08, immediate(O::Addi, L::RtRsSigned, "addi")},
    {Group::Primary, 0x09, immediate(O::Addiu, L::RtRsSigned, "addiu")},
    {Group::Primary, 0x0A, immediate(O::Slti, L::RtRsSigned, "slti")},
    {Group::Primary, 0x0B, immediate(O::Sltiu, L::RtRsSigned, "sltiu")},
    {Group::Primary, 0x0C, immediate(O::Andi, L::RtRsUnsigned, "andi")},
    {Group::Primary, 0x0D, immediate(O::Ori, L::RtRsUnsigned, "ori")},
    {Group::Primary, 0x0E, immediate(O::Xori, L::RtRsUnsigned, "xori")},
    {Group::Primary, 0x0F, immediate(O::Lui, L::RtUpper, "lui")},
    {Group::Primary, 0x20, load(O::Lb, 1, "lb")},
    {Group::Primary, 0x21, load(O::Lh, 2, "lh")},
    {Group::Primary, 0x22, load(O::Lwl, 4, "lwl")},
    {Group::Primary, 0x23, load(O::Lw, 4, "lw")},
    {Group::Primary, 0x24, load(O::Lbu, 1, "lbu")},
    {Group::Primary, 0x25, load(O::Lhu, 2, "lhu")},
    {Group::Primary, 0x26, load(O::Lwr, 4, "lwr")},
    {Group::Primary, 0x28, store(O::Sb, 1, "sb")},
    {Group::Primary, 0x29, store(O::Sh, 2, "sh")},
    {Group::Primary, 0x2A, store(O::Swl, 4, "swl")},
    {Group::Primary, 0x2B, store(O::Sw, 4, "sw")},
    {Group::Primary, 0x2E, store(O::Swr, 4, "swr")},
    {Group::Primary, 0x32, {O::Lwc2, L::GteMemory, K::Load, W::Nothing, 4, false, 0, "lwc2"}},
    {Group::Primary, 0x3A, {O::Swc2, L::GteMemory, K::Store, W::Nothing, 4, false, 0, "swc2"}},

    {Group::Cop0Move, 0x00, move(O::Mfc0, L::Cop0Move, W::Rt, "mfc0")},
    {Group::Cop0Move, 0x04, move(O::Mtc0, L::Cop0Move, W::Nothing, "mtc0")},
    {Group::Cop0Command,
     0x10,
     {O::Rfe, L::NoOperands, K::Other, W::Nothing, 0, false, kCommandBody, "rfe"}},

    {Group::Cop2Move, 0x00, move(O::Mfc2, L::GteDataMove, W::Rt, "mfc2")},
    {Group::Cop2Move, 0x02, move(O::Cfc2, L::GteControlMove, W::Rt, "cfc2")},
    {Group::Cop2Move, 0x04, move(O::Mtc2, L::GteDataMove, W::Nothing, "mtc2")},
    {Group::Cop2Move, 0x06, move(O::Ctc2, L::GteControlMove, W::Nothing, "ctc2")},

    {Group::Gte, 0x01, gte(O::Rtps, "rtps")},
    {Group::Gte, 0x06, gte(O::Nclip, "nclip")},
    {Group::Gte, 0x0C, gte(O::Op, "op")},
    {Group::Gte, 0x10, gte(O::Dpcs, "dpcs")},
    {Group::Gte, 0x11, gte(O::Intpl, "intpl")},
    {Group::Gte, 0x12, {O::Mvmva, L::GteMatrixCommand, K::Other, W::Nothing, 0, false, 0, "mvmva"}},
    {Group::Gte, 0x13, gte(O::Ncds, "ncds")},
    {Group::Gte, 0x14, gte(O::Cdp, "cdp")},
    {Group::Gte, 0x16, gte(O::Ncdt, "ncdt")},
    {Group::Gte, 0x1B, gte(O::Nccs, "nccs")},
    {Group::Gte, 0x1C, gte(O::Cc, "cc")},
    {Group::Gte, 0x1E, gte(O::Ncs, "ncs")},
    {Group::Gte, 0x20, gte(O::Nct, "nct")},
    {Group::Gte, 0x28, gte(O::Sqr, "sqr")},
    {Group::Gte, 0x29, gte(O::Dcpl, "dcpl")},
    {Group::Gte, 0x2A, gte(O::Dpct, "dpct")},
    {Group::Gte, 0x2D, gte(O::Avsz3, "avsz3")},
    {Group::Gte, 0x2E, gte(O::Avsz4, "avsz4")},
    {Group::Gte, 0x30, gte(O::Rtpt, "rtpt")},
    {Group::Gte, 0x3D, gte(O::Gpf, "gpf")},
    {Group::Gte, 0x3E, gte(O::Gpl, "gpl")},
    {Group::Gte, 0x3F, gte(O::Ncct, "ncct")},
};

// lookup() returns a reference to this, so it needs static storage.
constexpr Entry kInvalid{};

using Table = std::array<Entry, 64>;

// Slots without a row stay Invalid, so an unlisted selector such as SPECIAL 0x01 needs no special
// handling in select().
constexpr Table build(Group group) {
  Table table;
  table.fill(kInvalid);
  for (const Encoding& encoding : kEncodings) {
    if (encoding.group == group) table[encoding.selector] = encoding.entry;
  }
  return table;
}

// Relies on Ncct being the last enumerator. An operation added after it has to be named here
// instead, or its row in kEncodings would index past the array.
constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::Ncct) + 1;

constexpr std::array<Entry, kOperationCount> buildByOperation() {
  std::array<Entry, kOperationCount> table;
  table.fill(kInvalid);
  for (const Encoding& encoding : kEncodings) {
    table[static_cast<std::size_t>(encoding.entry.operation)] = encoding.entry;
  }
  return table;
}

constexpr Table kPrimary = build(Group::Primary);
constexpr Table kSpecial = build(Group::Special);
// Selected by a 5-bit field, as are the two move tables, so only the first 32 slots can be
// reached.
constexpr Table kRegImm = build(Group::RegImm);
constexpr Table kCop0Move = build(Group::Cop0Move);
constexpr Table kCop0Command = build(Group::Cop0Command);
constexpr Table kCop2Move = build(Group::Cop2Move);
constexpr Table kGte = build(Group::Gte);
constexpr std::array<Entry, kOperationCount> kByOperation = buildByOperation();

constexpr std::uint32_t kCop0 = 0x10;
constexpr std::uint32_t kCop2 = 0x12;
// This is also the top bit of the rs field, so a move always has an rs below 0x10.
constexpr std::uint32_t kCoprocessorCommandBit = 1u << 25;

// For example 0x42000010 has opcode 0x10, the command bit set and function 0x10, so it reaches rfe
// in kCop0Command. With the command bit clear, rs would pick a move instead.
const Entry& select(std::uint32_t word) {
  const std::uint32_t opcode = word >> 26;
  const std::uint32_t function = word & 0x3F;
  const std::uint32_t rs = (word >> 21) & 0x1F;
  const bool command = (word & kCoprocessorCommandBit) != 0;
  switch (opcode) {
    case 0x00:
      return kSpecial[function];
    case 0x01:
      return kRegImm[(word >> 16) & 0x1F];
    case kCop0:
      return command ? kCop0Command[function] : kCop0Move[rs];
    case kCop2:
      return command ? kGte[function] : kCop2Move[rs];
    // lwc2 and swc2 arrive here too, since they have primary opcodes of their own. The opcode is 6
    // bits wide and cannot leave the table.
    default:
      return kPrimary[opcode];
  }
}

}  // namespace

const Entry& lookup(std::uint32_t word) {
  const Entry& entry = select(word);
  // An empty slot has no bits to check, so it falls through and is returned as the Invalid entry
  // it already is.
  if ((word & entry.mustBeZero) != 0) return kInvalid;
  return entry;
}

// There is no range check, so the value must be a real enumerator. Invalid yields the empty entry,
// whose mnemonic is null.
const Entry& entryOf(Operation operation) {
  return kByOperation[static_cast<std::size_t>(operation)];
}

}  // namespace mips::tables
