// Name lines: one prefix, written and recognised here only.
#include "cheat_lists/cheat_name_line.h"

#include "cheat_lists/shift_jis_text.h"

namespace {

bool isBlank(char c) {
  return c == ' ';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string cheatNameLine(std::string_view utf8Label) {
  std::string label(utf8Label);
  for (char& c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return std::string(kCheatNameLinePrefix) + utf8ToShiftJis(trimmed(label));
}

std::optional<std::string> cheatLabelOfLine(std::string_view shiftJisLine) {
  if (!shiftJisLine.starts_with(kCheatNameLinePrefix)) return std::nullopt;
  shiftJisLine.remove_prefix(kCheatNameLinePrefix.size());
  return shiftJisToUtf8(trimmed(shiftJisLine));
}
