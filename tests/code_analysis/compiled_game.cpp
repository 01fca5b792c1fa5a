// Reads the test game through the cross nm and objdump, and works out from the relocations the
// linker kept (--emit-relocs) which instructions reach which variable.
#include "tests/code_analysis/compiled_game.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace compiled_game {

namespace {

// Error output is merged into the text, so the callers' patterns have to skip lines that are not
// in the expected form. `ok` is true only when the command started and exited with status 0; the
// text read so far is returned even if it failed.
std::string commandOutput(const std::string& command, bool& ok) {
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  ok = pipe != nullptr;
  if (!ok) return {};
  std::string output;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The pipe is closed only after it has been read to its end, since pclose waits for the command,
  // and a command with output left could not finish normally.
  ok = ::pclose(pipe) == 0;
  return output;
}

// nm and objdump print 64-bit addresses, sign-extended from 32 bits.
std::uint32_t address32(const std::string& hex) {
  // Sixteen hex digits need a 64-bit parse; the cast then keeps the low half, so ffffffff801f0000
  // becomes 801F0000. Text that does not start with a number would throw, so callers pass only
  // digits a pattern has matched.
  return static_cast<std::uint32_t>(std::stoull(hex, nullptr, 16));
}

const std::array<const char*, 32> kRegisterNames = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
    "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
    "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};

// An operand that is no register, such as the target address of a jal, gives nothing, and the
// caller then forgets no register for it. Register 30 goes by two names, s8 in the table and fp
// here.
std::optional<unsigned> registerNumber(const std::string& name) {
  for (unsigned r = 0; r < kRegisterNames.size(); ++r) {
    if (name == kRegisterNames[r]) return r;
  }
  if (name == "fp") return 30;
  return std::nullopt;
}

// Loads and stores by objdump's mnemonic: the bytes accessed, 0 for the partial word ones.
struct MemoryMnemonic {
  const char* name;
  char kind;
  std::uint32_t bytes;
};
constexpr MemoryMnemonic kMemoryMnemonics[] = {
    {"lb", 'R', 1},  {"lbu", 'R', 1}, {"lh", 'R', 2},   {"lhu", 'R', 2},  {"lw", 'R', 4},
    {"lwl", 'R', 0}, {"lwr", 'R', 0}, {"sb", 'W', 1},   {"sh", 'W', 2},   {"sw", 'W', 4},
    {"swl", 'W', 0}, {"swr", 'W', 0}, {"lwc2", 'R', 4}, {"swc2", 'W', 4},
};

const MemoryMnemonic* memoryMnemonic(const std::string& mnemonic) {
  for (const MemoryMnemonic& m : kMemoryMnemonics) {
    if (mnemonic == m.name) return &m;
  }
  return nullptr;
}

bool isCall(const std::string& m) {
  return m == "jal" || m == "jalr" || m == "bal" || m == "bltzal" || m == "bgezal";
}
bool isUnconditional(const std::string& m) {
  return m == "b" || m == "j" || m == "jr";
}
// Goes by the first letter, as the processor's branches and jumps start with b or j; break does
// too, but has no delay slot.
bool hasDelaySlot(const std::string& m) {
  return !m.empty() && (m[0] == 'b' || m[0] == 'j') && m != "break";
}
// Instructions whose first operand is read, not written.
bool writesNoRegister(const std::string& m) {
  static const std::set<std::string> kNone = {"mult", "multu", "div",  "divu", "mthi",    "mtlo",
                                              "mtc0", "mtc2",  "ctc2", "nop",  "syscall", "break"};
  // A branch or plain jump only reads its operands, so it must not make the caller forget a
  // register. Calls are kept out of this, because they write a link register.
  return kNone.count(m) != 0 || (hasDelaySlot(m) && !isCall(m));
}

// The bytes an access at `effective` touches: [first, first + count).
std::pair<std::uint32_t, std::uint32_t> accessedBytes(const std::string& mnemonic,
                                                      std::uint32_t bytes,
                                                      std::uint32_t effective) {
  // A width of 0 marks the partial word accesses. An lwl at 801F0011 covers the word's start up to
  // that byte, {801F0010, 2}; an lwr there covers the rest of the word, {801F0011, 3}.
  if (bytes != 0) return {effective, bytes};
  if (mnemonic == "lwl" || mnemonic == "swl") return {effective & ~3u, (effective & 3u) + 1};
  return {effective, 4 - (effective & 3u)};
}

bool touches(std::pair<std::uint32_t, std::uint32_t> access, std::uint32_t address,
             std::uint32_t bytes) {
  // The sums are made in 64 bits, because a range that ends at the top of the address space would
  // wrap to 0 in 32. Ends are exclusive: four bytes from 801F000E end at 801F0012 and touch a
  // value at 801F0010, but not one at 801F0012.
  const std::uint64_t first = access.first;
  const std::uint64_t end = first + access.second;
  return first < std::uint64_t{address} + bytes && address < end;
}

}  // namespace

const Symbol& CompiledGame::symbol(const std::string& name) const {
  // A misspelt name throws instead of yielding an empty symbol at address 0. The reference points
  // into this game's map, so it must not outlive the game.
  const auto found = symbols.find(name);
  if (found == symbols.end()) throw std::runtime_error("no symbol " + name + " in " + elfPath);
  return found->second;
}

std::vector<std::uint8_t> CompiledGame::textBytes() const {
  // The image starts at 80000000, so code at 80010000 begins 10000 (hex) bytes into it. The length
  // is four bytes per listed instruction, which is right only while objdump lists every word of
  // .text, and the range must lie inside the image.
  const std::uint32_t offset = textAddress - 0x80000000u;
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(4 * text.size())};
}

std::vector<std::string> compiledGamePaths() {
  std::vector<std::string> paths;
  std::istringstream in(ZEKUCODE_COMPILED_GAMES);
  for (std::string path; std::getline(in, path, '|');) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string missingToolsMessage() {
  return "mipsel-linux-gnu-gcc and binutils-mipsel-linux-gnu were not found when the build "
         "was configured, so the tests on compiled code do not run (scripts/install-deps "
         "installs them)";
}

std::optional<CompiledGame> loadCompiledGame(const std::string& elfPath, std::string& error) {
  CompiledGame game;
  game.elfPath = elfPath;
  // Cuts off four characters, so the path must end in an extension of that length, dot included;
  // the memory image is expected beside the ELF file under the same name.
  game.imagePath = elfPath.substr(0, elfPath.size() - 4) + ".bin";
  const std::string objdump = ZEKUCODE_MIPS_OBJDUMP;
  const std::string nm = ZEKUCODE_MIPS_NM;
  bool ok = false;

  // "ffffffff801f0000 00000004 D lives", or without a size.
  static const std::regex kSymbol("^([0-9a-f]+) (?:([0-9a-f]+) )?(\\w) (\\S+)$");
  // Lines without an address, such as undefined symbols, do not match and are skipped. If a name
  // comes twice, the later line replaces the earlier one. A missing size column is stored as 0,
  // which keeps the symbol out of variableNames.
  for (const std::string& line :
       textLines(commandOutput("'" + nm + "' -S '" + elfPath + "'", ok))) {
    std::smatch m;
    if (!std::regex_match(line, m, kSymbol)) continue;
    game.symbols[m[4]] = {
        address32(m[1]),
        m[2].matched ? static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16)) : 0u,
        m[3].str()[0]};
  }
  // This has to come before the next command, which sets `ok` anew.
  if (!ok || game.symbols.empty()) {
    error = "nm gave no symbols for " + elfPath;
    return std::nullopt;
  }

  // "  1 .text         000001c0  80010000  ..."
  static const std::regex kTextSection("^ *\\d+ \\.text +[0-9a-f]+ +([0-9a-f]+) .*$");
  // The first hex column is the section's size and the second its address; only the second is
  // captured. It must be known before the relocations are read, as their offsets are added to it.
  for (const std::string& line :
       textLines(commandOutput("'" + objdump + "' -h '" + elfPath + "'", ok))) {
    std::smatch m;
    if (std::regex_match(line, m, kTextSection)) game.textAddress = address32(m[1]);
  }

  // "80010050:\t8f828010 \tlw\tv0,-32752(gp)"; -z lists zero words instead of "...".
  static const std::regex kInstruction("^ *([0-9a-f]+):\t([0-9a-f]{8}) \t(\\S+)\t?(\\S*).*$");
  // The operands end at the first blank, which drops the label objdump puts after a branch target.
  // The target address is then the last thing in the operands, where expectedReferences looks for
  // it.
  for (const std::string& line :
       textLines(commandOutput("'" + objdump + "' -d -z -j .text '" + elfPath + "'", ok))) {
    std::smatch m;
    if (!std::regex_match(line, m, kInstruction)) continue;
    game.text.push_back({address32(m[1]), address32(m[2]), m[3], m[4]});
  }

  // "00000050 R_MIPS_GPREL16    lives", the offset from the start of .text.
  static const std::regex kRelocation("^([0-9a-f]{8}) (R_MIPS_\\w+) +(\\S+)$");
  for (const std::string& line :
       textLines(commandOutput("'" + objdump + "' -r -j .text '" + elfPath + "'", ok))) {
    std::smatch m;
    if (!std::regex_match(line, m, kRelocation)) continue;
    // Keyed by full address, so offset 50 in a .text at 80010000 is found under 80010050, the same
    // address the listed instruction carries.
    game.relocations[game.textAddress + address32(m[1])] = {m[2], m[3]};
  }
  if (game.text.empty() || game.textAddress == 0 || game.relocations.empty()) {
    error = "objdump gave no code or no relocations for " + elfPath;
    return std::nullopt;
  }

  std::ifstream image(game.imagePath, std::ios::binary);
  // A file that cannot be opened reads as empty, so the size check below reports that as well.
  game.image.assign(std::istreambuf_iterator<char>(image), {});
  if (game.image.size() != 0x200000) {
    error = game.imagePath + " is no 2 MiB memory image";
    return std::nullopt;
  }
  return game;
}

bool loadCompiledGames(std::vector<CompiledGame>& games, std::string& error) {
  for (const std::string& path : compiledGamePaths()) {
    std::optional<CompiledGame> game = loadCompiledGame(path, error);
    // The games loaded before the failing one stay in the list, so a caller must go by the result
    // and not by the list being empty.
    if (!game) return false;
    games.push_back(std::move(*game));
  }
  return true;
}

std::vector<std::string> variableNames(const CompiledGame& game) {
  std::vector<std::string> names;
  for (const auto& [name, symbol] : game.symbols) {
    // nm writes a capital letter for a global symbol, so static variables are not among the names.
    // Labels without a size are left out too, as they have no bytes to look for.
    if ((symbol.type == 'D' || symbol.type == 'B') && symbol.size > 0) names.push_back(name);
  }
  return names;
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<Expected> expectedReferences(const CompiledGame& game, std::uint32_t address,
                                         std::uint32_t bytes) {
  const std::uint32_t gp = game.symbol("_gp").address;
  // Where another path comes in: every address objdump prints as a branch or jump target.
  static const std::regex kTarget("(?:^|,)([0-9a-f]{8})$");
  std::set<std::uint32_t> targets;
  // Calls are included, so a function's first instruction counts as a target when some jal names
  // it. A jump through a register shows no address and adds nothing.
  for (const ListedInstruction& instruction : game.text) {
    std::smatch m;
    if (hasDelaySlot(instruction.mnemonic) && std::regex_search(instruction.operands, m, kTarget)) {
      targets.insert(address32(m[1]));
    }
  }

  // The address a relocated instruction stands for: the symbol plus the addend, which for a
  // low half is the distance from the symbol's own low half.
  auto relocatedAddress = [&](const ListedInstruction& instruction,
                              std::int32_t immediate) -> std::optional<std::uint32_t> {
    const auto found = game.relocations.find(instruction.address);
    if (found == game.relocations.end()) return std::nullopt;
    const auto& [type, name] = found->second;
    // The linker has already put the final distance from gp into the instruction, so the
    // relocation's symbol is not needed here.
    if (type == "R_MIPS_GPREL16") return gp + static_cast<std::uint32_t>(immediate);
    if (type != "R_MIPS_LO16") return std::nullopt;
    const std::uint32_t symbol = game.symbol(name).address;
    // The immediate holds the low half of symbol plus addend, so subtracting the symbol leaves the
    // addend modulo 65536, read as signed. For a symbol at 801F8000 and the immediate -32748
    // (8014), 8014 - 8000 gives 14 and the address 801F8014.
    const auto addend =
        static_cast<std::int16_t>((static_cast<std::uint32_t>(immediate) - symbol) & 0xFFFF);
    return symbol + static_cast<std::uint32_t>(static_cast<std::int32_t>(addend));
  };

  static const std::regex kMemoryOperands("^(\\w+),(-?\\d+)\\((\\w+)\\)$");
  static const std::regex kLowHalfOperands("^(\\w+),(\\w+),(-?\\d+|0x[0-9a-f]+)$");
  std::vector<Expected> expected;
  std::array<std::optional<std::uint32_t>, 32> symbolic{};  // a relocated address per register
  std::string pendingAfterDelaySlot;
  for (const ListedInstruction& instruction : game.text) {
    // Another path may arrive with other values, so nothing is carried into a target. This comes
    // before the instruction is looked at, because it is the first to run with the unknown
    // registers.
    if (targets.count(instruction.address) != 0) symbolic.fill(std::nullopt);
    const std::string& mnemonic = instruction.mnemonic;
    std::smatch m;
    std::optional<unsigned> written;
    if (const MemoryMnemonic* memory = memoryMnemonic(mnemonic)) {
      if (!std::regex_match(instruction.operands, m, kMemoryOperands)) {
        throw std::runtime_error("unread operands: " + instruction.operands);
      }
      const std::int32_t displacement = std::stoi(m[2]);
      // The instruction's own relocation comes first; only without one is the address worked out
      // from a base register that an earlier addiu or ori filled.
      std::optional<std::uint32_t> effective = relocatedAddress(instruction, displacement);
      const std::optional<unsigned> base = registerNumber(m[3]);
      if (!effective && base && symbolic[*base]) {
        effective = *symbolic[*base] + static_cast<std::uint32_t>(displacement);
      }
      if (effective) {
        const auto access = accessedBytes(mnemonic, memory->bytes, *effective);
        if (touches(access, address, bytes)) {
          expected.push_back({memory->kind, instruction.address, access.first});
        }
      }
      // Noted after the address was worked out, so a load into its own base register still counts
      // with the base's old value. Stores change no register.
      if (memory->kind == 'R') written = registerNumber(m[1]);
    } else if ((mnemonic == "addiu" || mnemonic == "ori") &&
               std::regex_match(instruction.operands, m, kLowHalfOperands) &&
               game.relocations.count(instruction.address) != 0) {
      // Base 0 reads both forms objdump prints, decimal for addiu and 0x for ori.
      const auto immediate = static_cast<std::int32_t>(std::stol(m[3], nullptr, 0));
      const std::optional<std::uint32_t> formed = relocatedAddress(instruction, immediate);
      const std::optional<unsigned> target = registerNumber(m[1]);
      if (formed && target) {
        // The 256 is added to the formed address instead of being taken from the value's, so a low
        // address cannot wrap below 0. For a value at 801F0200, 801F0100 passes and 801F00FF does
        // not.
        if (std::uint64_t{*formed} + 256 >= address && *formed < std::uint64_t{address} + bytes) {
          expected.push_back({'B', instruction.address, *formed});
        }
        symbolic[*target] = formed;
      } else {
        written = target;
      }
    } else if (!writesNoRegister(mnemonic)) {
      // An addiu without a relocation ends up here as well, so a register moved on by a constant
      // is forgotten, not followed.
      const std::string first = instruction.operands.substr(0, instruction.operands.find(','));
      written = registerNumber(first);
    }
    if (written) symbolic[*written].reset();

    // The variable still describes the previous instruction, so its effect is applied once the
    // current one, its delay slot, has been handled: a store in a call's slot can use v0, the
    // instruction after it cannot. After a call s0-s8, gp and sp keep their addresses; after an
    // unconditional jump nothing does, as the code behind it is not reached from above.
    if (pendingAfterDelaySlot == "call") {
      // What a call may change: at, v0-v1, a0-a3, t0-t9, k0-k1, ra.
      for (unsigned r : {1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u,
                         11u, 12u, 13u, 14u, 15u, 24u, 25u, 26u, 27u, 31u}) {
        symbolic[r].reset();
      }
    } else if (pendingAfterDelaySlot == "jump") {
      symbolic.fill(std::nullopt);
    }
    pendingAfterDelaySlot = isCall(mnemonic) ? "call" : isUnconditional(mnemonic) ? "jump" : "";
  }
  std::sort(expected.begin(), expected.end(),
            [](const Expected& a, const Expected& b) { return a.address < b.address; });
  return expected;
}

}  // namespace compiled_game
