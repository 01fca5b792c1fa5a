// Our code file written from cheats and read back into them.
#include "cheat_lists/code_file_text.h"

#include <cstdlib>

#include "cheat_lists/cheat_name_line.h"
#include "cheat_lists/list_text.h"
#include "cheat_lists/shift_jis_text.h"

namespace {

// Turns a list of cheats into the bytes of a code file, and such a file back into cheats. The
// writer puts out a name line and the codes cheat by cheat, keeping count of bytes and parser
// records to find the first cheat past a limit. The reader goes line by line, adds what it finds
// to the latest cheat and settles at the end which codes that cheat keeps. Both sides share the
// marks below, so a changed mark makes older files read differently.
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kOffMark = "#";
// Fifteen characters long, so the line keeps to the 13-character minimum even when the text after
// it is empty.
constexpr std::string_view kUnreadableMark = "# cannot read: ";
constexpr std::string_view kReasonOpening = "  (off: ";
constexpr std::uint32_t kRepeater = 0x50;

bool isCodeDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '?';
}

bool allCodeDigits(std::string_view text) {
  for (const char c : text) {
    if (!isCodeDigit(c)) return false;
  }
  return true;
}

// A line the parser reads as a code: two type digits, six address digits, the comma, four
// value digits (what follows is a comment).
bool isParsedCodeLine(std::string_view line) {
  // The length test comes first because it guards line[8] and the cuts. A '?' passes as a code
  // digit, so it is ruled out separately.
  return line.size() >= 13 && line[8] == ',' && allCodeDigits(line.substr(0, 8)) &&
         allCodeDigits(line.substr(9, 4)) && line.substr(0, 13).find('?') == std::string::npos;
}

std::uint32_t hexField(std::string_view line, std::size_t offset, std::size_t length) {
  return static_cast<std::uint32_t>(
      std::strtoul(std::string(line.substr(offset, length)).c_str(), nullptr, 16));
}

}  // namespace

bool hasCodeShape(std::string_view line) {
  if (line.size() != 13 && line.size() != 17) return false;
  if (line[8] != ',' && line[8] != ' ') return false;
  return allCodeDigits(line.substr(0, 8)) && allCodeDigits(line.substr(9));
}

WrittenCodeFile writeCodeFile(const CheatList& list) {
  WrittenCodeFile file;
  std::string& out = file.bytes;
  for (std::size_t index = 0; index < list.cheats.size(); ++index) {
    const Cheat& cheat = list.cheats[index];
    std::string label = cheatLabel(cheat);
    if (!cheat.runnable()) label += std::string(kReasonOpening) + cheat.reason + ")";
    out += cheatNameLine(label);
    out += kLineBreak;

    std::uint32_t repeats = 0;  // the copies a repeater asks of the next line
    for (const std::string& line : cheat.codeLines) {
      if (!hasCodeShape(line)) {
        out += kUnreadableMark;
        out += utf8ToShiftJis(oneLine(line));
      } else {
        if (!cheat.enabled) out += kOffMark;
        out += line;
        if (cheat.enabled) {
          const std::uint32_t type = hexField(line, 0, 2);
          const std::uint32_t address = hexField(line, 2, 6);
          // A repeater line adds nothing itself: with the address field 000302 it sets repeats to
          // 3, and the line after it adds 1 + 3 = 4.
          file.records += type == kRepeater ? 0 : 1 + repeats;
          repeats = type == kRepeater ? address >> 8 : 0;
        }
      }
      out += kLineBreak;
    }
    // Tested after the whole cheat is written and set once; a file exactly at a limit is still
    // inside.
    if (!file.firstCheatPastLimit &&
        (out.size() > kCodeFileByteLimit || file.records > kCodeFileRecordLimit)) {
      file.firstCheatPastLimit = index;
    }
  }
  return file;
}

CheatList readCodeFile(std::string_view shiftJisText, std::string_view defaultName) {
  struct Reading {
    Cheat cheat;
    std::vector<std::string> offLines;
  };
  std::vector<Reading> readings;
  const auto current = [&]() -> Reading& {
    if (readings.empty())
      readings.push_back({Cheat{std::string(defaultName), "", false, {}, ""}, {}});
    return readings.back();
  };
  for (const std::string_view line : textLines(shiftJisText)) {
    if (std::optional<std::string> label = cheatLabelOfLine(line)) {
      // Searching from the end cuts the last opening, so a name that holds such text itself keeps
      // it when a reason follows.
      const std::size_t reason = label->rfind(kReasonOpening);
      if (reason != std::string::npos && label->back() == ')') label->resize(reason);
      readings.push_back({Cheat{std::move(*label), "", false, {}, ""}, {}});
    } else if (isParsedCodeLine(line)) {
      Reading& reading = current();
      reading.cheat.enabled = true;
      reading.cheat.codeLines.emplace_back(line.substr(0, 13));
    } else if (line.starts_with(kUnreadableMark)) {
      current().offLines.push_back(shiftJisToUtf8(line.substr(kUnreadableMark.size())));
    } else if (line.starts_with(kOffMark) && hasCodeShape(line.substr(kOffMark.size()))) {
      current().offLines.emplace_back(line.substr(kOffMark.size()));
    }
  }
  CheatList list;
  for (Reading& reading : readings) {
    // The off codes count only when no code of the cheat was on, which is not known before its
    // last line.
    if (!reading.cheat.enabled) reading.cheat.codeLines = std::move(reading.offLines);
    list.cheats.push_back(std::move(reading.cheat));
  }
  return list;
}
