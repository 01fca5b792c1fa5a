// Fault names as the -sim programs and the command-line tool take them from outside.
#include <cstring>

#include "adapter_sim/virtual_adapter.h"
#include "common/number_text.h"

namespace {

enum class CountRule { None, Optional, Required };

struct FaultName {
  const char* name;
  SimFault::Kind kind;
  CountRule count;
};

constexpr FaultName kFaultNames[] = {
    {"none", SimFault::Kind::None, CountRule::None},
    {"silent", SimFault::Kind::Silent, CountRule::None},
    {"stuck", SimFault::Kind::Stuck, CountRule::None},
    {"status-ff", SimFault::Kind::StatusAllOnes, CountRule::None},
    {"bad-preamble", SimFault::Kind::BadPreamble, CountRule::Optional},
    {"read-sum", SimFault::Kind::ReadChecksum, CountRule::Optional},
    {"write-sum", SimFault::Kind::WriteChecksum, CountRule::Optional},
    {"no-game", SimFault::Kind::NoGame, CountRule::None},
    {"break", SimFault::Kind::LinkBreak, CountRule::Required},
    {"write-drop", SimFault::Kind::WriteDrop, CountRule::Required},
};

constexpr const char* kKnownNames =
    "none, silent, stuck, status-ff, bad-preamble[:N], read-sum[:N], write-sum[:N], no-game, "
    "break:K, write-drop:N";

// Decimal digits only, below the value that stands for "unlimited".
bool readCount(const char* text, std::uint32_t& count) {
  std::uint32_t value = 0;
  if (!readStrictDecimal(text, value) || value == SimFault{}.count) return false;
  count = value;
  return true;
}

}  // namespace

bool parseSimFault(const char* text, SimFault& fault, std::string& error) {
  if (text == nullptr || *text == '\0') {
    fault = SimFault{};
    return true;
  }
  const char* colon = std::strchr(text, ':');
  const std::size_t nameLength =
      colon != nullptr ? static_cast<std::size_t>(colon - text) : std::strlen(text);
  for (const FaultName& entry : kFaultNames) {
    if (std::strlen(entry.name) != nameLength || std::strncmp(entry.name, text, nameLength) != 0) {
      continue;
    }
    SimFault parsed;
    parsed.kind = entry.kind;
    if (colon == nullptr) {
      if (entry.count == CountRule::Required) {
        error = "fault '" + std::string(text) + "' needs a count, as in " + entry.name + ":1";
        return false;
      }
    } else if (entry.count == CountRule::None) {
      error = "fault '" + std::string(text) + "' takes no count";
      return false;
    } else if (!readCount(colon + 1, parsed.count)) {
      error = "bad count in fault '" + std::string(text) +
              "': expected a decimal number below 4294967295";
      return false;
    }
    fault = parsed;
    return true;
  }
  error = "unknown fault '" + std::string(text) + "' (known: " + kKnownNames + ")";
  return false;
}
