// The encoding and the format of a list, and the choice of its reader.
#include "cheat_lists/cheat_list_readers.h"

#include <cctype>

#include "cheat_lists/list_text.h"
#include "cheat_lists/shift_jis_text.h"

namespace {

// Turns the bytes of a list into UTF-8 text, tells its format from the lines and hands it to the
// reader of that format. Detection gathers signs over the whole text and weighs them at the end,
// since some formats share their marks; only a RetroArch key settles it at once. Detection and
// readers expect text that has been through cheatListText.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes "cheats", or "cheat", digits and an underscore: "cheat12_desc" passes, "cheat_desc" has no
// digit and "cheat12" no underscore.
bool isRetroArchKey(std::string_view key) {
  if (key == "cheats") return true;
  if (!key.starts_with("cheat")) return false;
  key.remove_prefix(5);
  std::size_t digits = 0;
  while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[digits])) != 0) {
    ++digits;
  }
  return digits > 0 && digits < key.size() && key[digits] == '_';
}

bool isDuckStationKey(std::string_view key) {
  for (const char* known :
       {"Type", "Activation", "Option", "OptionRange", "Author", "Description"}) {
    if (equalsIgnoringCase(key, known)) return true;
  }
  return false;
}

bool isDuckStationHeader(std::string_view line) {
  return startsWithIgnoringCase(line, "#group=") || startsWithIgnoringCase(line, "#type=") ||
         startsWithIgnoringCase(line, "#activation=");
}

bool isCodeLine(std::string_view line) {
  const std::vector<SourceCode> codes = readCodeText(line);
  return !codes.empty() && codes.front().readable;
}

}  // namespace

std::string cheatListText(std::string_view bytes) {
  // Left in place, the mark would stick to the first line and hide its '[' or '#'.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return isWellFormedUtf8(bytes) ? std::string(bytes) : shiftJisToUtf8(bytes);
}

std::optional<CheatListFormat> detectCheatListFormat(std::string_view text) {
  bool duckStation = false;
  bool bracketNames = false;
  bool hashNames = false;
  bool codeLines = false;
  for (const std::string_view rawLine : textLines(text)) {
    const std::string_view line = trimmedText(rawLine);
    // front() and back() below need at least one character.
    if (line.empty()) continue;
    const std::optional<KeyValue> keyValue = keyValueOf(line);
    if (keyValue && isRetroArchKey(keyValue->key)) return CheatListFormat::RetroArch;
    if (line.front() == '[' && line.back() == ']') {
      bracketNames = true;
      duckStation = duckStation || line.find('\\') != std::string_view::npos;
    } else if (isDuckStationHeader(line) || (keyValue && isDuckStationKey(keyValue->key))) {
      // Tested before the bare '#', or "#group=" would count as an ePSXe name.
      duckStation = true;
    } else if (line.front() == '#') {
      hashNames = true;
    } else if (isCodeLine(line)) {
      codeLines = true;
    }
  }
  // Has to precede the PCSX test, because both formats put names in brackets.
  if (duckStation && bracketNames) return CheatListFormat::DuckStation;
  if (bracketNames) return CheatListFormat::Pcsx;
  // Names with '#' alone prove little, so a readable code line is required as well.
  if (hashNames && codeLines) return CheatListFormat::Epsxe;
  return std::nullopt;
}

SourceCheatList readCheatList(std::string_view text, CheatListFormat format) {
  switch (format) {
    case CheatListFormat::RetroArch:
      return readRetroArchList(text);
    case CheatListFormat::DuckStation:
      return readDuckStationList(text);
    case CheatListFormat::Epsxe:
      return readEpsxeList(text);
    case CheatListFormat::Pcsx:
      break;
  }
  // The Pcsx case breaks out to here, so every path returns a list.
  return readPcsxList(text);
}
