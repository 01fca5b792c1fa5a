// Who reads or writes a value: a scan of console code that follows constants through the
// registers and finds the loads and stores whose address falls on the value, and the places
// that form a constant address just below it (the start of the table or structure it sits in).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mips {

// Words of console code (little-endian) and the console address of the first.
struct CodeImage {
  std::span<const std::uint8_t> bytes;
  std::uint32_t address = 0;  // a multiple of 4

  std::size_t wordCount() const { return bytes.size() / 4; }
  std::uint32_t wordAt(std::size_t index) const;
};

// A constant address at most this many bytes below the value is reported as a base.
inline constexpr std::uint32_t kBaseReach = 256;

enum class ReferenceKind : std::uint8_t {
  Read,   // a load whose bytes touch the value
  Write,  // a store whose bytes touch the value
  Base,   // forms a constant address from kBaseReach bytes below the value up to its end
};

struct CodeReference {
  std::uint32_t address = 0;  // of the instruction
  std::uint32_t word = 0;
  ReferenceKind kind = ReferenceKind::Read;
  // Read and Write: the first byte accessed; Base: the address formed.
  std::uint32_t effectiveAddress = 0;
  std::uint8_t accessBytes = 0;  // Read and Write
};

// The value: `bytes` (1, 2 or 4) from `address` on.
struct ValueSpan {
  std::uint32_t address = 0;
  std::uint32_t bytes = 4;
};

struct GpSetting {
  std::uint32_t value = 0;
  unsigned timesSet = 0;  // lui gp followed by addiu gp,gp or ori gp,gp with this value
};

// The gp value the code sets most often with its own lui gp / addiu gp,gp (or ori gp,gp)
// pairs; the first one found among equals. Nothing when the code sets none.
std::optional<GpSetting> findGpSetting(const CodeImage& code);

// Every load and store of the code whose bytes touch the value, and every place that forms a
// constant address near it, in address order. Constants are followed through lui, addiu, addi,
// ori and moves (code_flow): at a branch or jump target a register keeps its constant only
// where every path into it agrees, nothing is known at a call's target or where no path
// leads, and a call's return keeps only the registers a call leaves alone. gp holds `gp`
// throughout when it is given, so that gp-relative accesses are found anywhere.
std::vector<CodeReference> findCodeReferences(const CodeImage& code, const ValueSpan& value,
                                              std::optional<std::uint32_t> gp);

}  // namespace mips
