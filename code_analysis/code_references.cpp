// The reference scan behind "who writes this?": each block of the code replayed from the
// constants its entry holds (code_flow), every load and store checked against the value.
#include "code_analysis/code_references.h"

#include <algorithm>
#include <map>

#include "code_analysis/code_flow.h"
#include "code_analysis/instruction_fields.h"
#include "code_analysis/mips_instruction.h"
#include "common/little_endian.h"

namespace mips {

std::uint32_t CodeImage::wordAt(std::size_t index) const {
  return static_cast<std::uint32_t>(getLittleEndian(bytes.data() + 4 * index, 4));
}

namespace {

using namespace fields;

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

}  // namespace

std::optional<GpSetting> findGpSetting(const CodeImage& code) {
  // How far after its lui the compiler or the start-up may put the second half.
  constexpr std::size_t kPairReach = 4;
  std::map<std::uint32_t, unsigned> timesSet;
  std::optional<GpSetting> best;
  for (std::size_t i = 0; i < code.wordCount(); ++i) {
    const std::uint32_t word = code.wordAt(i);
    if (opcodeOf(word) != kLui || rtOf(word) != kGp) continue;
    const std::uint32_t high = unsignedImmediate(word) << 16;
    for (std::size_t next = i + 1; next <= i + kPairReach && next < code.wordCount(); ++next) {
      const std::uint32_t second = code.wordAt(next);
      const bool fromGp = rsOf(second) == kGp && rtOf(second) == kGp;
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
  const CodeFlow flow = analyseCodeFlow(code, gp);
  std::vector<CodeReference> references;
  for (std::size_t block = 0; block < flow.blockStarts.size(); ++block) {
    RegisterConstants registers = flow.blockEntry[block];
    for (std::size_t i = flow.blockStarts[block]; i < flow.blockEnd(block); ++i) {
      const Instruction& instruction = flow.instructions[i];
      const bool load = instruction.kind == InstructionKind::Load;
      const auto base = registers.operand(instruction.base);
      if ((load || instruction.kind == InstructionKind::Store) && base) {
        const Access access =
            accessOf(instruction, *base + static_cast<std::uint32_t>(instruction.displacement));
        if (overlaps(access, value)) {
          references.push_back({instruction.address, instruction.word,
                                load ? ReferenceKind::Read : ReferenceKind::Write, access.first,
                                static_cast<std::uint8_t>(access.count)});
        }
      }
      const std::optional<std::uint32_t> result = registers.run(instruction);
      if (result && formsAddressLowHalf(instruction.word) &&
          *result + kBaseReach - value.address < kBaseReach + value.bytes) {
        references.push_back(
            {instruction.address, instruction.word, ReferenceKind::Base, *result, 0});
      }
    }
  }
  return references;
}

}  // namespace mips
