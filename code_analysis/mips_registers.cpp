// Register names: the CPU's by the calling convention, COP0's and the geometry coprocessor's
// by the console's hardware names.
#include <array>

#include "code_analysis/mips_instruction.h"

namespace mips {
namespace {

using Names = std::array<const char*, 32>;

// The position is the register number as encoded, so the order must not change. Fewer than 32
// names would still compile and leave null pointers at the end.
constexpr Names kCpu = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                        "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                        "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};

// Numbered separately from the control registers below: data register 0 is "vxy0", control
// register 0 is "rt11rt12".
constexpr Names kGteData = {"vxy0", "vz0",  "vxy1", "vz1",  "vxy2", "vz2",  "rgbc", "otz",
                            "ir0",  "ir1",  "ir2",  "ir3",  "sxy0", "sxy1", "sxy2", "sxyp",
                            "sz0",  "sz1",  "sz2",  "sz3",  "rgb0", "rgb1", "rgb2", "res1",
                            "mac0", "mac1", "mac2", "mac3", "irgb", "orgb", "lzcs", "lzcr"};

constexpr Names kGteControl = {
    "rt11rt12", "rt13rt21", "rt22rt23", "rt31rt32", "rt33", "trx",  "try",  "trz",
    "l11l12",   "l13l21",   "l22l23",   "l31l32",   "l33",  "rbk",  "gbk",  "bbk",
    "lr1lr2",   "lr3lg1",   "lg2lg3",   "lb1lb2",   "lb3",  "rfc",  "gfc",  "bfc",
    "ofx",      "ofy",      "h",        "dqa",      "dqb",  "zsf3", "zsf4", "flag"};

// The console's COP0 keeps the debug and exception registers; the others are not there.
constexpr Names kCop0 = {"$0",       "$1",   "$2",  "bpc",  "$4",  "bda",   "jumpdest", "dcic",
                         "badvaddr", "bdam", "$10", "bpcm", "sr",  "cause", "epc",      "prid",
                         "$16",      "$17",  "$18", "$19",  "$20", "$21",   "$22",      "$23",
                         "$24",      "$25",  "$26", "$27",  "$28", "$29",   "$30",      "$31"};

// The mask keeps the lookup inside the array for any index, so 32 wraps round to entry 0 instead
// of failing.
const char* nameIn(const Names& names, unsigned index) {
  return names[index & 31];
}

}  // namespace

// The four lookups differ only in their table, so the caller must know which register file a field
// refers to: number 12 is "t4" here, "sxy0" as geometry data, "l33" as geometry control and "sr"
// in COP0. The results are string literals and need no freeing.
const char* registerName(unsigned index) {
  return nameIn(kCpu, index);
}
const char* gteDataRegisterName(unsigned index) {
  return nameIn(kGteData, index);
}
const char* gteControlRegisterName(unsigned index) {
  return nameIn(kGteControl, index);
}
const char* cop0RegisterName(unsigned index) {
  return nameIn(kCop0, index);
}

}  // namespace mips
