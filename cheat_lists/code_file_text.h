// Cheats <-> our code file: a name line per cheat, then its code lines, in Shift-JIS with
// CR LF, every line at least 13 characters so that none hides the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cheat_lists/cheat_list.h"

// What FILE READ takes of a file and what the parser's code table holds.
inline constexpr std::size_t kCodeFileByteLimit = 102400;
inline constexpr std::uint64_t kCodeFileRecordLimit = 8000;

struct WrittenCodeFile {
  std::string bytes;
  std::uint64_t records = 0;  // what the parser makes of the cheats that are on
  // The first cheat (an index into the list's cheats) that lies at least partly past either
  // limit; nothing when the whole file is inside both.
  std::optional<std::size_t> firstCheatPastLimit;
};

// Per cheat: its name line (the label, and "  (off: reason)" for one that cannot run), then
// its code lines. A cheat that is off has each code line behind a '#'; a code kept as the
// source wrote it that has no code's shape becomes "# cannot read: TEXT".
WrittenCodeFile writeCodeFile(const CheatList& list);

// Reads a code file as writeCodeFile writes it: a name line starts a cheat (its label is the
// name, its "(off: ...)" is dropped), code lines are a cheat that is on, lines of codes behind
// a '#' one that is off, and codes before any name line form a cheat named `defaultName`. A
// cheat with codes that are on keeps only those. Other lines are comments and are passed over.
CheatList readCodeFile(std::string_view shiftJisText, std::string_view defaultName);

// "TTAAAAAA,VVVV" or "TTAAAAAA VVVV(VVVV)", with hex digits or '?': the shape of a code line.
bool hasCodeShape(std::string_view line);
