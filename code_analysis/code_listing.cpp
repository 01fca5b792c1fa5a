// The listing: each word decoded, with the few facts that need the words around it.
#include "code_analysis/code_listing.h"

#include <array>
#include <cstdio>
#include <optional>

#include "code_analysis/mips_instruction.h"
#include "common/little_endian.h"

namespace mips {
namespace {

const AddressName* nameOf(const std::vector<AddressName>& names, std::uint32_t address) {
  for (const AddressName& name : names) {
    if (address - name.address < name.bytes) return &name;
  }
  return nullptr;
}

// The upper halves that lui put into registers, as far as the listing can be sure of them.
class UpperHalves {
 public:
  void forgetAll() { known_.fill(std::nullopt); }

  // The address `instruction` forms from a known upper half, if it does.
  std::optional<std::uint32_t> formedAddress(const Instruction& instruction) const {
    const bool formsAddress = instruction.kind == InstructionKind::Load ||
                              instruction.kind == InstructionKind::Store ||
                              instruction.operation == Operation::Addiu;
    if (!formsAddress || !known_[instruction.rs]) return std::nullopt;
    return *known_[instruction.rs] + static_cast<std::uint32_t>(instruction.immediate);
  }

  void follow(const Instruction& instruction) {
    if (instruction.writesRegister == 0) return;
    known_[instruction.writesRegister] =
        instruction.operation == Operation::Lui
            ? std::optional(static_cast<std::uint32_t>(instruction.immediate) << 16)
            : std::nullopt;
  }

 private:
  std::array<std::optional<std::uint32_t>, 32> known_{};
};

// After its delay slot, the code that follows a call, a jump or a branch that is always taken
// is reached from elsewhere, or with the registers a callee left.
bool leavesTheStraightLine(const Instruction& instruction) {
  switch (instruction.kind) {
    case InstructionKind::Jump:
    case InstructionKind::JumpRegister:
      return true;
    case InstructionKind::Branch:
      return instruction.isCall ||
             (instruction.operation == Operation::Beq && instruction.rs == instruction.rt) ||
             (instruction.operation == Operation::Bgez && instruction.rs == 0);
    default:
      return false;
  }
}

std::string line(const Instruction& instruction, const std::vector<std::string>& comments) {
  char head[32];
  std::snprintf(head, sizeof head, "%08X  %08X  ", static_cast<unsigned>(instruction.address),
                static_cast<unsigned>(instruction.word));
  std::string text = head + formatInstruction(instruction);
  for (std::size_t i = 0; i < comments.size(); ++i) {
    text += i == 0 ? "  ; " : ", ";
    text += comments[i];
  }
  return text;
}

}  // namespace

std::vector<std::string> listCode(std::span<const std::uint8_t> code, std::uint32_t address,
                                  const std::vector<AddressName>& names) {
  const std::size_t count = code.size() / 4;
  std::vector<Instruction> instructions;
  instructions.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto word = static_cast<std::uint32_t>(getLittleEndian(code.data() + 4 * i, 4));
    instructions.push_back(decodeInstruction(word, address + static_cast<std::uint32_t>(4 * i)));
  }
  // Code may arrive at a branch target from elsewhere, with other values in its registers.
  std::vector<bool> isTarget(count, false);
  for (const Instruction& instruction : instructions) {
    const std::uint32_t offset = instruction.target - address;
    if (instruction.kind == InstructionKind::Branch && offset / 4 < count && offset % 4 == 0) {
      isTarget[offset / 4] = true;
    }
  }

  std::vector<std::string> lines;
  lines.reserve(count);
  UpperHalves upper;
  bool inDelaySlot = false;
  bool straightLineEnds = false;
  bool endsAfterThisSlot = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Instruction& instruction = instructions[i];
    if (isTarget[i] || straightLineEnds) upper.forgetAll();
    straightLineEnds = inDelaySlot && endsAfterThisSlot;

    std::vector<std::string> comments;
    if (inDelaySlot) comments.emplace_back("delay slot");
    const bool hasTarget =
        instruction.kind == InstructionKind::Branch || instruction.kind == InstructionKind::Jump;
    if (hasTarget) {
      if (const AddressName* name = nameOf(names, instruction.target)) {
        comments.push_back(name->name);
      }
    }
    if (const std::optional<std::uint32_t> formed = upper.formedAddress(instruction)) {
      if (const AddressName* name = nameOf(names, *formed)) comments.push_back(name->name);
    }
    lines.push_back(line(instruction, comments));

    upper.follow(instruction);
    inDelaySlot = instruction.hasDelaySlot;
    endsAfterThisSlot = leavesTheStraightLine(instruction);
  }
  return lines;
}

}  // namespace mips
