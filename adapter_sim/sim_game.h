// A game running on the virtual console: between two conversations the console's own program
// changes its memory, as a real game does while the adapter waits for the PC. For the tests
// and demonstrations of what a tool that writes back more than it means to does to a game.
//
//   counter:ADDRESS    a 32-bit little-endian counter, one up at every conversation's start
//   lives:ADDRESS[:N]  a byte, one down (wrapping below 0) at every N-th conversation's start
//
// Several are joined by commas: "counter:801F1280,lives:801F1234:4".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The environment variable that gives a game to every virtual adapter a program opens, when
// its command line gives none.
inline constexpr const char* kSimGameVariable = "ZEKUCODE_SIM_GAME";

struct SimGameRule {
  enum class Kind { Counter, Lives };
  Kind kind = Kind::Counter;
  std::uint32_t offset = 0;  // console address - 0x80000000
  std::uint32_t every = 1;   // lives: conversations to a life lost
};

struct SimGame {
  std::vector<SimGameRule> rules;
  bool running() const { return !rules.empty(); }
};

// Reads a game as above ("" and nullptr give none). False, with a message that names the bad
// part, for an unknown name, a bad address or a bad count.
bool parseSimGame(const char* text, SimGame& game, std::string& error);

// The forms for a help text: "counter:ADDRESS, lives:ADDRESS[:N]".
const char* simGameForms();

class ConsoleMemory;

// The game's work at the start of the `tick`-th conversation (from 1): each rule's bytes
// brought in from the memory file, changed, and stored back.
void runSimGameTick(const SimGame& game, std::uint64_t tick, ConsoleMemory& memory);
