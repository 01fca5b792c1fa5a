// The constant-following scan on small pieces of code, assembled here word by word: how an
// address is formed, where what is known ends, which accesses touch the value, and the gp.
#include "code_analysis/code_references.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_analysis/reference_lines.h"

namespace {

using mips::CodeReference;
using mips::ReferenceKind;

// Register numbers by name, for the cases.
enum : std::uint32_t { zero = 0, v0 = 2, v1 = 3, a0 = 4, t0 = 8, s0 = 16, gp = 28, ra = 31 };

// The mask keeps a negative immediate from spilling over the register and opcode fields: -32512 is
// FFFF8100 as 32 bits, and only 8100 may go into the word. The order here is rs, then rt, as the
// fields lie in the word, while the helpers below take their operands in assembly order and swap
// them, with a load's or store's base going into rs.
std::uint32_t immediate(std::uint32_t opcode, std::uint32_t rs, std::uint32_t rt, int imm) {
  return opcode << 26 | rs << 21 | rt << 16 | (static_cast<std::uint32_t>(imm) & 0xFFFF);
}
std::uint32_t lui(std::uint32_t rt, std::uint32_t imm) {
  return immediate(0x0F, 0, rt, static_cast<int>(imm));
}
std::uint32_t addiu(std::uint32_t rt, std::uint32_t rs, int imm) {
  return immediate(0x09, rs, rt, imm);
}
std::uint32_t ori(std::uint32_t rt, std::uint32_t rs, int imm) {
  return immediate(0x0D, rs, rt, imm);
}
std::uint32_t lw(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x23, base, rt, offset);
}
std::uint32_t lhu(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x25, base, rt, offset);
}
std::uint32_t lwl(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x22, base, rt, offset);
}
std::uint32_t lwr(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x26, base, rt, offset);
}
std::uint32_t sw(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x2B, base, rt, offset);
}
std::uint32_t sh(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x29, base, rt, offset);
}
std::uint32_t sb(std::uint32_t rt, int offset, std::uint32_t base) {
  return immediate(0x28, base, rt, offset);
}
// A register-form word: the opcode field stays 0 and the low six bits, 0x21, select the operation.
// With zero as rt it copies rs, which is how the cases write a move.
std::uint32_t addu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) {
  return rs << 21 | rt << 16 | rd << 11 | 0x21;
}
// The distance counts words from the instruction after the branch, not from the branch itself. A
// beq at 80010004 with 2 words goes to 80010008 + 8 = 80010010, and -2 in a branch at 80010008
// goes back to 80010004.
std::uint32_t beq(std::uint32_t rs, std::uint32_t rt, int words) {
  return immediate(0x04, rs, rt, words);
}
std::uint32_t bne(std::uint32_t rs, std::uint32_t rt, int words) {
  return immediate(0x05, rs, rt, words);
}
// The word holds only 26 bits of the target's word index, so 80010100 is stored as 4040. The
// processor takes the top four address bits from the delay slot's address, so a target must share
// them with the code.
std::uint32_t jal(std::uint32_t address) {
  return 0x03u << 26 | (address >> 2 & 0x03FFFFFF);
}
std::uint32_t jr(std::uint32_t rs) {
  return rs << 21 | 0x08;
}
constexpr std::uint32_t nop = 0;

// The expected listings and the jump targets spell out addresses counted from here, so moving the
// code means rewriting them too.
constexpr std::uint32_t kCodeAddress = 0x80010000;

// Each test keeps its Scanned in a named variable while it uses image(), so the bytes outlive the
// image whether or not CodeImage holds a copy of them.
struct Scanned {
  std::vector<std::uint8_t> bytes;
  mips::CodeImage image() const { return {bytes, kCodeAddress}; }
};

// The bytes go out lowest first, the order of a little-endian processor: lui v0, 0x801F is the
// word 3C02801F and becomes 1F 80 02 3C.
Scanned assemble(const std::vector<std::uint32_t>& words) {
  Scanned code;
  for (std::uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) {
      code.bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
  }
  return code;
}

// "W 80010004 801F1234" per reference: kind, instruction address, effective address.
std::string listing(const std::vector<CodeReference>& references) {
  // The references are printed in the order the scan returned them, so a single string comparison
  // checks their number, order, kinds and both addresses.
  std::string text;
  for (const CodeReference& reference : references) {
    char line[48];
    const char kind = reference.kind == ReferenceKind::Read    ? 'R'
                      : reference.kind == ReferenceKind::Write ? 'W'
                                                               : 'B';
    std::snprintf(line, sizeof line, "%c %08X %08X\n", kind,
                  static_cast<unsigned>(reference.address),
                  static_cast<unsigned>(reference.effectiveAddress));
    text += line;
  }
  return text;
}

// The listing in `found` is the complete answer: a case fails on an extra reference as well as on
// a lacking one, and an empty listing demands that the scan finds nothing. An empty gp means the
// scan is told no value for it.
struct ScanCase {
  const char* name;
  std::vector<std::uint32_t> code;  // from 80010000 on
  mips::ValueSpan value;
  std::optional<std::uint32_t> gp;
  const char* found;
};

TEST(CodeReferences, FollowsConstantsAlongEveryPathIntoTheCode) {
  // Low halves are signed for addiu and for offsets, so 80200000 - 32512 gives 801F8100, while ori
  // adds its bits unsigned. In the gp cases 801F7FF0 - 32752 gives 801F0000. Where paths meet, a
  // register stays known only if both bring the same value: in the loop that moves its base, the
  // store is reached with 801F0000 from above and 801F0004 from the branch, so it is not reported.
  // A delay slot runs before the jump takes effect, so the store in a call's slot still sees v0,
  // which is lost only afterwards.
  const ScanCase cases[] = {
      {"lui and a store's offset",
       {lui(v0, 0x801F), sw(a0, 0x1234, v0)},
       {0x801F1234, 4},
       {},
       "W 80010004 801F1234\n"},
      {"a negative low half carries into the lui",
       {lui(v0, 0x8020), lw(v1, -32512, v0)},
       {0x801F8100, 4},
       {},
       "R 80010004 801F8100\n"},
      {"a negative addiu carries into the lui",
       {lui(v0, 0x8020), addiu(v0, v0, -32512), lw(v1, 4, v0)},
       {0x801F8104, 4},
       {},
       "B 80010004 801F8100\nR 80010008 801F8104\n"},
      {"lui, addiu, then the offset",
       {lui(v0, 0x801F), addiu(v0, v0, 0x50), lhu(v1, 4, v0)},
       {0x801F0054, 2},
       {},
       "B 80010004 801F0050\nR 80010008 801F0054\n"},
      {"lui and ori",
       {lui(t0, 0x801F), ori(t0, t0, 0x8000), sb(zero, 2, t0)},
       {0x801F8002, 1},
       {},
       "B 80010004 801F8000\nW 80010008 801F8002\n"},
      {"a move keeps the constant",
       {lui(v0, 0x801F), addu(v1, v0, zero), sh(a0, 0x10, v1)},
       {0x801F0010, 2},
       {},
       "W 80010008 801F0010\n"},
      {"gp given",
       {lw(v0, -32752, gp), addiu(v0, v0, -1), sw(v0, -32752, gp)},
       {0x801F0000, 4},
       0x801F7FF0u,
       "R 80010000 801F0000\nW 80010008 801F0000\n"},
      {"gp unknown", {lw(v0, -32752, gp), sw(v0, -32752, gp)}, {0x801F0000, 4}, {}, ""},
      {"gp given survives branch targets and calls",
       {bne(a0, zero, 1), nop, jal(0x80010100), nop, sw(v0, -32752, gp)},
       {0x801F0000, 4},
       0x801F7FF0u,
       "W 80010010 801F0000\n"},
      {"paths that disagree at a branch target",
       {lui(v0, 0x801F), beq(a0, zero, 2), nop, lui(v0, 0x8010), sw(a0, 0, v0)},
       {0x801F0000, 4},
       {},
       ""},
      {"paths that agree at a branch target",
       {lui(v0, 0x801F), bne(a0, zero, 2), nop, addiu(a0, a0, 1), sw(a0, 0, v0)},
       {0x801F0000, 4},
       {},
       "W 80010010 801F0000\n"},
      {"a loop that leaves its base alone",
       {lui(s0, 0x801F), sw(a0, 0, s0), bne(a0, zero, -2), addiu(a0, a0, -1)},
       {0x801F0000, 4},
       {},
       "W 80010004 801F0000\n"},
      {"a loop that moves its base on",
       {lui(s0, 0x801F), sw(a0, 0, s0), bne(a0, zero, -2), addiu(s0, s0, 4)},
       {0x801F0000, 4},
       {},
       ""},
      {"a call's target knows nothing",
       {lui(s0, 0x801F), jal(0x80010010), nop, nop, sw(a0, 0, s0)},
       {0x801F0000, 4},
       {},
       ""},
      {"a call's delay slot still knows",
       {lui(v0, 0x801F), jal(0x80010100), sw(a0, 0, v0)},
       {0x801F0000, 4},
       {},
       "W 80010008 801F0000\n"},
      {"a call changes v0 but not s0",
       {lui(v0, 0x801F), lui(s0, 0x801F), jal(0x80010100), nop, sw(a0, 0, v0), sw(a0, 4, s0)},
       {0x801F0000, 8},
       {},
       "W 80010014 801F0004\n"},
      {"nothing is known after jr ra",
       {lui(s0, 0x801F), jr(ra), nop, sw(a0, 0, s0)},
       {0x801F0000, 4},
       {},
       ""},
      {"nothing is known after b",
       {lui(s0, 0x801F), beq(zero, zero, 5), nop, sw(a0, 0, s0)},
       {0x801F0000, 4},
       {},
       ""},
      {"a load into the base register makes it unknown",
       {lui(v0, 0x801F), lw(v0, 0x10, v0), sw(a0, 0, v0)},
       {0x801F0000, 4},
       {},
       ""},
      {"the base's old value counts for a load into it",
       {lui(v0, 0x801F), lw(v0, 0, v0)},
       {0x801F0000, 4},
       {},
       "R 80010004 801F0000\n"},
  };
  for (const ScanCase& c : cases) {
    const Scanned code = assemble(c.code);
    EXPECT_EQ(listing(mips::findCodeReferences(code.image(), c.value, c.gp)), c.found) << c.name;
  }
}

// An access counts by the bytes it touches, not by its address operand. In little-endian order lwl
// covers the word's start up to the addressed byte and lwr the addressed byte up to the word's
// end. So lwl at 13 covers 10-13 and is listed with 801F0010, its first byte, while lwr at 0D
// stops at 0F and stays out. The word store at 0E covers 0E-11 and is listed although it starts
// below the value.
TEST(CodeReferences, FindsTheAccessesWhoseBytesTouchTheValue) {
  // The 16-bit value at 801F0010 is reached by accesses of every width from nearby addresses.
  const std::vector<std::uint32_t> code = {
      lui(v0, 0x801F),   sw(a0, 0x0C, v0),  // 0C-0F: below
      sw(a0, 0x0E, v0),                     // 0E-11 (unaligned, but it touches)
      sh(a0, 0x10, v0),                     // 10-11
      sb(a0, 0x11, v0),                     // 11
      sb(a0, 0x12, v0),                     // 12: above
      lwl(v1, 0x0F, v0),                    // 0C-0F: below
      lwl(v1, 0x13, v0),                    // 10-13
      lwr(v1, 0x12, v0),                    // 12-13: above
      lwr(v1, 0x0D, v0),                    // 0D-0F: below
      lwr(v1, 0x11, v0),                    // 11-13
  };
  const Scanned scanned = assemble(code);
  EXPECT_EQ(listing(mips::findCodeReferences(scanned.image(), {0x801F0010, 2}, {})),
            "W 80010008 801F000E\nW 8001000C 801F0010\nW 80010010 801F0011\n"
            "R 8001001C 801F0010\nR 80010028 801F0011\n");
}

TEST(CodeReferences, ReportsBasesFromJustBelowTheValueToItsEnd) {
  const mips::ValueSpan value{0x801F0200, 4};
  struct BaseCase {
    int low;
    const char* found;
  };
  // The cases sit on both sides of each limit for the value 801F0200-801F0203. A base 256 bytes
  // below, 801F0100, is reported and one byte lower is not; the last byte, 801F0203, is reported
  // and the end, 801F0204, is not.
  const BaseCase cases[] = {{0x00FF, ""},
                            {0x0100, "B 80010004 801F0100\n"},
                            {0x0200, "B 80010004 801F0200\n"},
                            {0x0203, "B 80010004 801F0203\n"},
                            {0x0204, ""}};
  for (const BaseCase& c : cases) {
    const Scanned code = assemble({lui(v0, 0x801F), addiu(v0, v0, c.low)});
    EXPECT_EQ(listing(mips::findCodeReferences(code.image(), value, {})), c.found)
        << std::hex << c.low;
  }
  // A lui alone is the high half of many addresses, no base of its own.
  const Scanned lone = assemble({lui(v0, 0x801F)});
  EXPECT_EQ(listing(mips::findCodeReferences(lone.image(), {0x801F0000, 4}, {})), "");
}

TEST(CodeReferences, TakesTheGpValueTheCodeSetsMostOften) {
  struct GpCase {
    const char* name;
    std::vector<std::uint32_t> code;
    std::optional<std::uint32_t> gp;
    unsigned timesSet;
  };
  // A setting counts when a lui of gp is completed by an addiu or ori on gp. The two need not be
  // neighbours: three words apart still pairs, five words apart does not, and another write to gp
  // in between breaks the pair. The low half is signed for addiu, so 80020000 - 7C00 gives
  // 80018400, but not for ori, where 801F0000 with 8000 gives 801F8000. In a tie, the value set
  // first is taken.
  const GpCase cases[] = {
      {"lui and addiu", {lui(gp, 0x801F), addiu(gp, gp, 0x7FF0)}, 0x801F7FF0u, 1},
      {"a negative low half", {lui(gp, 0x8002), addiu(gp, gp, -0x7C00)}, 0x80018400u, 1},
      {"lui and ori, apart",
       {lui(gp, 0x801F), lui(v0, 1), nop, ori(gp, gp, 0x8000)},
       0x801F8000u,
       1},
      {"most often wins",
       {lui(gp, 0x8001), addiu(gp, gp, 0x10), lui(gp, 0x8002), addiu(gp, gp, 0x20), lui(gp, 0x8002),
        addiu(gp, gp, 0x20)},
       0x80020020u,
       2},
      {"the first among equals",
       {lui(gp, 0x8001), addiu(gp, gp, 0x10), lui(gp, 0x8002), addiu(gp, gp, 0x20)},
       0x80010010u,
       1},
      {"a lui gp with no second half",
       {lui(gp, 0x801F), nop, nop, nop, nop, addiu(gp, gp, 4)},
       {},
       0},
      {"gp written between", {lui(gp, 0x801F), addu(gp, v0, zero), addiu(gp, gp, 4)}, {}, 0},
      {"no gp at all", {lui(v0, 0x801F), addiu(v0, v0, 4)}, {}, 0},
  };
  for (const GpCase& c : cases) {
    const Scanned code = assemble(c.code);
    const auto found = mips::findGpSetting(code.image());
    // Both sides must agree on whether there is a gp before either is read. After that, an empty
    // result means the case expected none and has nothing more to compare.
    ASSERT_EQ(found.has_value(), c.gp.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->value, *c.gp) << c.name;
    EXPECT_EQ(found->timesSet, c.timesSet) << c.name;
  }
}

}  // namespace

TEST(ReferenceLines, MarkAHitInADelaySlotAsDisasmMarksIt) {
  // A store after a branch or jump runs in its delay slot; one after a plain instruction does
  // not, and a hit at the very start of the code has nothing before it.
  const std::vector<std::uint32_t> code = {
      sw(a0, 0x10 - 0x8000, gp),  // 80010000, through gp 801F8000
      lui(v0, 0x801F),
      sw(a0, 0x10, v0),  // 80010008
      beq(a0, zero, 2),
      sh(a0, 0x10, v0),  // 80010010, the branch's slot
      nop,
      jr(ra),            // 80010018, the branch's target
      sw(a0, 0x10, v0),  // 8001001C, the jump's slot
  };
  // The branch at 8001000C goes to 80010018, and v0 holds 801F0000 on both ways there, so the
  // store in the slot of jr is still found. The first store goes through gp: 801F8000 - 7FF0 gives
  // 801F0010.
  const Scanned scanned = assemble(code);
  const mips::ValueSpan value{0x801F0010, 2};
  std::string marks;
  for (const CodeReference& reference :
       mips::findCodeReferences(scanned.image(), value, 0x801F8000u)) {
    const mips::ReferenceLines lines = mips::describeReference(scanned.image(), reference, value);
    // The flag and the text are two answers to the same question, so they must agree for every
    // hit; the list of marks then checks the flag against the real slots.
    EXPECT_EQ(lines.line.ends_with("  ; delay slot"), lines.inDelaySlot) << lines.line;
    char mark[24];
    std::snprintf(mark, sizeof mark, "%08X %s\n", static_cast<unsigned>(reference.address),
                  lines.inDelaySlot ? "slot" : "-");
    marks += mark;
  }
  EXPECT_EQ(marks, "80010000 -\n80010008 -\n80010010 slot\n8001001C slot\n");
}
