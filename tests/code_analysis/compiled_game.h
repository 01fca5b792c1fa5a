// The test game as the cross tools see it: its symbols from nm, its code and relocations from
// objdump, its memory image, and the loads, stores and bases that the relocations say touch
// a value. The expectations of the tests on compiled code come from here, never from the scan.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace compiled_game {

struct Symbol {
  std::uint32_t address = 0;
  std::uint32_t size = 0;  // 0 when nm gives none
  char type = '?';         // nm's letter: T code, D B data, A absolute
};

struct ListedInstruction {
  std::uint32_t address = 0;
  std::uint32_t word = 0;
  std::string mnemonic;  // "lw"
  std::string operands;  // "v0,-32752(gp)"
};

struct CompiledGame {
  std::string elfPath;
  std::string imagePath;  // 2 MiB, 80000000-801FFFFF
  std::map<std::string, Symbol> symbols;
  std::vector<ListedInstruction> text;  // objdump's .text, in address order
  std::uint32_t textAddress = 0;
  std::vector<std::uint8_t> image;
  // Per instruction address: the relocation's type and symbol ("R_MIPS_GPREL16", "lives").
  std::map<std::uint32_t, std::pair<std::string, std::string>> relocations;

  const Symbol& symbol(const std::string& name) const;
  // The bytes of .text, for a scan of the code alone.
  std::vector<std::uint8_t> textBytes() const;
};

// The test game's ELF files the build made (none without the cross tools).
std::vector<std::string> compiledGamePaths();
// The reason the tests on compiled code do not run, for a skip message.
std::string missingToolsMessage();

// Runs nm and objdump over the ELF file and reads its image; nothing, with `error`, when a
// tool fails or its output cannot be read.
std::optional<CompiledGame> loadCompiledGame(const std::string& elfPath, std::string& error);
// Every game the build made, loaded; false with `error` at the first that does not load.
bool loadCompiledGames(std::vector<CompiledGame>& games, std::string& error);

// The variables: nm's data symbols with a size, by name.
std::vector<std::string> variableNames(const CompiledGame& game);

// The lines of a text, without their line breaks.
std::vector<std::string> textLines(const std::string& text);

// What the relocations say about the value [address, address + bytes): every load and store
// whose address comes from a relocation against a symbol (on the instruction itself, or on the
// addiu that made its base register inside the same straight run of code), and every addiu or
// ori with a relocation that forms an address from 256 bytes below the value up to its end.
// 'R', 'W' or 'B', the instruction's address, the address accessed or formed.
struct Expected {
  char kind;
  std::uint32_t address;
  std::uint32_t effectiveAddress;
  auto operator<=>(const Expected&) const = default;
};
std::vector<Expected> expectedReferences(const CompiledGame& game, std::uint32_t address,
                                         std::uint32_t bytes);

}  // namespace compiled_game
