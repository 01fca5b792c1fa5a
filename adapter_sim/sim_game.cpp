// The virtual console's game: its rules read from their text, and one tick of them.
#include "adapter_sim/sim_game.h"

#include <cstring>

#include "adapter_sim/console_memory.h"
#include "common/app_state.h"
#include "common/little_endian.h"
#include "common/number_text.h"

namespace {

// Turns a rule text into a SimGame and applies its rules to console memory, one tick at a time.
// Parsing checks each address against the size of the value its rule changes, so a tick uses the
// stored offset without a range check of its own.
constexpr std::uint32_t kCounterBytes = 4;

struct RuleName {
  const char* name;
  SimGameRule::Kind kind;
  std::uint32_t bytes;
};
constexpr RuleName kRuleNames[] = {
    {"counter", SimGameRule::Kind::Counter, kCounterBytes},
    {"lives", SimGameRule::Kind::Lives, 1},
};

// Empty pieces are kept, so the result has at least one element and readRule may look at fields[0]
// unchecked. A trailing comma gives an empty last part, which readRule turns away as unknown.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
    parts.push_back(text.substr(from, at - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

// An address of console memory with `bytes` bytes from it inside memory.
bool readAddress(const std::string& text, std::uint32_t bytes, std::uint32_t& offset) {
  if (text.empty() || text.size() > 8 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  const std::uint32_t address = readNumberText(text.c_str(), 16);
  // The limit leaves room for the whole value: for a 4-byte counter the last offset accepted is
  // 0x1FFFFC, address 801FFFFC.
  if (address < kConsoleMemoryBase || address - kConsoleMemoryBase > kMemoryImageSize - bytes) {
    return false;
  }
  offset = address - kConsoleMemoryBase;
  return true;
}

bool readRule(const std::string& text, SimGameRule& rule, std::string& error) {
  const std::vector<std::string> fields = splitAt(text, ':');
  for (const RuleName& entry : kRuleNames) {
    if (fields[0] != entry.name) continue;
    rule.kind = entry.kind;
    const std::size_t most = entry.kind == SimGameRule::Kind::Lives ? 3 : 2;
    if (fields.size() < 2 || fields.size() > most) {
      error = "'" + text + "' is not " +
              (entry.kind == SimGameRule::Kind::Lives ? "lives:ADDRESS[:N]" : "counter:ADDRESS");
      return false;
    }
    if (!readAddress(fields[1], entry.bytes, rule.offset)) {
      error = "bad address in '" + text + "': expected hex from 80000000 to " +
              (entry.bytes == 1 ? "801FFFFF" : "801FFFFC");
      return false;
    }
    // Only a lives rule gets here with three fields; without the third, every stays 1. Zero is
    // refused because runSimGameTick divides by it.
    if (fields.size() == 3 &&
        (!readStrictDecimal(fields[2].c_str(), rule.every) || rule.every == 0)) {
      error = "bad count in '" + text + "': expected a decimal number from 1";
      return false;
    }
    return true;
  }
  error = "unknown part '" + text + "' (known: " + simGameForms() + ")";
  return false;
}

}  // namespace

bool parseSimGame(const char* text, SimGame& game, std::string& error) {
  game = SimGame{};
  if (text == nullptr || *text == '\0') return true;
  SimGame parsed;
  for (const std::string& part : splitAt(text, ',')) {
    SimGameRule rule;
    if (!readRule(part, rule, error)) return false;
    parsed.rules.push_back(rule);
  }
  // Handed over only once every part has parsed, so a failure leaves the caller an empty game, not
  // the first few rules.
  game = parsed;
  return true;
}

const char* simGameForms() {
  return "counter:ADDRESS, lives:ADDRESS[:N]";
}

void runSimGameTick(const SimGame& game, std::uint64_t tick, ConsoleMemory& memory) {
  for (const SimGameRule& rule : game.rules) {
    const bool counter = rule.kind == SimGameRule::Kind::Counter;
    // Ticks count from 1, so with N = 4 a life goes at ticks 4, 8 and 12.
    if (!counter && tick % rule.every != 0) continue;
    const std::uint32_t bytes = counter ? kCounterBytes : 1;
    // A memory file that cannot be read or written this time leaves the game's step out.
    if (!memory.load(rule.offset, bytes)) continue;
    std::uint8_t value[kCounterBytes];
    // loadedBytes reads nothing from the file, which is enough after the load above; bytes() would
    // bring in every block not yet known.
    std::memcpy(value, memory.loadedBytes() + rule.offset, bytes);
    if (counter) {
      putLittleEndian(value, getLittleEndian(value, bytes) + 1, bytes);
    } else {
      value[0] = static_cast<std::uint8_t>(value[0] - 1);
    }
    memory.store(rule.offset, value, bytes);
  }
}
