// The Codes part's list: the cheats of the file the user opened (one of our code files or any
// list import reads), as the page edits them, and the files it saves them as. The cheat-list
// readers and writers do all the reading and writing; this only keeps the list and checks what
// the page sends.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cheat_lists/cheat_list.h"

class CodeListState {
 public:
  // Reads the file's bytes: a cheat list of another tool (told from its content) as import
  // reads it with the cheats switched as the list has them, else one of our code files.
  // `fileName` names the cheat of codes before any name line. Returns the summary sentence.
  std::string open(std::string_view bytes, const std::string& fileName);

  // {"name", "format", "cheats": [{"name", "group", "enabled", "lines", "reason"}]}.
  nlohmann::json toJson() const;

  // Replaces the cheats with the page's: [{"name", "enabled", "lines", "group"?}]. A cheat
  // whose lines are as they were keeps its reason; an edited one runs when each of its lines
  // has a code's shape ("TTAAAAAA,VVVV"), and is off with the first line that has not. False,
  // with the field that is wrong, and the list unchanged.
  bool replace(const nlohmann::json& cheats, std::string& error);

  // Our code file of the list (Shift-JIS, CR LF, cheats that are off commented out): what
  // "Save" downloads, and the text "Apply once" runs CODE SET on.
  std::string codeFile() const;
  // The list as RetroArch's or DuckStation's .cht, for "Export".
  std::string emulatorList(CheatListFormat format) const;
  const std::string& fileName() const { return fileName_; }
  // The code lines of each cheat that is on, one text per cheat (lines ended by CR LF): what
  // the restore on switch-off keeps its backups by.
  std::vector<std::string> enabledCheatTexts() const;

 private:
  CheatList list_;
  std::string fileName_ = "codes.cod";
  std::string format_ = "code file";
};
