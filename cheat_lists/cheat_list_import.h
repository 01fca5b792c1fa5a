// import and export in one call each, for the command line and the workbench: bytes of one
// format in, bytes of the other out, with what the user is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cheat_lists/code_file_text.h"
#include "cheat_lists/code_translation.h"
#include "cheat_lists/emulator_list_writers.h"

struct ImportedList {
  // False when the format was to be told from the content and the text is none of the
  // formats; nothing else below is then filled.
  bool isCheatList = false;
  CheatListFormat format = CheatListFormat::RetroArch;
  CheatList list;
  WrittenCodeFile file;
};

// Reads the list (its format given, or told from its content when `from` is nothing),
// translates it and writes our code file.
ImportedList importCheatList(std::string_view bytes, std::optional<CheatListFormat> from,
                             EnableChoice enable);

// "12 cheats, 10 runnable (3 on), 2 off: joker code D4 (1), code type 10 (1)", the reasons
// in the order they first appear, and "; 1 left out: type Assembly (1)" when there are such.
std::string importSummary(const CheatList& list);

// One sentence per cheat that is off because it cannot run ("\"Name\" is off: joker code D4")
// and per cheat left out.
std::vector<std::string> importReasons(const CheatList& list);

// The sentence that tells a file over what FILE READ and the parser take, naming the first
// cheat past the limit; "" for a file inside both.
std::string limitWarning(const ImportedList& imported);

// Reads our code file (see readCodeFile) and writes it as a list of that format.
ExportedList exportCodeFile(std::string_view bytes, std::string_view defaultName,
                            CheatListFormat to);
