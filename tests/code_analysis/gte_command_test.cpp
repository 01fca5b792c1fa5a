// The geometry coprocessor's commands, moves, loads and stores, read from the encodings that
// console code uses (the command words of the console's development kit), and the register
// names they print. objdump has no names for any of this, so these rows hold it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_analysis/mips_instruction.h"

namespace {

struct Row {
  std::uint32_t word;
  const char* text;
};

constexpr Row kCommands[] = {
    {0x4A180001, "rtps    sf=1,lm=0"},
    {0x4A280030, "rtpt    sf=1,lm=0"},
    {0x4B400006, "nclip   sf=0,lm=0"},
    {0x4B58002D, "avsz3   sf=1,lm=0"},
    {0x4B68002E, "avsz4   sf=1,lm=0"},
    {0x4B70000C, "op      sf=0,lm=0"},
    {0x4B78000C, "op      sf=1,lm=0"},
    {0x4A680029, "dcpl    sf=1,lm=0"},
    {0x4A780010, "dpcs    sf=1,lm=0"},
    {0x4AF8002A, "dpct    sf=1,lm=0"},
    {0x4A980011, "intpl   sf=1,lm=0"},
    {0x4AA00428, "sqr     sf=0,lm=1"},
    {0x4AA80428, "sqr     sf=1,lm=1"},
    {0x4AC8041E, "ncs     sf=1,lm=1"},
    {0x4AD80420, "nct     sf=1,lm=1"},
    {0x4AE80413, "ncds    sf=1,lm=1"},
    {0x4AF80416, "ncdt    sf=1,lm=1"},
    {0x4B08041B, "nccs    sf=1,lm=1"},
    {0x4B18043F, "ncct    sf=1,lm=1"},
    {0x4B280414, "cdp     sf=1,lm=1"},
    {0x4B38041C, "cc      sf=1,lm=1"},
    {0x4B90003D, "gpf     sf=0,lm=0"},
    {0x4B98003D, "gpf     sf=1,lm=0"},
    {0x4BA0003E, "gpl     sf=0,lm=0"},
    {0x4BA8003E, "gpl     sf=1,lm=0"},
    // MVMVA: matrix in bits 17-18, vector in 15-16, translation in 13-14.
    {0x4A400012, "mvmva   sf=0,lm=0,mx=rotation,v=v0,cv=tr"},
    {0x4A486012, "mvmva   sf=1,lm=0,mx=rotation,v=v0,cv=none"},
    {0x4A4A6412, "mvmva   sf=1,lm=1,mx=light,v=v0,cv=none"},
    {0x4A4DA412, "mvmva   sf=1,lm=1,mx=color,v=ir,cv=bk"},
    {0x4A4E4012, "mvmva   sf=1,lm=0,mx=reserved,v=v0,cv=fc"},
    {0x4A40A012, "mvmva   sf=0,lm=0,mx=rotation,v=v1,cv=bk"},
    {0x4A411012, "mvmva   sf=0,lm=0,mx=rotation,v=v2,cv=tr"},
    // The fake command number (bits 20-24) is ignored by the unit.
    {0x4A000001, "rtps    sf=0,lm=0"},
    // Undocumented command numbers are no instruction.
    {0x4A000000, ".word   0x4a000000"},
    {0x4A180002, ".word   0x4a180002"},
    {0x4A18003C, ".word   0x4a18003c"},
};

TEST(GteCommandTest, DocumentedCommandsReadWithTheirFields) {
  for (const Row& row : kCommands) {
    const mips::Instruction instruction = mips::decodeInstruction(row.word, 0x80010000);
    EXPECT_EQ(mips::formatInstruction(instruction), row.text) << std::hex << row.word;
    if (instruction.operation != mips::Operation::Invalid) {
      EXPECT_EQ(instruction.kind, mips::InstructionKind::Other) << std::hex << row.word;
      EXPECT_EQ(instruction.writesRegister, 0) << std::hex << row.word;
    }
  }
}

constexpr Row kTransfers[] = {
    {0x4802A000, "mfc2    v0,rgb0"},
    {0x48028000, "mfc2    v0,sz0"},
    {0x48827800, "mtc2    v0,sxyp"},
    {0x4800F800, "mfc2    zero,lzcr"},
    {0x4843F800, "cfc2    v1,flag"},
    {0x48C42000, "ctc2    a0,rt33"},
    {0x48C50000, "ctc2    a1,rt11rt12"},
    {0x48C6C000, "ctc2    a2,ofx"},
    {0x4847D000, "cfc2    a3,h"},
    {0xC8820004, "lwc2    vxy1,4(a0)"},
    {0xC88BFFFC, "lwc2    ir3,-4(a0)"},
    {0xE8AE0000, "swc2    sxy2,0(a1)"},
    {0xEBB30010, "swc2    sz3,16(sp)"},
    {0xEBBD0010, "swc2    orgb,16(sp)"},
    {0xEBBE0010, "swc2    lzcs,16(sp)"},
    {0x40026000, "mfc0    v0,sr"},
    {0x40826800, "mtc0    v0,cause"},
    {0x401A7000, "mfc0    k0,epc"},
    {0x40833800, "mtc0    v1,dcic"},
    {0x40020000, "mfc0    v0,$0"},
    {0x42000010, "rfe"},
    // COP0's TLB and the other coprocessors are not on the console.
    {0x42000001, ".word   0x42000001"},
    {0x4C000000, ".word   0x4c000000"},
    {0x44020000, ".word   0x44020000"},
};

TEST(GteCommandTest, CoprocessorTransfersNameTheirRegisters) {
  for (const Row& row : kTransfers) {
    EXPECT_EQ(mips::formatInstruction(mips::decodeInstruction(row.word, 0x80010000)), row.text)
        << std::hex << row.word;
  }
}

}  // namespace
