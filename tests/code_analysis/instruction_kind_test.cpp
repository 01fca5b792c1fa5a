// What a scan of the code learns from each instruction: the access of a load or store, the
// target of a branch or jump, the delay slot, calls and the register written.
#include <gtest/gtest.h>

#include <cstdint>

#include "code_analysis/mips_instruction.h"

namespace {

using mips::InstructionKind;

constexpr std::uint32_t kAt = 0x80010100;

struct Row {
  std::uint32_t word;
  InstructionKind kind;
  std::uint8_t base;
  std::int32_t displacement;
  std::uint8_t accessBytes;
  std::uint32_t target;
  bool delaySlot;
  bool call;
  std::uint8_t writes;
};

constexpr Row kRows[] = {
    // loads: lw v1,16(v0)  lb a0,-1(gp)  lbu  lh  lhu  lwl  lwr  lwc2 (writes the GTE)
    {0x8C430010, InstructionKind::Load, 2, 16, 4, 0, false, false, 3},
    {0x8384FFFF, InstructionKind::Load, 28, -1, 1, 0, false, false, 4},
    {0x93A50008, InstructionKind::Load, 29, 8, 1, 0, false, false, 5},
    {0x84C68000, InstructionKind::Load, 6, -32768, 2, 0, false, false, 6},
    {0x94E77FFE, InstructionKind::Load, 7, 32766, 2, 0, false, false, 7},
    {0x88820003, InstructionKind::Load, 4, 3, 4, 0, false, false, 2},
    {0x98820000, InstructionKind::Load, 4, 0, 4, 0, false, false, 2},
    {0xC8820004, InstructionKind::Load, 4, 4, 4, 0, false, false, 0},
    // lw into zero writes nothing
    {0x8C400000, InstructionKind::Load, 2, 0, 4, 0, false, false, 0},
    // stores: sw  sh  sb  swl  swr  swc2
    {0xAC43FFFC, InstructionKind::Store, 2, -4, 4, 0, false, false, 0},
    {0xA7828010, InstructionKind::Store, 28, -32752, 2, 0, false, false, 0},
    {0xA2020001, InstructionKind::Store, 16, 1, 1, 0, false, false, 0},
    {0xA8820003, InstructionKind::Store, 4, 3, 4, 0, false, false, 0},
    {0xB8820000, InstructionKind::Store, 4, 0, 4, 0, false, false, 0},
    {0xE8820004, InstructionKind::Store, 4, 4, 4, 0, false, false, 0},
    // branches from kAt: beq forward, bne backward, blez, bgtz, bltz, bgez, bltzal, bgezal
    {0x10430003, InstructionKind::Branch, 0, 0, 0, kAt + 16, true, false, 0},
    {0x1443FFFF, InstructionKind::Branch, 0, 0, 0, kAt, true, false, 0},
    {0x18400000, InstructionKind::Branch, 0, 0, 0, kAt + 4, true, false, 0},
    {0x1C408000, InstructionKind::Branch, 0, 0, 0, kAt + 4 - 0x20000, true, false, 0},
    {0x04400002, InstructionKind::Branch, 0, 0, 0, kAt + 12, true, false, 0},
    {0x04410002, InstructionKind::Branch, 0, 0, 0, kAt + 12, true, false, 0},
    {0x04500002, InstructionKind::Branch, 0, 0, 0, kAt + 12, true, true, 31},
    {0x04110002, InstructionKind::Branch, 0, 0, 0, kAt + 12, true, true, 31},
    // jumps: j and jal into the same 256 MiB region
    {0x08004000, InstructionKind::Jump, 0, 0, 0, 0x80010000, true, false, 0},
    {0x0C07FFFF, InstructionKind::Jump, 0, 0, 0, 0x801FFFFC, true, true, 31},
    // jr ra, jalr a0 (ra), jalr v1,a0
    {0x03E00008, InstructionKind::JumpRegister, 0, 0, 0, 0, true, false, 0},
    {0x0080F809, InstructionKind::JumpRegister, 0, 0, 0, 0, true, true, 31},
    {0x00801809, InstructionKind::JumpRegister, 0, 0, 0, 0, true, true, 3},
    // traps
    {0x0000000C, InstructionKind::Trap, 0, 0, 0, 0, false, false, 0},
    {0x0007000D, InstructionKind::Trap, 0, 0, 0, 0, false, false, 0},
    // the register written: lui, addiu, ori, addu, sll, mflo, mult (hi/lo only), mfc2, cfc2,
    // mtc2 (the GTE), mfc0, nop
    {0x3C028001, InstructionKind::Other, 0, 0, 0, 0, false, false, 2},
    {0x2442FFFF, InstructionKind::Other, 0, 0, 0, 0, false, false, 2},
    {0x34A51234, InstructionKind::Other, 0, 0, 0, 0, false, false, 5},
    {0x00851021, InstructionKind::Other, 0, 0, 0, 0, false, false, 2},
    {0x00042080, InstructionKind::Other, 0, 0, 0, 0, false, false, 4},
    {0x00004012, InstructionKind::Other, 0, 0, 0, 0, false, false, 8},
    {0x00850018, InstructionKind::Other, 0, 0, 0, 0, false, false, 0},
    {0x4802A000, InstructionKind::Other, 0, 0, 0, 0, false, false, 2},
    {0x4843F800, InstructionKind::Other, 0, 0, 0, 0, false, false, 3},
    {0x4882A000, InstructionKind::Other, 0, 0, 0, 0, false, false, 0},
    {0x40026000, InstructionKind::Other, 0, 0, 0, 0, false, false, 2},
    {0x00000000, InstructionKind::Other, 0, 0, 0, 0, false, false, 0},
    // no R3000A instruction: beql, mul, ll, sc, an unused SPECIAL function, mult with rd set
    {0x50400003, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
    {0x70821002, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
    {0xC0820000, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
    {0xE0820000, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
    {0x00000001, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
    {0x00820818, InstructionKind::Invalid, 0, 0, 0, 0, false, false, 0},
};

TEST(InstructionKindTest, EachInstructionYieldsWhatAScanNeeds) {
  for (const Row& row : kRows) {
    const mips::Instruction in = mips::decodeInstruction(row.word, kAt);
    SCOPED_TRACE(mips::formatInstruction(in));
    EXPECT_EQ(in.word, row.word);
    EXPECT_EQ(in.address, kAt);
    EXPECT_EQ(in.kind, row.kind);
    EXPECT_EQ(in.base, row.base);
    EXPECT_EQ(in.displacement, row.displacement);
    EXPECT_EQ(in.accessBytes, row.accessBytes);
    EXPECT_EQ(in.target, row.target);
    EXPECT_EQ(in.hasDelaySlot, row.delaySlot);
    EXPECT_EQ(in.isCall, row.call);
    EXPECT_EQ(in.writesRegister, row.writes);
  }
}

// The immediate as a constant-following scan takes it.
TEST(InstructionKindTest, ImmediatesAreExtendedAsTheInstructionReadsThem) {
  struct ImmediateRow {
    std::uint32_t word;
    mips::Operation operation;
    std::int32_t immediate;
  };
  constexpr ImmediateRow kImmediates[] = {
      {0x3C028001, mips::Operation::Lui, 0x8001}, {0x2442FFFF, mips::Operation::Addiu, -1},
      {0x34428000, mips::Operation::Ori, 0x8000}, {0x3042FFFF, mips::Operation::Andi, 0xFFFF},
      {0x2842FFFE, mips::Operation::Slti, -2},    {0x8C438000, mips::Operation::Lw, -32768},
      {0x000217C3, mips::Operation::Sra, 31},
  };
  for (const auto& row : kImmediates) {
    const mips::Instruction in = mips::decodeInstruction(row.word, kAt);
    EXPECT_EQ(in.operation, row.operation) << std::hex << row.word;
    EXPECT_EQ(in.immediate, row.immediate) << std::hex << row.word;
  }
}

TEST(InstructionKindTest, JumpTargetsStayInTheRegionOfTheDelaySlot) {
  // A jump in the last word of a 256 MiB region goes into the next one, where its delay slot is.
  EXPECT_EQ(mips::decodeInstruction(0x08000004, 0x8FFFFFFC).target, 0x90000010u);
  EXPECT_EQ(mips::decodeInstruction(0x08000004, 0x80000000).target, 0x80000010u);
}

}  // namespace
