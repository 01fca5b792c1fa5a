// The register accesses a run costs on the virtual adapter, by the wire's own figures: a
// conversation is synchronisation (4) and the exit command (40) around its commands, each
// command 200 for its framing and 10 for each byte; a held run's first pass selects the port
// (2). The tests compare --trace and the adapter's own count with these.
#pragma once

#include <cstdint>
#include <initializer_list>

inline constexpr std::uint64_t kPortSelectionAccesses = 2;

// One conversation with commands of these lengths.
inline constexpr std::uint64_t conversationAccesses(
    std::initializer_list<std::uint64_t> commandLengths) {
  std::uint64_t accesses = 4 + 40;
  for (const std::uint64_t length : commandLengths) accesses += 200 + 10 * length;
  return accesses;
}

// A block conversation of 256 bytes, as CODE SET and whole blocks hold them.
inline constexpr std::uint64_t kBlockConversationAccesses = conversationAccesses({256});
static_assert(kBlockConversationAccesses == 2804);
