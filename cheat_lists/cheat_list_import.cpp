// import and export end to end, and the texts that tell their outcome.
#include "cheat_lists/cheat_list_import.h"

#include <utility>

#include "cheat_lists/cheat_list_readers.h"

namespace {

// Counts of each reason, in the order the reasons first appear.
using ReasonCounts = std::vector<std::pair<std::string, std::size_t>>;

// A linear search keeps the order of first appearance, which a sorted map would lose: D4, 10, D4
// gives D4 with 2, then 10 with 1.
void count(ReasonCounts& counts, const std::string& reason) {
  for (auto& [known, number] : counts) {
    if (known == reason) {
      ++number;
      return;
    }
  }
  counts.emplace_back(reason, 1);
}

std::string listed(const ReasonCounts& counts) {
  std::string text;
  for (const auto& [reason, number] : counts) {
    if (!text.empty()) text += ", ";
    text += reason + " (" + std::to_string(number) + ")";
  }
  return text;
}

// Only 1 takes the singular, so zero reads "0 cheats".
std::string counted(std::size_t number, const char* one, const char* many) {
  return std::to_string(number) + " " + (number == 1 ? one : many);
}

}  // namespace

ImportedList importCheatList(std::string_view bytes, std::optional<CheatListFormat> from,
                             EnableChoice enable) {
  ImportedList imported;
  // Decoded before anything else, because both the detection and the reader work on the decoded
  // text.
  const std::string text = cheatListText(bytes);
  // A format given by the caller skips the detection, so the result then counts as a cheat list
  // whatever the text holds.
  const std::optional<CheatListFormat> format = from ? from : detectCheatListFormat(text);
  if (!format) return imported;
  imported.isCheatList = true;
  imported.format = *format;
  imported.list = translateCheatList(readCheatList(text, *format), enable);
  // Written from the translated list, so that positions in the file's report, such as
  // firstCheatPastLimit, index imported.list.cheats.
  imported.file = writeCodeFile(imported.list);
  return imported;
}

std::string importSummary(const CheatList& list) {
  std::size_t runnable = 0;
  std::size_t on = 0;
  ReasonCounts off;
  for (const Cheat& cheat : list.cheats) {
    if (cheat.runnable()) {
      ++runnable;
      // Counted inside the runnable branch: a cheat that is enabled but cannot run is not "on".
      if (cheat.enabled) ++on;
    } else {
      count(off, cheat.reason);
    }
  }
  // "off" here means not runnable: of 12 cheats with 10 runnable it says 2 off, and a runnable
  // cheat that is merely switched off shows only as the gap between runnable and on.
  std::string summary = counted(list.cheats.size(), "cheat", "cheats") + ", " +
                        std::to_string(runnable) + " runnable (" + std::to_string(on) + " on), " +
                        std::to_string(list.cheats.size() - runnable) + " off";
  if (!off.empty()) summary += ": " + listed(off);
  if (!list.leftOut.empty()) {
    ReasonCounts leftOut;
    // Left-out cheats are not in list.cheats, so they are tallied apart and do not enter the
    // total.
    for (const LeftOutCheat& cheat : list.leftOut) count(leftOut, cheat.reason);
    summary += "; " + std::to_string(list.leftOut.size()) + " left out: " + listed(leftOut);
  }
  return summary;
}

std::vector<std::string> importReasons(const CheatList& list) {
  std::vector<std::string> reasons;
  for (const Cheat& cheat : list.cheats) {
    if (!cheat.runnable())
      reasons.push_back(std::string(1, '"').append(cheatLabel(cheat)) +
                        "\" is off: " + cheat.reason);
  }
  for (const LeftOutCheat& cheat : list.leftOut) {
    reasons.push_back(std::string(1, '"').append(cheat.label) + "\" is left out: " + cheat.reason);
  }
  return reasons;
}

std::string limitWarning(const ImportedList& imported) {
  const WrittenCodeFile& file = imported.file;
  // Tests whether an index is there, not its value: index 0, the very first cheat, is past the
  // limit too.
  if (!file.firstCheatPastLimit) return "";
  const std::size_t first = *file.firstCheatPastLimit;
  // The first one past the limit counts as well: 12 cheats with first at 9 make 3, those at 9, 10
  // and 11.
  const std::size_t past = imported.list.cheats.size() - first;
  return "the code file has " + std::to_string(file.bytes.size()) + " bytes and " +
         std::to_string(file.records) + " records, more than the " +
         std::to_string(kCodeFileByteLimit) + " bytes FILE READ takes or the " +
         std::to_string(kCodeFileRecordLimit) +
         " records the parser keeps: " + counted(past, "cheat", "cheats") + " from \"" +
         cheatLabel(imported.list.cheats[first]) + "\" on lie past the limit";
}

ExportedList exportCodeFile(std::string_view bytes, std::string_view defaultName,
                            CheatListFormat to) {
  return writeEmulatorList(readCodeFile(bytes, defaultName), to);
}
