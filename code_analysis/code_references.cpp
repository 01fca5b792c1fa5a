// The constant-following scan behind "who writes this?". One pass over the words in address
// order; a register's constant lives from the instruction that makes it to the next place
// where another path may come in (a branch or jump target), or out (an unconditional jump).
#include "code_analysis/code_references.h"

#include <algorithm>
#include <map>

#include "code_analysis/mips_instruction.h"

namespace mips {

std::uint32_t CodeImage::wordAt(std::size_t index) const {
  const std::uint8_t* at = bytes.data() + 4 * index;
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

namespace {

constexpr unsigned kGp = 28;

// The opcodes and function codes the scan does arithmetic for.
enum Opcode : unsigned {
  kSpecial = 0x00,
  kRegimm = 0x01,
  kBeq = 0x04,
  kAddi = 0x08,
  kAddiu = 0x09,
  kOri = 0x0D,
  kLui = 0x0F,
  kLwl = 0x22,
  kLwr = 0x26,
  kSwl = 0x2A,
  kSwr = 0x2E,
};
enum Function : unsigned { kAdd = 0x20, kAddu = 0x21, kOr = 0x25 };
constexpr unsigned kBgez = 0x01;  // the rt of REGIMM's bgez

// What a call may change: at, v0-v1, a0-a3, t0-t9, k0-k1 and ra. s0-s7, gp, sp and fp
// survive it.
constexpr std::uint32_t kCallerSavedRegisters =
    0x0000FFFEu | 1u << 24 | 1u << 25 | 1u << 26 | 1u << 27 | 1u << 31;

unsigned opcodeOf(std::uint32_t word) {
  return word >> 26;
}
std::uint32_t signedImmediate(std::uint32_t word) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
}
std::uint32_t unsignedImmediate(std::uint32_t word) {
  return word & 0xFFFF;
}

// What the scan knows of the registers: a constant per register whose bit is set.
class Registers {
 public:
  explicit Registers(std::optional<std::uint32_t> gp) : gp_(gp) { forget(~0u); }

  bool known(unsigned r) const { return (known_ >> r & 1) != 0; }
  std::uint32_t value(unsigned r) const { return values_[r]; }

  void set(unsigned r, std::optional<std::uint32_t> v) {
    if (r == 0 || (r == kGp && gp_)) return;
    if (v) {
      values_[r] = *v;
      known_ |= 1u << r;
    } else {
      known_ &= ~(1u << r);
    }
  }

  // Forgets the registers of the mask; zero stays 0, and gp its given value.
  void forget(std::uint32_t mask) {
    known_ &= ~mask;
    known_ |= 1;
    values_[0] = 0;
    if (gp_) {
      known_ |= 1u << kGp;
      values_[kGp] = *gp_;
    }
  }

  std::optional<std::uint32_t> operand(unsigned r) const {
    if (!known(r)) return std::nullopt;
    return values_[r];
  }

 private:
  std::optional<std::uint32_t> gp_;
  std::uint32_t known_ = 0;
  std::uint32_t values_[32] = {};
};

// The constant an instruction leaves in its register, when its operands are known.
std::optional<std::uint32_t> constantResult(const Instruction& instruction,
                                            const Registers& registers) {
  const std::uint32_t word = instruction.word;
  const auto rs = registers.operand(instruction.rs);
  switch (opcodeOf(word)) {
    case kLui:
      return unsignedImmediate(word) << 16;
    case kAddi:
    case kAddiu:
      if (rs) return *rs + signedImmediate(word);
      return std::nullopt;
    case kOri:
      if (rs) return *rs | unsignedImmediate(word);
      return std::nullopt;
    case kSpecial: {
      const auto rt = registers.operand(instruction.rt);
      if (!rs || !rt) return std::nullopt;
      switch (word & 0x3F) {
        case kAdd:
        case kAddu:
          return *rs + *rt;
        case kOr:
          return *rs | *rt;
        default:
          return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}

// addiu, addi and ori make the low half of an address: where they land near the value, they
// form the base of what holds it.
bool formsAddressLowHalf(std::uint32_t word) {
  const unsigned opcode = opcodeOf(word);
  return opcode == kAddiu || opcode == kAddi || opcode == kOri;
}

// The bytes a load or store touches: [first, first + count).
struct Access {
  std::uint32_t first;
  std::uint32_t count;
};

Access accessOf(const Instruction& instruction, std::uint32_t effective) {
  switch (opcodeOf(instruction.word)) {
    case kLwl:
    case kSwl:  // from the word's first byte up to the addressed one
      return {effective & ~3u, (effective & 3u) + 1};
    case kLwr:
    case kSwr:  // from the addressed byte up to the word's last
      return {effective, 4 - (effective & 3u)};
    default:
      return {effective, instruction.accessBytes};
  }
}

bool overlaps(Access access, const ValueSpan& value) {
  // Compared as distances from the value's start, which wrap for an access below it.
  const std::uint32_t fromValue = access.first - value.address;
  const std::uint32_t toValue = value.address - access.first;
  return fromValue < value.bytes || toValue < access.count;
}

bool isUnconditionalTransfer(const Instruction& instruction) {
  if (instruction.isCall) return false;
  switch (instruction.kind) {
    case InstructionKind::Jump:
    case InstructionKind::JumpRegister:
      return true;
    case InstructionKind::Branch: {
      const unsigned opcode = opcodeOf(instruction.word);
      return (opcode == kBeq && instruction.rs == instruction.rt) ||
             (opcode == kRegimm && instruction.rt == kBgez && instruction.rs == 0);
    }
    default:
      return false;
  }
}

// One flag per word: some branch or jump inside the code goes there.
std::vector<bool> branchTargets(const CodeImage& code) {
  std::vector<bool> targets(code.wordCount());
  for (std::size_t i = 0; i < code.wordCount(); ++i) {
    const std::uint32_t address = code.address + static_cast<std::uint32_t>(4 * i);
    const Instruction instruction = decodeInstruction(code.wordAt(i), address);
    if (instruction.kind != InstructionKind::Branch && instruction.kind != InstructionKind::Jump) {
      continue;
    }
    const std::uint32_t offset = instruction.target - code.address;
    if (offset % 4 == 0 && offset / 4 < targets.size()) targets[offset / 4] = true;
  }
  return targets;
}

}  // namespace

std::optional<GpSetting> findGpSetting(const CodeImage& code) {
  // How far after its lui the compiler or the start-up may put the second half.
  constexpr std::size_t kPairReach = 4;
  std::map<std::uint32_t, unsigned> timesSet;
  std::optional<GpSetting> best;
  for (std::size_t i = 0; i < code.wordCount(); ++i) {
    const std::uint32_t word = code.wordAt(i);
    if (opcodeOf(word) != kLui || (word >> 16 & 0x1F) != kGp) continue;
    const std::uint32_t high = unsignedImmediate(word) << 16;
    for (std::size_t next = i + 1; next <= i + kPairReach && next < code.wordCount(); ++next) {
      const std::uint32_t second = code.wordAt(next);
      const bool fromGp = (second >> 21 & 0x1F) == kGp && (second >> 16 & 0x1F) == kGp;
      const unsigned opcode = opcodeOf(second);
      if (fromGp && (opcode == kAddiu || opcode == kOri)) {
        const std::uint32_t value =
            opcode == kAddiu ? high + signedImmediate(second) : high | unsignedImmediate(second);
        const unsigned times = ++timesSet[value];
        if (!best || times > best->timesSet) best = GpSetting{value, times};
        break;
      }
      const std::uint32_t address = code.address + static_cast<std::uint32_t>(4 * next);
      if (decodeInstruction(second, address).writesRegister == kGp) break;
    }
  }
  return best;
}

std::vector<CodeReference> findCodeReferences(const CodeImage& code, const ValueSpan& value,
                                              std::optional<std::uint32_t> gp) {
  const std::vector<bool> targets = branchTargets(code);
  std::vector<CodeReference> references;
  Registers registers(gp);
  // What the instruction before left for after its delay slot: registers a call changes, or
  // all of them after a jump that does not come back.
  std::uint32_t forgetAfterDelaySlot = 0;
  for (std::size_t i = 0; i < code.wordCount(); ++i) {
    const std::uint32_t address = code.address + static_cast<std::uint32_t>(4 * i);
    if (targets[i]) registers.forget(~0u);
    const Instruction instruction = decodeInstruction(code.wordAt(i), address);

    const bool load = instruction.kind == InstructionKind::Load;
    if ((load || instruction.kind == InstructionKind::Store) && registers.known(instruction.base)) {
      const std::uint32_t effective =
          registers.value(instruction.base) + static_cast<std::uint32_t>(instruction.displacement);
      const Access access = accessOf(instruction, effective);
      if (overlaps(access, value)) {
        references.push_back({address, instruction.word,
                              load ? ReferenceKind::Read : ReferenceKind::Write, access.first,
                              static_cast<std::uint8_t>(access.count)});
      }
    }

    if (instruction.writesRegister != 0) {
      const std::optional<std::uint32_t> result = constantResult(instruction, registers);
      if (result && formsAddressLowHalf(instruction.word) &&
          *result + kBaseReach - value.address < kBaseReach + value.bytes) {
        references.push_back({address, instruction.word, ReferenceKind::Base, *result, 0});
      }
      registers.set(instruction.writesRegister, result);
    }

    registers.forget(forgetAfterDelaySlot);
    forgetAfterDelaySlot = 0;
    if (instruction.hasDelaySlot) {
      forgetAfterDelaySlot = instruction.isCall                     ? kCallerSavedRegisters
                             : isUnconditionalTransfer(instruction) ? ~0u
                                                                    : 0;
    }
  }
  return references;
}

}  // namespace mips
