// The lines of a reference: its context and its own line, with the instruction padded so that
// what the hit does lines up from one hit to the next.
#include "code_analysis/reference_lines.h"

#include <cstdio>

#include "code_analysis/mips_instruction.h"

namespace mips {
namespace {

// The width of the instruction on a hit's line.
constexpr int kInstructionColumns = 30;

// index counts words, not bytes. A width of 0 adds no padding, which suits context lines; a hit
// passes a column width so that the text after the instruction lines up.
std::string instructionLine(const CodeImage& code, std::size_t index, int width) {
  const std::uint32_t address = code.address + static_cast<std::uint32_t>(4 * index);
  const Instruction instruction = decodeInstruction(code.wordAt(index), address);
  char text[96];
  std::snprintf(text, sizeof text, "%08X  %08X  %-*s", static_cast<unsigned>(address),
                static_cast<unsigned>(instruction.word), width,
                formatInstruction(instruction).c_str());
  return text;
}

}  // namespace

const char* referenceKindName(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Read:
      return "read";
    case ReferenceKind::Write:
      return "write";
    default:
      return "base";
  }
}

// The reference must lie inside the code, on a word boundary from its start. With code at
// 80010000, a hit at 80010060 has index 24 and gets words 21 to 23 as context.
ReferenceLines describeReference(const CodeImage& code, const CodeReference& reference,
                                 const ValueSpan& value) {
  ReferenceLines lines;
  const std::size_t index = (reference.address - code.address) / 4;
  // Counts down so that the oldest line comes first.
  for (std::size_t back = kReferenceContext; back > 0; --back) {
    // Near the start of the code there are fewer lines: at index 1 only back = 1 passes. Without
    // the test the unsigned subtraction would wrap.
    if (back <= index) lines.context.push_back(instructionLine(code, index - back, 0));
  }
  char detail[64];
  if (reference.kind == ReferenceKind::Base) {
    // A base formed below the value shows the distance: 801F0FF0 for a value at 801F1000 gives "16
    // below". At or above the value's start, only the address is shown.
    if (reference.effectiveAddress < value.address) {
      std::snprintf(detail, sizeof detail, "%08X, %u below",
                    static_cast<unsigned>(reference.effectiveAddress),
                    static_cast<unsigned>(value.address - reference.effectiveAddress));
    } else {
      std::snprintf(detail, sizeof detail, "%08X",
                    static_cast<unsigned>(reference.effectiveAddress));
    }
  } else {
    std::snprintf(
        detail, sizeof detail, "%08X, %u byte%s", static_cast<unsigned>(reference.effectiveAddress),
        static_cast<unsigned>(reference.accessBytes), reference.accessBytes == 1 ? "" : "s");
  }
  char kind[8];
  std::snprintf(kind, sizeof kind, "%-5s", referenceKindName(reference.kind));
  lines.line = instructionLine(code, index, kInstructionColumns) + " " + kind + " " + detail;
  // The first word has nothing before it to decode, so it is never reported as a delay slot.
  lines.inDelaySlot =
      index > 0 && decodeInstruction(code.wordAt(index - 1), reference.address - 4).hasDelaySlot;
  if (lines.inDelaySlot) lines.line += "  ; delay slot";
  return lines;
}

}  // namespace mips
