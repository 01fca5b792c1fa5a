// The fields of an instruction word that the scans of code read themselves, beside what the
// decoder says of it: the opcodes and function codes they do arithmetic for, the immediate.
#pragma once

#include <cstdint>

namespace mips::fields {

inline constexpr unsigned kGp = 28;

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
inline constexpr unsigned kBgez = 0x01;  // REGIMM's rt for bgez

inline unsigned opcodeOf(std::uint32_t word) {
  return word >> 26;
}
inline unsigned rsOf(std::uint32_t word) {
  return word >> 21 & 0x1F;
}
inline unsigned rtOf(std::uint32_t word) {
  return word >> 16 & 0x1F;
}
inline std::uint32_t signedImmediate(std::uint32_t word) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
}
inline std::uint32_t unsignedImmediate(std::uint32_t word) {
  return word & 0xFFFF;
}

}  // namespace mips::fields
