// A reference the scan found, as the front ends show it: the instructions before it and its own
// line, what it does to the value spelled out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_analysis/code_references.h"

namespace mips {

// How many instructions before a hit are shown with it: enough for the addiu v0,v0,-1 of a
// decrement.
inline constexpr std::uint32_t kReferenceContext = 3;

struct ReferenceLines {
  // Up to kReferenceContext lines, "80010058  8F828010  lw      v0,-32752(gp)", those the code
  // holds.
  std::vector<std::string> context;
  // "80010060  AF828010  sw      v0,-32752(gp)          write 801F0000, 4 bytes"; a base:
  // "... base  801F0FF0, 16 below"; "  ; delay slot" after it when the instruction before is a
  // branch or jump, as disasm marks it: a patch there changes what runs as the branch goes.
  std::string line;
  bool inDelaySlot = false;
};

// "read", "write", "base".
const char* referenceKindName(ReferenceKind kind);

ReferenceLines describeReference(const CodeImage& code, const CodeReference& reference,
                                 const ValueSpan& value);

}  // namespace mips
