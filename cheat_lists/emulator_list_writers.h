// Cheats -> the lists of other tools, in UTF-8 with LF, for export.
#pragma once

#include <string>
#include <vector>

#include "cheat_lists/cheat_list.h"

struct ExportedList {
  std::string text;
  std::size_t cheatsWritten = 0;
  // One sentence per cheat that could not be written as it runs here ("cheat \"X\" left out:
  // ...").
  std::vector<std::string> notes;
};

// RetroArch .cht ("cheats = N", then cheatK_desc, cheatK_code as "AAAAAAAA VVVV+AAAAAAAA VVVV",
// cheatK_enable), DuckStation .cht ("[Group\Name]", Type = Gameshark, Activation = EndFrame,
// the code lines), an ePSXe list ("#Name", the code lines) or a PCSX list ("[Name]" or
// "[*Name]", the code lines, a blank line). Our code types 31, 32, 81 and 82
// (AND and OR) are DuckStation's bit codes written the other way round; the other lists have
// no such codes, so a cheat with them is left out of those and told in the notes.
ExportedList writeEmulatorList(const CheatList& list, CheatListFormat format);
