// The writers of RetroArch, DuckStation and ePSXe lists.
#include "cheat_lists/emulator_list_writers.h"

#include <cstdio>
#include <cstdlib>

#include "cheat_lists/code_file_text.h"

namespace {

// Writes our cheats as the text of another tool's list. Cheats with AND or OR codes are first set
// aside with a note, unless the list is DuckStation's, and the rest are then written in order by
// the writer of the chosen format. All the writers pass their code lines through one conversion,
// which puts a blank for our comma and, for DuckStation, swaps the bit codes. The table below must
// stay the reverse of what translateCode does, or a list would change on its way out and back in.
struct TypeCounterpart {
  std::uint32_t ours;
  std::uint32_t theirs;
  std::uint32_t complementMask;  // the value is complemented within this mask; 0: kept
};

// Ours AND / OR -> DuckStation's bit clear (AND NOT) / bit set (OR).
constexpr TypeCounterpart kDuckStationBitCodes[] = {
    {0x31, 0x32, 0xFF},
    {0x32, 0x31, 0},
    {0x81, 0x82, 0xFFFF},
    {0x82, 0x81, 0},
};

const TypeCounterpart* bitCodeOf(std::uint32_t type) {
  for (const TypeCounterpart& entry : kDuckStationBitCodes) {
    if (entry.ours == type) return &entry;
  }
  return nullptr;
}

bool isOurCodeLine(const std::string& line) {
  // The comma tells our records from codes kept as the source wrote them. Without this test a kept
  // source code 31 would be taken for our AND and converted a second time.
  return hasCodeShape(line) && line[8] == ',';
}

std::uint32_t hexOf(const std::string& line, std::size_t offset, std::size_t length) {
  return static_cast<std::uint32_t>(std::strtoul(line.substr(offset, length).c_str(), nullptr, 16));
}

// The line as the other tools write a code: a blank between address and value. Lines kept as
// the source wrote them already are so.
std::string theirLine(const std::string& line, CheatListFormat format) {
  if (!isOurCodeLine(line)) return line;
  const TypeCounterpart* bitCode = bitCodeOf(hexOf(line, 0, 2));
  if (bitCode != nullptr && format == CheatListFormat::DuckStation) {
    std::uint32_t value = hexOf(line, 9, 4);
    // Our AND names the bits to keep, theirs the bits to clear: 31 with 00F0 becomes 32 with 000F.
    // The mask keeps the result at the code's own width.
    if (bitCode->complementMask != 0) value = ~value & bitCode->complementMask;
    char text[16];
    std::snprintf(text, sizeof text, "%02X%s %04X", static_cast<unsigned>(bitCode->theirs),
                  line.substr(2, 6).c_str(), static_cast<unsigned>(value));
    return text;
  }
  return line.substr(0, 8) + ' ' + line.substr(9);
}

std::string withoutQuotes(std::string text) {
  for (char& c : text) {
    // Descriptions and codes stand between double quotes in the RetroArch list, so a quote inside
    // would end them early.
    if (c == '"') c = '\'';
  }
  return text;
}

// "a / b / c" as DuckStation's "a\b\c".
std::string duckStationName(const std::string& label) {
  std::string name;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = label.find(" / ", start);
    // At the last part cut is npos, and the length is then so large that substr takes all that is
    // left. setName in the DuckStation reader splits at these backslashes again.
    name += label.substr(start, cut - start);
    if (cut == std::string::npos) return name;
    name += '\\';
    start = cut + 3;
  }
}

void writeRetroArchCheat(const Cheat& cheat, std::size_t index, std::string& out) {
  const std::string key = "cheat" + std::to_string(index) + "_";
  std::string code;
  for (const std::string& line : cheat.codeLines) {
    // A cheat is one string here, so its codes are joined by '+', with none before the first.
    if (!code.empty()) code += '+';
    code += withoutQuotes(theirLine(line, CheatListFormat::RetroArch));
  }
  out += key + "desc = \"" + withoutQuotes(cheatLabel(cheat)) + "\"\n";
  out += key + "code = \"" + code + "\"\n";
  out += key + "enable = " + (cheat.enabled ? "true" : "false") + "\n\n";
}

void writeDuckStationCheat(const Cheat& cheat, std::string& out) {
  // One character before a temporary string trips GCC 12's -Wrestrict at -O3; appended in
  // steps instead.
  out += '[';
  out += duckStationName(cheatLabel(cheat));
  out += "]\n";
  // Nothing in this text tells whether the cheat is on; the same holds for the ePSXe writer below.
  out += "Type = Gameshark\nActivation = EndFrame\n";
  for (const std::string& line : cheat.codeLines) {
    out += theirLine(line, CheatListFormat::DuckStation) + "\n";
  }
  out += "\n";
}

void writeEpsxeCheat(const Cheat& cheat, std::string& out) {
  out += '#';
  out += cheatLabel(cheat);
  out += '\n';
  for (const std::string& line : cheat.codeLines) {
    out += theirLine(line, CheatListFormat::Epsxe) + "\n";
  }
}

void writePcsxCheat(const Cheat& cheat, std::string& out) {
  // The star is the on switch, and the blank line after the codes parts one cheat from the next.
  out += std::string(cheat.enabled ? "[*" : "[") + cheatLabel(cheat) + "]\n";
  for (const std::string& line : cheat.codeLines) {
    out += theirLine(line, CheatListFormat::Pcsx) + "\n";
  }
  out += "\n";
}

// The first of our AND / OR codes in the cheat, for the lists that have none.
const std::string* bitCodeLine(const Cheat& cheat) {
  for (const std::string& line : cheat.codeLines) {
    // Looks at our own lines alone, so a switched-off cheat with source codes of these types is
    // still written, as it stands.
    if (isOurCodeLine(line) && bitCodeOf(hexOf(line, 0, 2)) != nullptr) return &line;
  }
  return nullptr;
}

}  // namespace

ExportedList writeEmulatorList(const CheatList& list, CheatListFormat format) {
  ExportedList exported;
  std::vector<const Cheat*> written;
  for (const Cheat& cheat : list.cheats) {
    const std::string* bitCode =
        format == CheatListFormat::DuckStation ? nullptr : bitCodeLine(cheat);
    if (bitCode != nullptr) {
      exported.notes.push_back("cheat \"" + cheatLabel(cheat) + "\" left out: its code " +
                               *bitCode + " (AND or OR) has no counterpart in " +
                               cheatListFormatName(format) + " lists");
      continue;
    }
    // Points into the caller's list, which does not change while the writing goes on.
    written.push_back(&cheat);
  }
  exported.cheatsWritten = written.size();

  std::string& out = exported.text;
  if (format == CheatListFormat::RetroArch) {
    // The count and the cheat numbers both come from the cheats kept, not from the whole list.
    // With the second of three left out it says 2, and the third is written as cheat1, so the
    // numbering has no gap.
    out += "cheats = " + std::to_string(written.size()) + "\n\n";
  }
  for (std::size_t index = 0; index < written.size(); ++index) {
    switch (format) {
      case CheatListFormat::RetroArch:
        writeRetroArchCheat(*written[index], index, out);
        break;
      case CheatListFormat::DuckStation:
        writeDuckStationCheat(*written[index], out);
        break;
      case CheatListFormat::Epsxe:
        writeEpsxeCheat(*written[index], out);
        break;
      case CheatListFormat::Pcsx:
        writePcsxCheat(*written[index], out);
        break;
    }
  }
  return exported;
}
