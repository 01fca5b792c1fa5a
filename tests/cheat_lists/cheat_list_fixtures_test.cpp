// import of the fixture lists, one per format, separator form and encoding: the format told
// from the content, the summary, and a code file that lint passes and that the parser reads
// as exactly the codes of the cheats that are on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cheat_lists/cheat_list_import.h"
#include "cheat_lists/cheat_list_readers.h"
#include "cheat_lists/shift_jis_text.h"
#include "tests/cheat_lists/code_file_checks.h"

namespace {

// Imports one fixture list per format variant under each enable choice and checks what comes out
// at three levels: the detected format, the summary text, and the records the parser reads from
// the written code file. Further tests pin the bytes of the file, which must not depend on the
// encoding or line breaks of the list, and the texts that must be refused as no list. Records come
// from parseCodeFile, which reuses the global appState for each call and returns copies, so two
// parses can be compared with each other.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZEKUCODE_CHEAT_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct FixtureCase {
  const char* file;
  CheatListFormat format;
  const char* summary;  // with the switches of the file
  // With every cheat on: the records the parser must read, in order.
  std::vector<std::string> recordsAllOn;
};

// In a summary, "runnable" includes cheats that are switched off, while "off" counts those that
// cannot run: 6 and 3 make the 9 of the first row. Entries left out are outside the total. The
// repeater in duckstation_old.cht shows how copies are counted: ten copies from 0A4000 to 0A4012
// in steps of 2, and before them the record of the repeated line itself, which is why 0A4000 with
// value 0000 appears twice.
const std::vector<FixtureCase> kFixtures = {
    {"retroarch_separators.cht",
     CheatListFormat::RetroArch,
     "9 cheats, 6 runnable (4 on), 3 off: joker code D4 (1), code type 10 (1), address outside "
     "80000000-801FFFFF (1)",
     {"80 0A1230 03E7", "80 0A1232 03E7", "80 0B0010 967F", "30 0C0000 0063", "30 0C0001 0063",
      "80 074BC0 0064", "D0 0A1234 0001", "80 0A1236 0002", "80 012340 5678", "80 012342 1234"}},
    {"duckstation.cht",
     CheatListFormat::DuckStation,
     "8 cheats, 7 runnable (0 on), 1 off: code type 1F (1); 1 left out: type Assembly (1)",
     {"80 0A1230 03E7", "80 0A1232 03E7",
      // 90, A7, A8, C1 (dropped), 31 (set bits), 82 (clear bits)
      "80 120000 0002", "80 120002 0001", "D0 120010 0064", "80 120010 0000", "E0 120020 0001",
      "30 120020 0002", "32 120030 0001", "81 120032 FFFE",
      // one cheat per option, then the range's minimum
      "D0 100000 1234", "80 100002 0001", "D0 100000 1234", "80 100002 000A", "D0 100000 1234",
      "80 100002 0003", "80 100010 0001",
      // C0: its comparison before each code after it
      "D0 100020 0005", "80 100022 0001", "D0 100020 0005", "30 100024 0002"}},
    {"duckstation_old.cht",
     CheatListFormat::DuckStation,
     "2 cheats, 2 runnable (0 on), 0 off",
     // the repeater's own line gives no record, the line after it one more than the count
     {"80 0A1230 03E7", "80 0A4000 0000", "80 0A4000 0000", "80 0A4002 0001", "80 0A4004 0002",
      "80 0A4006 0003", "80 0A4008 0004", "80 0A400A 0005", "80 0A400C 0006", "80 0A400E 0007",
      "80 0A4010 0008", "80 0A4012 0009"}},
    {"epsxe.txt",
     CheatListFormat::Epsxe,
     "3 cheats, 2 runnable (0 on), 1 off: joker code D5 (1)",
     {"80 0A1230 03E7", "80 0A1232 03E7", "80 0B0010 967F"}},
    {"pcsx.cht",
     CheatListFormat::Pcsx,
     "3 cheats, 2 runnable (1 on), 1 off: code type C2 (1)",
     {"80 0A1230 03E7", "80 0A1232 03E7", "80 0B0010 967F"}},
};

TEST(CheatListFixtures, AreToldApartAndGiveCodeFilesThatRunAsTheListSays) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const std::string bytes = fixture(c.file);
    // The reader does not report a file it cannot open but returns an empty string, so a wrong
    // fixture path stops here with a clear failure.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(detectCheatListFormat(cheatListText(bytes)), c.format);

    for (const EnableChoice enable :
         {EnableChoice::Source, EnableChoice::All, EnableChoice::None}) {
      const ImportedList imported = importCheatList(bytes, std::nullopt, enable);
      ASSERT_TRUE(imported.isCheatList);
      EXPECT_EQ(imported.format, c.format);
      const ParsedCodeFile parsed = parseCodeFile(imported.file.bytes);
      EXPECT_EQ(parsed.lintFindings, std::vector<std::string>());
      // The right-hand side parses only the code lines of the cheats that are on, without names or
      // switched-off lines. Equal records therefore mean that neither of those adds, hides or
      // changes a code in the real file.
      EXPECT_EQ(parsed.records, recordsOfCheatsThatAreOn(imported.list));
      EXPECT_EQ(imported.file.records, parsed.records.size());
      EXPECT_FALSE(imported.file.firstCheatPastLimit.has_value());
      // The summary counts the cheats that are on, so its text matches only when the switches are
      // the file's own.
      if (enable == EnableChoice::Source) {
        EXPECT_EQ(importSummary(imported.list), c.summary);
      }
      if (enable == EnableChoice::All) {
        // All turns on what can run; a cheat with a reason stays off, so its codes are missing
        // from the expected records.
        EXPECT_EQ(parsed.records, c.recordsAllOn);
      }
      if (enable == EnableChoice::None) {
        EXPECT_EQ(parsed.records, std::vector<std::string>());
      }
    }
  }
}

TEST(CheatListFixtures, CodeFilesAreShiftJisWithCrLfWhateverTheListWasWritten) {
  const ImportedList oldForm =
      importCheatList(fixture("duckstation_old.cht"), std::nullopt, EnableChoice::Source);
  // The 26 bytes are the whole first line: 13 for the prefix with its blank, 4 for each of the two
  // Japanese words, 3 for the " / " between them and 2 for CR LF.
  EXPECT_EQ(oldForm.file.bytes.substr(0, 26),
            "; --- cheat: \x91\xCC\x97\xCD / \x96\xB3\x8C\xC0\r\n");
  for (const FixtureCase& c : kFixtures) {
    const std::string code =
        importCheatList(fixture(c.file), std::nullopt, EnableChoice::All).file.bytes;
    for (std::size_t at = code.find('\n'); at != std::string::npos; at = code.find('\n', at + 1)) {
      ASSERT_EQ(code[at - 1], '\r') << c.file;
    }
  }
}

TEST(CheatListFixtures, TheSameListInAnyEncodingAndLineBreaksGivesTheSameFile) {
  const std::string name = "[*\xE4\xBD\x93\xE5\x8A\x9B]\n800A1230 03E7\n\n[Other]\n300A0000 0001\n";
  std::string crLf;
  for (const char c : name) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string expected = importCheatList(name, std::nullopt, EnableChoice::Source).file.bytes;
  // The four forms are UTF-8 with a byte order mark, UTF-8 with CR LF, and Shift-JIS with either
  // line break. The plain form above supplies the expected bytes.
  for (const std::string& form :
       {std::string("\xEF\xBB\xBF") + name, crLf, utf8ToShiftJis(name), utf8ToShiftJis(crLf)}) {
    const ImportedList imported = importCheatList(form, std::nullopt, EnableChoice::Source);
    EXPECT_EQ(imported.format, CheatListFormat::Pcsx);
    EXPECT_EQ(imported.file.bytes, expected);
  }
  // Pinning the bytes keeps the loop from passing on a file that is wrong in the same way for each
  // form. The '*' in the first name means on; Other has none, so its code gets a '#'.
  EXPECT_EQ(expected,
            "; --- cheat: \x91\xCC\x97\xCD\r\n800A1230,03E7\r\n; --- cheat: Other\r\n"
            "#300A0000,0001\r\n");
}

// A line in our own notation with a comma, or a code with no name above it, is not enough to make
// a list.
TEST(CheatListFixtures, TextsThatAreNoListAreToldSo) {
  for (const char* text : {"", "801F1234,1234 lives\r\n", "80012345 0064\n",
                           "just some words\nand more", "\xFF\xFE\x00\x01"}) {
    EXPECT_FALSE(importCheatList(text, std::nullopt, EnableChoice::Source).isCheatList) << text;
  }
}

}  // namespace
