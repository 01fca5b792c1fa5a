// A cheat list as this program holds it: named cheats of our code lines, each switched on or
// off, with the reason when it cannot run here. The readers, the translation and the writers
// of this folder pass it between them; the CLI and the workbench use it as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lists of other tools that are read and written.
enum class CheatListFormat { RetroArch, DuckStation, Epsxe, Pcsx };

// "retroarch", "duckstation", "epsxe", "pcsx": the names the command line uses.
const char* cheatListFormatName(CheatListFormat format);
std::optional<CheatListFormat> cheatListFormatNamed(std::string_view name);

struct Cheat {
  std::string name;   // UTF-8, with what the translation notes about it ("(wait dropped)")
  std::string group;  // UTF-8; "" for none, "a / b" for a group inside a group
  bool enabled = false;
  // A cheat that can run: its lines in our form, "TTAAAAAA,VVVV". One that cannot: the source's
  // codes as "TTAAAAAA VVVV" (or "TTAAAAAA VVVVVVVV"), and a code that could not be read as
  // its text.
  std::vector<std::string> codeLines;
  std::string reason;  // why it cannot run here ("joker code D4"); "" when it can

  bool runnable() const { return reason.empty(); }
};

// "group / name", or the name alone when it has no group.
std::string cheatLabel(const Cheat& cheat);

// A cheat of the source that has no place in our code file at all (DuckStation's assembly
// cheats), kept to be told.
struct LeftOutCheat {
  std::string label;
  std::string reason;
};

struct CheatList {
  std::vector<Cheat> cheats;
  std::vector<LeftOutCheat> leftOut;
};
