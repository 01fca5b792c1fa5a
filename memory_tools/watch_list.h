// Watch lists: console values a player keeps an eye on, some of them frozen, as a small text
// file of ours, and what a watch period does with them in the memory image.
//
// One entry a line: `ADDRESS SIZE NAME… [= VALUE]`. ADDRESS is hex (80000000–801FFFFF, aligned
// to the size), SIZE is 8, 16 or 32 with an `s` for a signed value (`16s`), NAME is the rest
// of the line (blanks inside it kept; it may be empty), and a trailing `= VALUE` (decimal or
// 0x hex, negative only when signed) freezes the value. Blank lines and lines whose first
// non-blank character is `#` are comments. Lines end in LF or CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_state.h"
#include "memory_tools/value_text.h"

struct WatchEntry {
  std::uint32_t address = 0;  // console address
  ValueType type{};
  std::string name;
  std::optional<std::uint32_t> frozenValue;  // the bit pattern the entry is held at
  unsigned line = 0;                         // where it stands in its file, from 1
};

struct WatchListProblem {
  unsigned line = 0;  // from 1
  std::string message;
};

// The entries of a watch list's text, in file order; nullopt with the first bad line's number
// and what is wrong with it. Frozen entries may not overlap one another: each byte is held at
// one value.
std::optional<std::vector<WatchEntry>> readWatchList(std::string_view text,
                                                     WatchListProblem& problem);

// The entry as a line of a watch list, without the line end: "801F1234 16s Hit points = 100".
// readWatchList reads it back as the same entry.
std::string watchListLine(const WatchEntry& entry);

// "16s" for a signed 16-bit value.
std::string watchSizeText(ValueType type);

// Marks in blockMap (kBlockCount entries) the block of every entry (frozenOnly: of every frozen
// entry) and returns how many distinct blocks that is. Leaves the other entries as they are.
std::uint32_t markWatchedBlocks(const std::vector<WatchEntry>& entries, bool frozenOnly,
                                std::uint8_t* blockMap);

// The entry's value in the memory image (kMemoryImageSize, little-endian).
std::uint32_t watchedValue(const WatchEntry& entry, const std::uint8_t* image);

// Puts every frozen value into the memory image where it is not held, and marks in blockMap
// (cleared first) the blocks in which one differed; returns how many blocks that is.
std::uint32_t applyFrozenValues(const std::vector<WatchEntry>& entries, std::uint8_t* image,
                                std::uint8_t* blockMap);
