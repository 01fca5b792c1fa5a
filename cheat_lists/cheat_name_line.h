// The comment line that names a cheat in our code files. import writes it above each cheat's
// codes, search list writes it above the codes it finds, and export reads it back as the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every name line starts with these 13 characters. They make the line at least as long as the
// parser's 13-character code window, so the window never runs into the next line, and put no
// comma in its ninth column, so the line can never be read as a code.
inline constexpr std::string_view kCheatNameLinePrefix = "; --- cheat: ";

// The name line of a cheat, without its line break, in Shift-JIS: the prefix, then the label
// ("group / name", or the name alone) with line breaks, tabs and other control characters made
// blanks and the blanks at both ends dropped. A character Shift-JIS cannot write becomes '?'.
std::string cheatNameLine(std::string_view utf8Label);

// The label of a name line (in UTF-8), or nothing when the line (without its line break) is
// not one.
std::optional<std::string> cheatLabelOfLine(std::string_view shiftJisLine);
