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

  // {"name", "format", "revision", "cheats": [{"name", "group", "enabled", "lines",
  // "reason"}], "leftOut"}.
  nlohmann::json toJson() const;

  // Replaces the cheats with the page's: [{"name", "enabled", "lines", "group"?}]. A cheat
  // whose lines are as they were keeps its reason; an edited one runs when each of its lines
  // has a code's shape ("TTAAAAAA,VVVV"), and is off with the first line that has not. False,
  // with the field that is wrong, and the list unchanged.
  bool replace(const nlohmann::json& cheats, std::string& error);
  // Appends one cheat, checked as one of replace's (the field that is wrong named "cheat").
  bool add(const nlohmann::json& cheat, std::string& error);
  // Counts from 1, one up with every change of the cheats (open, replace, add), so that a
  // change made on an older list can be told and refused.
  std::uint64_t revision() const { return revision_; }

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
  bool readCheat(const nlohmann::json& item, const std::string& where, Cheat& cheat,
                 std::string& error) const;

  CheatList list_;
  std::uint64_t revision_ = 1;
  std::string fileName_ = "codes.cod";
  std::string format_ = "code file";
};
