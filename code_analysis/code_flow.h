// The constants the registers hold in console code: the code cut into straight runs (blocks),
// and for each block what every path into it agrees on. The reference scan replays each block
// from that state. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "code_analysis/code_references.h"
#include "code_analysis/mips_instruction.h"

namespace mips {

// What is known of the registers at one point: a constant per register whose bit is set.
// zero always holds 0, and gp its given value when there is one.
class RegisterConstants {
 public:
  explicit RegisterConstants(std::optional<std::uint32_t> gp = std::nullopt);

  std::optional<std::uint32_t> operand(unsigned r) const {
    if ((known_ >> r & 1) == 0) return std::nullopt;
    return values_[r];
  }
  void set(unsigned r, std::optional<std::uint32_t> value);
  // Forgets the registers of the mask.
  void forget(std::uint32_t mask);
  // Keeps only what both know alike; true when that changed this state.
  bool meet(const RegisterConstants& other);

  // Runs one instruction: its register, if it writes one, is its constant result or unknown.
  // The constant, when there is one.
  std::optional<std::uint32_t> run(const Instruction& instruction);

 private:
  std::optional<std::uint32_t> gp_;
  std::uint32_t known_ = 0;
  std::uint32_t values_[32] = {};
};

// What a call may change: at, v0-v1, a0-a3, t0-t9, k0-k1 and ra; s0-s7, gp, sp and fp
// survive it.
inline constexpr std::uint32_t kCallerSavedRegisters =
    0x0000FFFEu | 1u << 24 | 1u << 25 | 1u << 26 | 1u << 27 | 1u << 31;

struct CodeFlow {
  std::vector<Instruction> instructions;   // one per word of the code
  std::vector<std::uint32_t> blockStarts;  // word indexes, ascending, the first 0
  std::vector<RegisterConstants> blockEntry;

  std::size_t blockEnd(std::size_t block) const {
    return block + 1 < blockStarts.size() ? blockStarts[block + 1] : instructions.size();
  }
};

// A block begins at the code's start, at every branch or jump target and after every delay
// slot. Nothing is known where a block may be entered from elsewhere: the start, a call's
// target, a block no branch and no fall-through reaches. Elsewhere a register keeps its
// constant where all the paths into the block agree on it; a call's return keeps the
// registers a call leaves alone.
CodeFlow analyseCodeFlow(const CodeImage& code, std::optional<std::uint32_t> gp);

}  // namespace mips
