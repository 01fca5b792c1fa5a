// Names of the formats and of cheats.
#include "cheat_lists/cheat_list.h"

namespace {

// One table pairs each format with its name and is searched in both directions, so a new row
// serves both lookups; the label of a cheat is joined here too.
struct FormatName {
  CheatListFormat format;
  const char* name;
};

constexpr FormatName kFormatNames[] = {
    {CheatListFormat::RetroArch, "retroarch"},
    {CheatListFormat::DuckStation, "duckstation"},
    {CheatListFormat::Epsxe, "epsxe"},
    {CheatListFormat::Pcsx, "pcsx"},
};

}  // namespace

const char* cheatListFormatName(CheatListFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  // Reached only by a format without a row in the table.
  return "";
}

// The match is exact: "PCSX" finds nothing.
std::optional<CheatListFormat> cheatListFormatNamed(std::string_view name) {
  for (const FormatName& entry : kFormatNames) {
    if (name == entry.name) return entry.format;
  }
  return std::nullopt;
}

std::string cheatLabel(const Cheat& cheat) {
  return cheat.group.empty() ? cheat.name : cheat.group + " / " + cheat.name;
}
