// Name lines: one prefix, written and recognised here only.
#include "cheat_lists/cheat_name_line.h"

#include "cheat_lists/list_text.h"
#include "cheat_lists/shift_jis_text.h"

// Writes a cheat's name as a prefixed Shift-JIS comment line and gets it back from such a line;
// both directions share one prefix, so what the first writes the second recognises.
std::string cheatNameLine(std::string_view utf8Label) {
  const std::string label = oneLine(utf8Label);
  return std::string(kCheatNameLinePrefix) + utf8ToShiftJis(trimmedText(label));
}

std::optional<std::string> cheatLabelOfLine(std::string_view shiftJisLine) {
  if (!shiftJisLine.starts_with(kCheatNameLinePrefix)) return std::nullopt;
  shiftJisLine.remove_prefix(kCheatNameLinePrefix.size());
  return shiftJisToUtf8(trimmedText(shiftJisLine));
}
