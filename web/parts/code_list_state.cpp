// The Codes part's list over the cheat-list readers and writers.
#include "web/parts/code_list_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cheat_lists/cheat_list_import.h"
#include "cheat_lists/code_file_text.h"
#include "cheat_lists/emulator_list_writers.h"

using nlohmann::json;

namespace {

// Holds one cheat list and changes it only through open, replace and add, each of which raises the
// revision when it succeeds. open fills the list from a file's bytes; replace and add take the
// page's JSON, and both pass each cheat through readCheat, which compares it with the list as it
// stands. The remaining methods give the list out as JSON, as file text or as the texts of the
// cheats that are on. baseName supplies the name open hands to the code file reader.
std::string baseName(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A dot in first place is part of the name: "lists/codes.cod" gives "codes", but ".cod" stays
  // ".cod".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string CodeListState::open(std::string_view bytes, const std::string& fileName) {
  fileName_ = fileName.empty() ? "codes.cod" : fileName;
  // No format is given, so the importer judges by the content. It has to go first: the code file
  // reader is the fallback for whatever it does not recognise.
  ImportedList imported = importCheatList(bytes, std::nullopt, EnableChoice::Source);
  if (imported.isCheatList) {
    list_ = std::move(imported.list);
    format_ = cheatListFormatName(imported.format);
  } else {
    list_ = readCodeFile(bytes, baseName(fileName_));
    format_ = "code file";
  }
  ++revision_;
  return importSummary(list_);
}

json CodeListState::toJson() const {
  // Made as arrays from the start, so an empty list is sent as [] and not as null.
  json cheats = json::array();
  for (const Cheat& cheat : list_.cheats) {
    cheats.push_back({{"name", cheat.name},
                      {"group", cheat.group},
                      {"enabled", cheat.enabled},
                      {"lines", cheat.codeLines},
                      {"reason", cheat.reason}});
  }
  json leftOut = json::array();
  for (const LeftOutCheat& cheat : list_.leftOut) {
    leftOut.push_back({{"name", cheat.label}, {"reason", cheat.reason}});
  }
  return {{"name", fileName_},
          {"format", format_},
          {"revision", revision_},
          {"cheats", cheats},
          {"leftOut", leftOut}};
}

bool CodeListState::readCheat(const json& item, const std::string& where, Cheat& cheat,
                              std::string& error) const {
  // The order matters: indexing a const JSON object by a key it lacks is undefined, so contains
  // comes before each lookup.
  if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
      !item.contains("lines") || !item["lines"].is_array() ||
      (item.contains("enabled") && !item["enabled"].is_boolean()) ||
      (item.contains("group") && !item["group"].is_string())) {
    error = where + ": needs a name (text), lines (texts) and may have enabled (true or false)";
    return false;
  }
  // On a later failure the cheat is left half filled, so callers pass one that is not yet in the
  // list.
  cheat = Cheat{};
  cheat.name = item["name"].get<std::string>();
  cheat.group = item.value("group", "");
  cheat.enabled = item.value("enabled", false);
  for (const json& line : item["lines"]) {
    if (!line.is_string()) {
      error = where + ".lines: every line is a text";
      return false;
    }
    cheat.codeLines.push_back(line.get<std::string>());
  }
  // Matched by code lines alone, so a renamed or moved cheat keeps its reason. Of several with the
  // same lines, the first one's reason is taken.
  const auto same = std::find_if(list_.cheats.begin(), list_.cheats.end(),
                                 [&](const Cheat& c) { return c.codeLines == cheat.codeLines; });
  if (same != list_.cheats.end()) {
    cheat.reason = same->reason;
  } else {
    for (const std::string& line : cheat.codeLines) {
      // A line with a '?' is refused even when it has a code's shape; the reason names only the
      // first bad line.
      if (!hasCodeShape(line) || line.find('?') != std::string::npos) {
        cheat.reason = "not a code line: " + line;
        break;
      }
    }
  }
  // A cheat that cannot run is never on.
  if (!cheat.runnable()) cheat.enabled = false;
  return true;
}

bool CodeListState::replace(const json& cheats, std::string& error) {
  if (!cheats.is_array()) {
    error = "cheats: must be an array";
    return false;
  }
  // Read into a list of its own: one bad cheat then changes nothing, and readCheat can still find
  // the old reasons in list_. An empty array is accepted and empties the list.
  std::vector<Cheat> replaced(cheats.size());
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    if (!readCheat(cheats[i], "cheats[" + std::to_string(i) + "]", replaced[i], error)) {
      return false;
    }
  }
  list_.cheats = std::move(replaced);
  ++revision_;
  return true;
}

bool CodeListState::add(const json& item, std::string& error) {
  Cheat cheat;
  if (!readCheat(item, "cheat", cheat, error)) return false;
  // Cheats are not compared for duplicates here; one with lines already in the list is added as a
  // second entry and takes over the first one's reason.
  list_.cheats.push_back(std::move(cheat));
  ++revision_;
  return true;
}

std::string CodeListState::codeFile() const {
  return writeCodeFile(list_).bytes;
}

std::string CodeListState::emulatorList(CheatListFormat format) const {
  return writeEmulatorList(list_, format).text;
}

std::vector<std::string> CodeListState::enabledCheatTexts() const {
  std::vector<std::string> texts;
  for (const Cheat& cheat : list_.cheats) {
    if (!cheat.enabled) continue;
    std::string text;
    // The last line gets its CR LF too, so a cheat of two lines gives a text with two line ends.
    for (const std::string& line : cheat.codeLines) text += line + "\r\n";
    texts.push_back(std::move(text));
  }
  return texts;
}
