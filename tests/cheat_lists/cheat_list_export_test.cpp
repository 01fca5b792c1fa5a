// export: the lists written for the other tools, and import of what export wrote giving back
// the same code file byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cheat_lists/cheat_list_import.h"
#include "tests/cheat_lists/code_file_checks.h"

namespace {

// Takes cheat lists through import, export and a second import, and compares the code files as
// bytes, so a lost name, switch or code shows up as a difference. The fixture lists make that
// round trip through each target format. Texts built in the tests then pin the exact output of
// export, the reading of RetroArch memory search entries, and the warning for files past the
// record or byte limit. Where records matter, parseCodeFile runs lint and the parser on the global
// appState and hands back a copy, so a later parse does not disturb an earlier result.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZEKUCODE_CHEAT_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

const char* const kFixtureFiles[] = {"retroarch_separators.cht", "duckstation.cht",
                                     "duckstation_old.cht", "epsxe.txt", "pcsx.cht"};

// True for the formats that store an on/off state per cheat. Export to the other two loses that
// state, so a round trip through them can only be compared when the import sets the switches
// itself.
bool keepsSwitches(CheatListFormat format) {
  return format == CheatListFormat::RetroArch || format == CheatListFormat::Pcsx;
}

TEST(CheatListExport, ImportOfTheExportGivesBackTheSameCodeFile) {
  for (const char* file : kFixtureFiles) {
    for (const CheatListFormat to : {CheatListFormat::RetroArch, CheatListFormat::DuckStation,
                                     CheatListFormat::Epsxe, CheatListFormat::Pcsx}) {
      // A list without switches gives back a file whose cheats are all on or all off.
      for (const EnableChoice enable :
           {EnableChoice::Source, EnableChoice::All, EnableChoice::None}) {
        // With Source, a list that mixes cheats that are on and off could not come back from a
        // format without switches. All and None put the same choice on both imports, so they work
        // for each target.
        if (enable == EnableChoice::Source && !keepsSwitches(to)) continue;
        SCOPED_TRACE(std::string(file) + " to " + cheatListFormatName(to));
        // The format is left open here, so the first import also depends on detection; only the
        // target format is given by name.
        const ImportedList imported = importCheatList(fixture(file), std::nullopt, enable);
        const ExportedList exported = exportCodeFile(imported.file.bytes, "codes", to);

        // Only DuckStation lists have bit codes; the others are told and go without them.
        CheatList expected = imported.list;
        // The cheat at index 1 of this fixture has codes that set or clear bits, which the other
        // three formats cannot hold. Export skips that whole cheat, not just its bit codes, and
        // reports it in one note. The size is asserted first because the next check indexes the
        // notes.
        if (std::string(file) == "duckstation.cht" && to != CheatListFormat::DuckStation) {
          ASSERT_EQ(exported.notes.size(), 1u);
          EXPECT_NE(exported.notes[0].find("\"Battle / Boss / One hit (wait dropped)\" left out"),
                    std::string::npos);
          // Taking out the same cheat keeps the rest in order, so both the count and the bytes
          // below can be compared with what export really wrote.
          expected.cheats.erase(expected.cheats.begin() + 1);
        } else {
          EXPECT_EQ(exported.notes, std::vector<std::string>());
        }
        EXPECT_EQ(exported.cheatsWritten, expected.cheats.size());

        // The enable choice must match that of the first import, otherwise the switches in the two
        // files would differ even if no code was lost.
        const ImportedList again = importCheatList(exported.text, to, enable);
        // The comparison file is written anew from the expected list, since the first import's own
        // bytes would still contain a cheat that export left out.
        EXPECT_EQ(again.file.bytes, writeCodeFile(expected).bytes) << exported.text;
        // Exported text must also be recognisable without being told its format, so this import
        // leaves the format to detection.
        EXPECT_EQ(importCheatList(exported.text, std::nullopt, enable).format, to);
      }
    }
  }
}

// A code file as a person may have it: codes before any name, a cheat that is off, comments.
const std::string kCodeFile =
    "801F1234,1234 lives\r\n"
    "; --- cheat: Money\r\n"
    "; a comment of the user's\r\n"
    "800B0010,967F\r\n"
    "300B0012,0001 and a comment\r\n"
    "; --- cheat: Bits\r\n"
    "#810A0000,FF0F\r\n"
    "; --- cheat: Joker  (off: joker code D4)\r\n"
    "#D4000000 0004\r\n"
    "#800A2000 0001\r\n";

// The line before any name goes under the fallback name "codes". Bits exists only in the
// DuckStation text, where our AND mask FF0F turns into the bits to clear, 00F0. RetroArch
// therefore counts 3 cheats and numbers Joker as cheat2, without a gap. Joker is written although
// it cannot run here: its "(off: ...)" note is cut from the name, and its "#" lines become plain
// codes with the switch false.
TEST(CheatListExport, WritesEachFormatAsItsToolsReadIt) {
  const struct {
    CheatListFormat to;
    const char* text;
  } cases[] = {
      {CheatListFormat::RetroArch,
       "cheats = 3\n\n"
       "cheat0_desc = \"codes\"\ncheat0_code = \"801F1234 1234\"\ncheat0_enable = true\n\n"
       "cheat1_desc = \"Money\"\ncheat1_code = \"800B0010 967F+300B0012 0001\"\n"
       "cheat1_enable = true\n\n"
       "cheat2_desc = \"Joker\"\ncheat2_code = \"D4000000 0004+800A2000 0001\"\n"
       "cheat2_enable = false\n\n"},
      {CheatListFormat::DuckStation,
       "[codes]\nType = Gameshark\nActivation = EndFrame\n801F1234 1234\n\n"
       "[Money]\nType = Gameshark\nActivation = EndFrame\n800B0010 967F\n300B0012 0001\n\n"
       "[Bits]\nType = Gameshark\nActivation = EndFrame\n820A0000 00F0\n\n"
       "[Joker]\nType = Gameshark\nActivation = EndFrame\nD4000000 0004\n800A2000 0001\n\n"},
      {CheatListFormat::Epsxe,
       "#codes\n801F1234 1234\n#Money\n800B0010 967F\n300B0012 0001\n"
       "#Joker\nD4000000 0004\n800A2000 0001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(cheatListFormatName(c.to));
    const ExportedList exported = exportCodeFile(kCodeFile, "codes", c.to);
    EXPECT_EQ(exported.text, c.text);
  }
}

// Numbers in these entries are decimal: address 16 is 000010 and value 999 is 03E7. Sizes 3, 4 and
// 5 mean 8, 16 and 32 bits. A 32-bit value becomes two 16-bit writes, so 4294967295 at 2097148
// gives FFFF at 1FFFFC and at 1FFFFE. The refusals sit right at the edges: 256 is one more than 8
// bits hold, and 2097152 is 200000, the first address past 1FFFFF.
TEST(CheatListExport, ReadsRetroArchMemorySearchEntriesAsTheWritesTheyMake) {
  // Handler "1" marks the entry as a memory search one. The switch is true so that, under Source,
  // an entry that can run gives records to compare.
  const auto entry = [](const char* fields) {
    return std::string("cheats = 1\ncheat0_desc = \"Found\"\ncheat0_handler = \"1\"\n") + fields +
           "cheat0_enable = true\n";
  };
  const struct {
    std::string text;
    std::vector<std::string> records;
    const char* reason;
  } cases[] = {
      {entry(
           "cheat0_address = \"16\"\ncheat0_memory_search_size = \"3\"\ncheat0_value = \"255\"\n"),
       {"30 000010 00FF"},
       ""},
      {entry(
           "cheat0_address = \"16\"\ncheat0_memory_search_size = \"4\"\ncheat0_value = \"999\"\n"),
       {"80 000010 03E7"},
       ""},
      {entry("cheat0_address = \"2097148\"\ncheat0_memory_search_size = \"5\"\n"
             "cheat0_value = \"4294967295\"\n"),
       {"80 1FFFFC FFFF", "80 1FFFFE FFFF"},
       ""},
      {entry(
           "cheat0_address = \"16\"\ncheat0_memory_search_size = \"3\"\ncheat0_value = \"256\"\n"),
       {},
       "memory search value wider than its size"},
      {entry("cheat0_address = \"16\"\ncheat0_memory_search_size = \"2\"\ncheat0_value = \"1\"\n"),
       {},
       "memory search size 2"},
      {entry("cheat0_address = \"2097152\"\ncheat0_memory_search_size = \"3\"\n"
             "cheat0_value = \"1\"\n"),
       {},
       "address outside 80000000-801FFFFF"},
      {entry("cheat0_address = \"16\"\ncheat0_memory_search_size = \"4\"\ncheat0_value = \"1\"\n"
             "cheat0_cheat_type = \"2\"\n"),
       {},
       "memory search cheat type 2"},
      {entry("cheat0_address = \"16\"\ncheat0_memory_search_size = \"4\"\ncheat0_value = \"1\"\n"
             "cheat0_big_endian = \"true\"\n"),
       {},
       "big-endian memory search value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ImportedList imported = importCheatList(c.text, std::nullopt, EnableChoice::Source);
    // A refused entry still counts as a cheat and carries its reason, so the list has one cheat in
    // each row and index 0 is valid.
    ASSERT_EQ(imported.list.cheats.size(), 1u);
    EXPECT_EQ(imported.list.cheats[0].reason, c.reason);
    const ParsedCodeFile parsed = parseCodeFile(imported.file.bytes);
    // This holds for the refused rows too: a cheat that is off must leave a file that lint accepts
    // and that gives no records.
    EXPECT_EQ(parsed.lintFindings, std::vector<std::string>());
    EXPECT_EQ(parsed.records, c.records);
  }
}

TEST(CheatListImport, TellsTheFirstCheatPastWhatFileReadAndTheParserTake) {
  // 40 cheats of 250 records each: the 33rd reaches record 8,250.
  std::string manyRecords = "cheats = 40\n";
  // 1,200 cheats of about 90 bytes each: past 102,400 bytes near the 1,110th.
  std::string manyBytes = "#first\n800A0000 0001\n";
  // Count F9 is 249, and the line after a repeater gives one record more than the count, hence 250
  // per cheat. The first 32 cheats make 8,000 records and fit; the next one goes over.
  for (int k = 0; k < 40; ++k) {
    const std::string key = "cheat" + std::to_string(k) + "_";
    manyRecords += key + "desc = \"Block " + std::to_string(k) + "\"\n" + key +
                   "code = \"5000F902 0001+800A0000 0000\"\n" + key + "enable = true\n";
  }
  for (int k = 0; k < 1200; ++k) {
    manyBytes += "#A cheat with a long name to fill the file quickly, number " + std::to_string(k) +
                 "\n800A0000 0001\n";
  }
  const ImportedList records = importCheatList(manyRecords, std::nullopt, EnableChoice::Source);
  // The count covers the whole list and does not stop at the limit. The index is zero-based, so 32
  // is the 33rd cheat, "Block 32", and 40 - 32 leaves the 8 cheats named in the warning.
  EXPECT_EQ(records.file.records, 40u * 250u);
  ASSERT_TRUE(records.file.firstCheatPastLimit.has_value());
  EXPECT_EQ(*records.file.firstCheatPastLimit, 32u);
  EXPECT_NE(limitWarning(records).find("8 cheats from \"Block 32\" on lie past the limit"),
            std::string::npos)
      << limitWarning(records);

  // With each cheat off there are no records, so only the byte limit can be reached. Lines that
  // are off still take up room in the file.
  const ImportedList bytes = importCheatList(manyBytes, std::nullopt, EnableChoice::None);
  EXPECT_GT(bytes.file.bytes.size(), kCodeFileByteLimit);
  ASSERT_TRUE(bytes.file.firstCheatPastLimit.has_value());
  const std::size_t first = *bytes.file.firstCheatPastLimit;
  // The cheat before it ends inside the limit, it ends past it.
  const std::string& text = bytes.file.bytes;
  std::size_t start = 0;
  // Name lines start with ';' and nothing else in this text contains one, so each step moves to
  // the next cheat. The file opens with the name line of cheat 0; after `first` steps, start is
  // where that cheat begins, which is also the length of everything before it.
  for (std::size_t k = 0; k < first; ++k) start = text.find(';', start + 1);
  EXPECT_LE(start, kCodeFileByteLimit);
  EXPECT_GT(text.find(';', start + 1), kCodeFileByteLimit);
  // A list that fits gives an empty warning, not a message saying so.
  EXPECT_EQ(limitWarning(importCheatList("#x\n800A0000 0001\n", std::nullopt, EnableChoice::All)),
            "");
}

}  // namespace
