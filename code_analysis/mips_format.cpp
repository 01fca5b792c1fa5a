// An instruction as text, in objdump's spelling: its pseudo-instructions (nop, move, li, b,
// beqz ...), decimal signed immediates and hex unsigned ones, targets as addresses; GTE and
// COP0 registers by name, geometry commands with their fields.
#include <cstdint>
#include <cstdio>
#include <string>

#include "code_analysis/mips_instruction.h"
#include "code_analysis/mips_tables.h"

namespace mips {
namespace {

// Turns a decoded Instruction into one line of disassembly. formatInstruction deals with
// undecodable words first, then offers the instruction to formatPseudo, and takes the operand
// layout from the tables only when that returns an empty string. Line collects the text: the first
// operand brings the padding with it and later ones bring commas, so callers just chain operands
// in print order. Break, syscall and geometry commands are formatted from the raw word, because
// their fields are cut out of it here.
constexpr std::size_t kMnemonicColumns = 8;

// A builder whose calls return the object itself, so a whole line can be written as one expression
// on a temporary. That works because take() hands the string back by value before the temporary
// dies.
class Line {
 public:
  explicit Line(const char* mnemonic) : text_(mnemonic) {}

  // The first operand is set off from the mnemonic by padding, the others by commas.
  Line& operand(const char* text) {
    separate();
    text_ += text;
    return *this;
  }
  Line& reg(unsigned index) { return operand(registerName(index)); }
  Line& decimal(std::int32_t value) { return operand(print("%d", value)); }
  Line& hex(std::uint32_t value) { return operand(print("0x%x", value)); }
  // The register comes in as text because lwc2 and swc2 name a geometry register where lw and sw
  // name a CPU one. The comma is written by hand, since separate() has already run for this
  // operand: lw gives "lw      v0,-32752(gp)".
  Line& memory(const char* registerText, std::int32_t displacement, unsigned base) {
    separate();
    text_ += registerText;
    text_ += ',';
    text_ += print("%d", displacement);
    text_ += '(';
    text_ += registerName(base);
    text_ += ')';
    return *this;
  }
  Line& field(const char* name, const char* value) {
    separate();
    text_ += name;
    text_ += '=';
    text_ += value;
    return *this;
  }

  // Moves the text out, so this must be the last call on a Line.
  std::string take() { return std::move(text_); }

 private:
  void separate() {
    if (hasOperands_) {
      text_ += ',';
      return;
    }
    hasOperands_ = true;
    // A mnemonic of 8 or more characters still gets one space, and the subtraction is then not
    // evaluated, so it cannot wrap. "lw" gets 6 spaces, "syscall" gets 1.
    text_.append(text_.size() < kMnemonicColumns ? kMnemonicColumns - text_.size() : 1, ' ');
  }
  template <typename Value>
  const char* print(const char* format, Value value) {
    // The buffer is reused by the next call, so the result has to be appended to text_ before
    // another number is printed. 16 bytes hold the longest results, "-2147483648" and
    // "0xffffffff", with their terminator.
    std::snprintf(number_, sizeof number_, format, value);
    return number_;
  }

  std::string text_;
  bool hasOperands_ = false;
  char number_[16] = {};
};

const char* bit(std::uint32_t word, unsigned position) {
  return ((word >> position) & 1) != 0 ? "1" : "0";
}

// The two-bit masks keep each index inside its four-entry array. For example 0x4A486012 has bit 19
// set, bit 10 clear and 3 in bits 13-14, which gives "mvmva   sf=1,lm=0,mx=rotation,v=v0,cv=none".
std::string formatGteCommand(const tables::Entry& entry, std::uint32_t word) {
  static constexpr const char* kMatrix[] = {"rotation", "light", "color", "reserved"};
  static constexpr const char* kVector[] = {"v0", "v1", "v2", "ir"};
  static constexpr const char* kTranslation[] = {"tr", "bk", "fc", "none"};
  Line line(entry.mnemonic);
  line.field("sf", bit(word, 19)).field("lm", bit(word, 10));
  if (entry.layout == tables::Layout::GteMatrixCommand) {
    line.field("mx", kMatrix[(word >> 17) & 3])
        .field("v", kVector[(word >> 15) & 3])
        .field("cv", kTranslation[(word >> 13) & 3]);
  }
  return line.take();
}

// The spellings objdump prefers for some encodings; empty where it prints the instruction
// as it is.
std::string formatPseudo(const Instruction& in) {
  const unsigned rs = in.rs, rt = in.rt, rd = in.rd;
  switch (in.operation) {
    case Operation::Sll:
      // Tests the whole word, not just the destination: 0x00000040 also targets zero but stays
      // "sll     zero,zero,0x1".
      if (in.word == 0) return "nop";
      break;
    case Operation::Addu:
    case Operation::Or:
      // Only a zero rt counts. With rs zero instead, the instruction keeps its full three-operand
      // form.
      if (rt == 0) return Line("move").reg(rd).reg(rs).take();
      break;
    case Operation::Subu:
      if (rs == 0) return Line("negu").reg(rd).reg(rt).take();
      break;
    case Operation::Sub:
      if (rs == 0) return Line("neg").reg(rd).reg(rt).take();
      break;
    case Operation::Addiu:
      if (rs == 0) return Line("li").reg(rt).decimal(in.immediate).take();
      break;
    case Operation::Ori:
      // Hex here and decimal for addiu keep the two apart: 0x3402FFFF is "li      v0,0xffff",
      // while 0x2402FFFF is "li      v0,-1".
      if (rs == 0) return Line("li").reg(rt).hex(static_cast<std::uint32_t>(in.immediate)).take();
      break;
    case Operation::Beq:
      // Must come before the rt test below, which would otherwise print the unconditional form as
      // "beqz    zero".
      if (rs == 0 && rt == 0) return Line("b").hex(in.target).take();
      if (rt == 0) return Line("beqz").reg(rs).hex(in.target).take();
      break;
    case Operation::Bne:
      if (rt == 0) return Line("bnez").reg(rs).hex(in.target).take();
      break;
    case Operation::Bgez:
      // Zero is always greater than or equal to zero, so this branch is always taken.
      if (rs == 0) return Line("b").hex(in.target).take();
      break;
    case Operation::Bgezal:
      if (rs == 0) return Line("bal").hex(in.target).take();
      break;
    case Operation::Jalr:
      // ra is the usual link register and is left out; with another rd the table layout prints
      // both registers.
      if (rd == 31) return Line("jalr").reg(rs).take();
      break;
    default:
      break;
  }
  return {};
}

std::string formatBreak(std::uint32_t word) {
  const std::uint32_t first = (word >> 16) & 0x3FF;
  const std::uint32_t second = (word >> 6) & 0x3FF;
  Line line("break");
  // A nonzero second code forces the first to be printed even when it is 0, so the position stays
  // clear: 0x000001CD is "break   0x0,0x7", while 0x0007000D is "break   0x7".
  if (second != 0) return line.hex(first).hex(second).take();
  if (first != 0) line.hex(first);
  return line.take();
}

std::string formatSyscall(std::uint32_t word) {
  const std::uint32_t code = (word >> 6) & 0xFFFFF;
  Line line("syscall");
  if (code != 0) line.hex(code);
  return line.take();
}

}  // namespace

std::string formatInstruction(const Instruction& in) {
  // Has to come first: the table entry for Invalid has a null mnemonic, from which no Line can be
  // built.
  if (in.operation == Operation::Invalid) return Line(".word").hex(in.word).take();
  std::string pseudo = formatPseudo(in);
  if (!pseudo.empty()) return pseudo;

  const tables::Entry& entry = tables::entryOf(in.operation);
  const auto unsignedImmediate = static_cast<std::uint32_t>(in.immediate);
  Line line(entry.mnemonic);
  // There is no default case, and every Layout is listed. A new layout without a case here would
  // print its mnemonic alone.
  switch (entry.layout) {
    case tables::Layout::None:
    case tables::Layout::NoOperands:
      break;
    case tables::Layout::RdRsRt:
      line.reg(in.rd).reg(in.rs).reg(in.rt);
      break;
    case tables::Layout::RdRtShift:
      line.reg(in.rd).reg(in.rt).hex(unsignedImmediate);
      break;
    case tables::Layout::RdRtRs:
      line.reg(in.rd).reg(in.rt).reg(in.rs);
      break;
    case tables::Layout::Rs:
      line.reg(in.rs);
      break;
    case tables::Layout::RdRs:
      line.reg(in.rd).reg(in.rs);
      break;
    case tables::Layout::Rd:
      line.reg(in.rd);
      break;
    case tables::Layout::RsRt:
      line.reg(in.rs).reg(in.rt);
      break;
    case tables::Layout::SyscallCode:
      return formatSyscall(in.word);
    case tables::Layout::BreakCode:
      return formatBreak(in.word);
    case tables::Layout::RtRsSigned:
      line.reg(in.rt).reg(in.rs).decimal(in.immediate);
      break;
    case tables::Layout::RtRsUnsigned:
      line.reg(in.rt).reg(in.rs).hex(unsignedImmediate);
      break;
    case tables::Layout::RtUpper:
      line.reg(in.rt).hex(unsignedImmediate);
      break;
    case tables::Layout::RsRtBranch:
      line.reg(in.rs).reg(in.rt).hex(in.target);
      break;
    case tables::Layout::RsBranch:
      line.reg(in.rs).hex(in.target);
      break;
    case tables::Layout::Jump:
      line.hex(in.target);
      break;
    case tables::Layout::Memory:
      line.memory(registerName(in.rt), in.displacement, in.base);
      break;
    case tables::Layout::GteMemory:
      line.memory(gteDataRegisterName(in.rt), in.displacement, in.base);
      break;
    case tables::Layout::Cop0Move:
      // The CPU register is printed first in both directions, so in "mtc0    v0,sr" the
      // destination is the second operand.
      line.reg(in.rt).operand(cop0RegisterName(in.rd));
      break;
    case tables::Layout::GteDataMove:
      line.reg(in.rt).operand(gteDataRegisterName(in.rd));
      break;
    case tables::Layout::GteControlMove:
      line.reg(in.rt).operand(gteControlRegisterName(in.rd));
      break;
    case tables::Layout::GteCommand:
    case tables::Layout::GteMatrixCommand:
      return formatGteCommand(entry, in.word);
  }
  return line.take();
}

}  // namespace mips
