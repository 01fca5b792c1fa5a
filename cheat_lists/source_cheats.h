// What the readers of other tools' lists give: the cheats with their codes as written, before
// the translation into ours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cheat_lists/cheat_list.h"

struct SourceCode {
  // Readable: "TTAAAAAA VVVV" with `left` = TTAAAAAA and `right` = VVVV (rightDigits 1 to 8).
  bool readable = false;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint8_t rightDigits = 0;
  std::uint8_t leftUnfilled = 0;   // bit k: the k-th nibble from the right of `left` was '?'
  std::uint8_t rightUnfilled = 0;  // likewise for `right`
  bool endMarker = false;          // a lone "0000FFFF"
  std::string text;                // unreadable: the code as written
};

// "TTAAAAAA VVVV" as it is kept in a switched-off cheat ('?' for the unfilled nibbles), or the
// text of a code that could not be read.
std::string sourceCodeText(const SourceCode& code);

struct SourceCheat {
  std::string name;
  std::string group;
  std::optional<bool> enabled;  // nothing when the list does not say
  std::vector<SourceCode> codes;
  std::string reason;         // why it cannot run, found while reading; "" for none
  std::string leftOutReason;  // why it has no place in our file at all; "" for none
};

struct SourceCheatList {
  CheatListFormat format;
  std::vector<SourceCheat> cheats;
};

// The codes of a code text: runs of hex digits ('?' counts as one) separated by '+', ':',
// ';', ',', blanks or tabs. An eight-digit run and the run after it make a code, a twelve-digit
// run is a whole code, and two four-digit runs and the run after them are the split form
// "8007+4BC0+0064". A run that fits none of these, or that holds anything else, is an
// unreadable code.
std::vector<SourceCode> readCodeText(std::string_view text);
