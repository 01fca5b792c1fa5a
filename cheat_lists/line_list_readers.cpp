// The two plain line formats: ePSXe ("#Name" above its code lines) and PCSX ("[Name]", or
// "[*Name]" for a cheat that is on, above its code lines).
#include "cheat_lists/cheat_list_readers.h"
#include "cheat_lists/list_text.h"

namespace {

// Turns two line-based cheat lists into source cheats. Both readers walk the trimmed lines: a name
// line appends a new cheat to the list, and any other line they keep adds its codes to the last
// cheat. A code line that readCodeText cannot read still arrives as one unreadable code instead of
// vanishing. Code lines before the first name have no cheat to join and are dropped.
void addCodes(std::string_view line, SourceCheat& cheat) {
  for (SourceCode& code : readCodeText(line)) cheat.codes.push_back(std::move(code));
}

}  // namespace

SourceCheatList readEpsxeList(std::string_view text) {
  SourceCheatList list{CheatListFormat::Epsxe, {}};
  for (const std::string_view rawLine : textLines(text)) {
    const std::string_view line = trimmedText(rawLine);
    if (line.empty()) continue;
    if (line.front() == '#') {
      SourceCheat cheat;
      cheat.name = oneLine(trimmedText(line.substr(1)));
      list.cheats.push_back(std::move(cheat));
    } else if (!list.cheats.empty()) {
      addCodes(line, list.cheats.back());
    }
  }
  return list;
}

SourceCheatList readPcsxList(std::string_view text) {
  SourceCheatList list{CheatListFormat::Pcsx, {}};
  for (const std::string_view rawLine : textLines(text)) {
    const std::string_view line = trimmedText(rawLine);
    if (line.empty() || std::string_view("#;/\"").find(line.front()) != std::string_view::npos) {
      continue;
    }
    if (line.front() == '[' && line.back() == ']') {
      // Two different brackets mean at least two characters, so size() - 2 cannot wrap; "[]" gives
      // an empty name.
      std::string_view name = line.substr(1, line.size() - 2);
      SourceCheat cheat;
      // Set in both cases, so a cheat from this format has a known state, while readEpsxeList
      // leaves it empty.
      cheat.enabled = name.starts_with('*');
      if (*cheat.enabled) name.remove_prefix(1);
      cheat.name = oneLine(trimmedText(name));
      list.cheats.push_back(std::move(cheat));
    } else if (!list.cheats.empty()) {
      addCodes(line, list.cheats.back());
    }
  }
  return list;
}
