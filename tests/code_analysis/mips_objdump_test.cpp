// The decoder against objdump's reading of the same words, over every primary opcode, every
// SPECIAL function, every REGIMM selector and every coprocessor selector, each with its
// other fields swept through registers, shift amounts and immediates (edge values and a
// fixed pseudo-random set). Only spelling is normalised: objdump's names of coprocessor
// registers and its three-operand div. Where objdump knows an instruction that the console's
// processor lacks, the decoder must say .word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code_analysis/mips_instruction.h"
#include "tests/code_analysis/objdump_oracle.h"

namespace {

using code_analysis_test::objdumpProgram;
using code_analysis_test::objdumpTexts;

constexpr std::uint32_t kBaseAddress = 0x80010000;

struct Selector {
  std::uint32_t fixed;      // the opcode and selector bits
  std::uint32_t sweptBits;  // the fields left to sweep
};

std::vector<Selector> everySelector() {
  std::vector<Selector> selectors;
  for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
    selectors.push_back({opcode << 26, 0x03FFFFFF});
  }
  for (std::uint32_t function = 0; function < 64; ++function) {
    selectors.push_back({function, 0x03FFFFC0});
  }
  for (std::uint32_t rt = 0; rt < 32; ++rt) {
    selectors.push_back({(1u << 26) | (rt << 16), 0x03E0FFFF});
  }
  for (std::uint32_t coprocessor : {0x10u, 0x12u}) {
    for (std::uint32_t rs = 0; rs < 16; ++rs) {
      selectors.push_back({(coprocessor << 26) | (rs << 21), 0x001FFFFF});
    }
    for (std::uint32_t function = 0; function < 64; ++function) {
      selectors.push_back({(coprocessor << 26) | (1u << 25) | function, 0x01FFFFC0});
    }
  }
  return selectors;
}

std::vector<std::uint32_t> sweptWords(const Selector& selector) {
  static constexpr std::uint16_t kImmediates[] = {0,      1,      4,      0x7FFF, 0x8000,
                                                  0xFFFF, 0xFFFC, 0x1234, 0xFFF0, 0x0010};
  // Field cleanings: none, the shift field, the whole low 11 bits, rs, rt.
  static constexpr std::uint32_t kCleared[] = {0, 0x7C0, 0x7FF, 0x03E00000, 0x001F0000};
  std::vector<std::uint32_t> words;
  for (std::uint32_t i = 0; i < 32; ++i) {
    const std::uint32_t registers = (i << 21) | (((i * 5 + 1) & 31) << 16);
    const std::uint32_t rType = registers | (((i * 11 + 7) & 31) << 11) | (((i * 3) & 31) << 6);
    const std::uint32_t iType = registers | kImmediates[i % std::size(kImmediates)];
    for (std::uint32_t cleared : kCleared) {
      for (std::uint32_t fields : {rType, iType}) {
        words.push_back(selector.fixed | (fields & selector.sweptBits & ~cleared));
      }
    }
  }
  std::uint32_t state = selector.fixed ^ 0x9E3779B9u;
  for (int i = 0; i < 16; ++i) {
    state = state * 1664525u + 1013904223u;
    words.push_back(selector.fixed | (state & selector.sweptBits));
  }
  words.push_back(selector.fixed);
  return words;
}

struct Spelling {
  std::string mnemonic;
  std::vector<std::string> operands;
};

Spelling split(const std::string& text) {
  Spelling spelling;
  const std::size_t gap = text.find_first_of(" \t");
  spelling.mnemonic = text.substr(0, gap);
  if (gap == std::string::npos) return spelling;
  std::string rest = text.substr(text.find_first_not_of(" \t", gap));
  std::stringstream stream(rest);
  std::string operand;
  while (std::getline(stream, operand, ',')) spelling.operands.push_back(operand);
  return spelling;
}

std::string join(const Spelling& spelling) {
  std::string text = spelling.mnemonic;
  for (std::size_t i = 0; i < spelling.operands.size(); ++i) {
    text += (i == 0 ? " " : ",") + spelling.operands[i];
  }
  return text;
}

// objdump's names of the COP0 registers that have one for the R3000.
const std::map<std::string, int>& objdumpCop0Numbers() {
  static const std::map<std::string, int> numbers = {
      {"c0_index", 0},    {"c0_random", 1},   {"c0_entrylo", 2}, {"c0_context", 4},
      {"c0_badvaddr", 8}, {"c0_entryhi", 10}, {"c0_sr", 12},     {"c0_cause", 13},
      {"c0_epc", 14},     {"c0_prid", 15}};
  return numbers;
}

std::string numbered(int index) {
  std::string text = std::to_string(index);
  text.insert(text.begin(), '$');
  return text;
}

// A coprocessor register as "$n", from a name of `names` or objdump's spelling.
std::string coprocessorNumber(const std::string& name, const char* (*names)(unsigned)) {
  for (unsigned i = 0; i < 32; ++i) {
    if (name == names(i)) return numbered(static_cast<int>(i));
  }
  const auto cop0 = objdumpCop0Numbers().find(name);
  if (cop0 != objdumpCop0Numbers().end()) return numbered(cop0->second);
  return name;
}

// Which operand of an instruction names a coprocessor register, and from which name table.
void numberCoprocessorRegisters(Spelling& spelling) {
  const std::string& m = spelling.mnemonic;
  const char* (*names)(unsigned) = nullptr;
  std::size_t operand = 1;
  if (m == "mfc0" || m == "mtc0") names = mips::cop0RegisterName;
  if (m == "mfc2" || m == "mtc2") names = mips::gteDataRegisterName;
  if (m == "cfc2" || m == "ctc2") names = mips::gteControlRegisterName;
  if (m == "lwc2" || m == "swc2") {
    names = mips::gteDataRegisterName;
    operand = 0;
  }
  if (names == nullptr || spelling.operands.size() <= operand) return;
  spelling.operands[operand] = coprocessorNumber(spelling.operands[operand], names);
}

std::string normalisedOurs(const std::string& text) {
  Spelling spelling = split(text);
  numberCoprocessorRegisters(spelling);
  return join(spelling);
}

std::string normalisedObjdump(const std::string& text) {
  if (text == "ssnop") return "sll zero,zero,0x1";
  if (text == "ehb") return "sll zero,zero,0x3";
  Spelling spelling = split(text);
  // objdump writes div and divu with a zero destination, as their assembler macro takes it.
  if ((spelling.mnemonic == "div" || spelling.mnemonic == "divu") &&
      spelling.operands.size() == 3 && spelling.operands[0] == "zero") {
    spelling.operands.erase(spelling.operands.begin());
  }
  numberCoprocessorRegisters(spelling);
  return join(spelling);
}

// Instructions objdump accepts for the R3000 that the console's processor does not have:
// the TLB, the floating-point unit and COP3, COP0's other moves and branches, and the
// geometry unit's undocumented command numbers.
bool isMissingOnConsole(const std::string& objdumpText) {
  static const std::set<std::string> kMissing = {
      "tlbr", "tlbwi", "tlbwr", "tlbp", "c0",   "c1",   "c2",   "c3",   "cfc0", "ctc0", "bc0f",
      "bc0t", "lwc0",  "swc0",  "lwc1", "swc1", "lwc3", "swc3", "mfc1", "mtc1", "cfc1", "ctc1",
      "bc1f", "bc1t",  "mfc3",  "mtc3", "cfc3", "ctc3", "bc3f", "bc3t", "bc2f", "bc2t", "jalx"};
  const std::string mnemonic = split(objdumpText).mnemonic;
  if (kMissing.count(mnemonic) != 0) return true;
  // The FPU's arithmetic: add.s, cvt.d.w, c.eq.s ...
  return mnemonic.find('.') != std::string::npos && mnemonic != ".word";
}

TEST(MipsObjdumpTest, EveryEncodingReadsAsObjdumpReadsIt) {
  if (objdumpProgram().empty()) {
    GTEST_SKIP() << "mipsel-linux-gnu-objdump is not installed (scripts/install-deps installs "
                    "binutils-mipsel-linux-gnu); the decoder is not compared with it";
  }
  std::vector<std::uint32_t> words;
  for (const Selector& selector : everySelector()) {
    for (std::uint32_t word : sweptWords(selector)) words.push_back(word);
  }
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("mips_objdump_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto reference = objdumpTexts(words, kBaseAddress, folder.string());
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(reference.has_value()) << "objdump gave no listing of one line per word";

  std::size_t mismatches = 0;
  std::set<mips::Operation> reached;
  std::ostringstream report;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t address = kBaseAddress + static_cast<std::uint32_t>(4 * i);
    const mips::Instruction instruction = mips::decodeInstruction(words[i], address);
    const std::string ours = mips::formatInstruction(instruction);
    const std::string theirs = (*reference)[i];
    bool agrees = false;
    if (instruction.kind == mips::InstructionKind::Invalid) {
      agrees = split(theirs).mnemonic == ".word" || isMissingOnConsole(theirs);
    } else if (split(theirs).mnemonic == "c2") {
      // A geometry command: objdump has no name for it; the command table test reads it.
      agrees = instruction.operation >= mips::Operation::Rtps;
    } else {
      agrees = normalisedOurs(ours) == normalisedObjdump(theirs);
    }
    reached.insert(instruction.operation);
    if (!agrees && ++mismatches <= 60) {
      char word[16];
      std::snprintf(word, sizeof word, "%08x", words[i]);
      report << word << ": ours \"" << ours << "\", objdump \"" << theirs << "\"\n";
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << words.size() << " words:\n" << report.str();
  // The sweep reaches every instruction the decoder knows, and invalid words.
  EXPECT_EQ(reached.size(), static_cast<std::size_t>(mips::Operation::Ncct) + 1);
}

}  // namespace
