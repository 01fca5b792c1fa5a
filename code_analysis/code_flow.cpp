// Constants through the code's blocks: a forward data flow over the branches, each block's
// entry state only ever losing constants, so it settles after a few rounds.
#include "code_analysis/code_flow.h"

#include <algorithm>

#include "code_analysis/instruction_fields.h"

namespace mips {

namespace {

using namespace fields;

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

bool hasTarget(const Instruction& instruction) {
  return instruction.kind == InstructionKind::Branch || instruction.kind == InstructionKind::Jump;
}

// An edge out of a block: to block `to`, with the registers of `forget` no longer known.
struct Edge {
  std::uint32_t to;
  std::uint32_t forget;
};

}  // namespace

RegisterConstants::RegisterConstants(std::optional<std::uint32_t> gp) : gp_(gp) {
  forget(~0u);
}

void RegisterConstants::set(unsigned r, std::optional<std::uint32_t> value) {
  if (r == 0 || (r == kGp && gp_)) return;
  if (value) {
    values_[r] = *value;
    known_ |= 1u << r;
  } else {
    known_ &= ~(1u << r);
  }
}

void RegisterConstants::forget(std::uint32_t mask) {
  known_ &= ~mask;
  known_ |= 1;
  values_[0] = 0;
  if (gp_) {
    known_ |= 1u << kGp;
    values_[kGp] = *gp_;
  }
}

bool RegisterConstants::meet(const RegisterConstants& other) {
  std::uint32_t agreed = known_ & other.known_;
  for (std::uint32_t left = agreed; left != 0; left &= left - 1) {
    const auto r = static_cast<unsigned>(__builtin_ctz(left));
    if (values_[r] != other.values_[r]) agreed &= ~(1u << r);
  }
  const bool changed = agreed != known_;
  known_ = agreed;
  return changed;
}

std::optional<std::uint32_t> RegisterConstants::run(const Instruction& instruction) {
  if (instruction.writesRegister == 0) return std::nullopt;
  const std::uint32_t word = instruction.word;
  const auto rs = operand(instruction.rs);
  std::optional<std::uint32_t> result;
  switch (opcodeOf(word)) {
    case kLui:
      result = (word & 0xFFFF) << 16;
      break;
    case kAddi:
    case kAddiu:
      if (rs) result = *rs + signedImmediate(word);
      break;
    case kOri:
      if (rs) result = *rs | (word & 0xFFFF);
      break;
    case kSpecial: {
      const auto rt = operand(instruction.rt);
      if (!rs || !rt) break;
      const unsigned function = word & 0x3F;
      if (function == kAdd || function == kAddu) result = *rs + *rt;
      if (function == kOr) result = *rs | *rt;
      break;
    }
    default:
      break;
  }
  set(instruction.writesRegister, result);
  return result;
}

CodeFlow analyseCodeFlow(const CodeImage& code, std::optional<std::uint32_t> gp) {
  CodeFlow flow;
  const std::size_t count = code.wordCount();
  flow.instructions.reserve(count);
  std::vector<bool> starts(count);
  std::vector<bool> callTarget(count);
  auto indexOf = [&](std::uint32_t address) -> std::optional<std::size_t> {
    const std::uint32_t offset = address - code.address;
    if (offset % 4 != 0 || offset / 4 >= count) return std::nullopt;
    return offset / 4;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t address = code.address + static_cast<std::uint32_t>(4 * i);
    flow.instructions.push_back(decodeInstruction(code.wordAt(i), address));
    const Instruction& instruction = flow.instructions.back();
    if (hasTarget(instruction)) {
      if (const auto target = indexOf(instruction.target)) {
        starts[*target] = true;
        if (instruction.isCall) callTarget[*target] = true;
      }
    }
    if (instruction.hasDelaySlot && i + 2 < count) starts[i + 2] = true;
  }
  if (count == 0) return flow;
  starts[0] = true;
  std::vector<std::uint32_t> blockOfWord;  // only needed while the edges are made
  blockOfWord.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (starts[i]) flow.blockStarts.push_back(static_cast<std::uint32_t>(i));
    blockOfWord[i] = static_cast<std::uint32_t>(flow.blockStarts.size() - 1);
  }
  const std::size_t blocks = flow.blockStarts.size();

  // Each block's way out is its last instruction with a delay slot: the one before its last
  // word, or its last when the delay slot begins the next block.
  std::vector<std::vector<Edge>> edges(blocks);
  std::vector<bool> entered(blocks);  // may be entered from outside the code seen here
  entered[0] = true;
  std::vector<bool> hasPredecessor(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t end = flow.blockEnd(b);
    if (callTarget[flow.blockStarts[b]]) entered[b] = true;
    std::optional<std::size_t> transfer;
    for (std::size_t i = end - std::min<std::size_t>(end - flow.blockStarts[b], 2); i < end; ++i) {
      if (flow.instructions[i].hasDelaySlot) transfer = i;
    }
    auto add = [&](std::size_t word, std::uint32_t forget) {
      if (word >= count) return;
      edges[b].push_back({blockOfWord[word], forget});
      hasPredecessor[blockOfWord[word]] = true;
    };
    if (!transfer) {
      add(end, 0);
      continue;
    }
    const Instruction& instruction = flow.instructions[*transfer];
    // A delay slot in the next block has not run yet on the way to the target.
    const bool slotInBlock = *transfer + 1 < end;
    const std::uint32_t slotWrite = slotInBlock || *transfer + 1 >= count
                                        ? 0
                                        : 1u << flow.instructions[*transfer + 1].writesRegister;
    if (instruction.isCall) {
      add(end, kCallerSavedRegisters);
    } else {
      if (hasTarget(instruction)) {
        if (const auto target = indexOf(instruction.target)) add(*target, slotWrite);
      }
      if (!isUnconditionalTransfer(instruction) || !slotInBlock) add(end, 0);
    }
  }

  // Entry states: unknown where the block may be entered from elsewhere, otherwise "not
  // reached yet" until a path brings one.
  flow.blockEntry.assign(blocks, RegisterConstants(gp));
  std::vector<bool> reached(blocks);
  std::vector<bool> pending(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    if (entered[b] || !hasPredecessor[b]) reached[b] = pending[b] = true;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t b = 0; b < blocks; ++b) {
      if (!pending[b]) continue;
      pending[b] = false;
      RegisterConstants state = flow.blockEntry[b];
      for (std::size_t i = flow.blockStarts[b]; i < flow.blockEnd(b); ++i) {
        state.run(flow.instructions[i]);
      }
      for (const Edge& edge : edges[b]) {
        RegisterConstants out = state;
        out.forget(edge.forget);
        const bool first = !reached[edge.to];
        if (first) {
          flow.blockEntry[edge.to] = out;
          reached[edge.to] = true;
        }
        if (first || flow.blockEntry[edge.to].meet(out)) {
          pending[edge.to] = true;
          changed = true;
        }
      }
    }
  }
  return flow;
}

}  // namespace mips
