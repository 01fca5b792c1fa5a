// The translation table: each row one source code (with the codes around it that it needs)
// and the lines of ours it must give, or the reason its cheat is off.
#include "cheat_lists/code_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds single code strings through readCodeText and translateCheat and compares the resulting
// lines, or the reason the cheat cannot run. A cheat is translated as a whole: one code that
// cannot run, or one bad neighbour, switches off the others with it. The table covers each kind of
// code once or more, along with the rules for comparisons and repeaters, which depend on what
// follows them. Two further tests cover the note on a changed name and the form in which the codes
// of a cheat that is off are kept.
constexpr CheatListFormat kDuck = CheatListFormat::DuckStation;
constexpr CheatListFormat kRetro = CheatListFormat::RetroArch;

// For a row with a reason, lines stays empty and is not compared; the test then checks only how
// many lines were kept.
struct TranslationRow {
  CheatListFormat format;
  const char* codes;  // a code string as RetroArch writes one: '+' between codes
  std::vector<std::string> lines;
  const char* reason;  // "" for a cheat that runs
};

// DuckStation's 32 and 82 name the bits to clear, while our 31 and 81 take the bits to keep, so
// the value is inverted within its width: 0081 becomes 007E, 00F0 becomes FF0F. A7 and A8 hold a
// comparison in the upper half and a write in the lower. C0 repeats its comparison before each
// later code: with two D0 codes and a write that makes five comparisons in a row, one too many.
// Address checks include the width, so 301FFFFF passes but 801FFFFF, two bytes wide, does not.
// Count 20 with step 10 from 801FFF00 ends at 802000F0.
const std::vector<TranslationRow> kRows = {
    // the same
    {kRetro, "300A0000 0012", {"300A0000,0012"}, ""},
    {kRetro, "800A0000 1234", {"800A0000,1234"}, ""},
    {kRetro, "D00A0000 1234+800A0002 0001", {"D00A0000,1234", "800A0002,0001"}, ""},
    {kRetro,
     "D30A0000 1234+E10A0003 00FF+300A0004 0001",
     {"D30A0000,1234", "E10A0003,00FF", "300A0004,0001"},
     ""},
    {kRetro, "50000402 0001+800A0000 0000", {"50000402,0001", "800A0000,0000"}, ""},
    {kRetro, "301FFFFF 0001", {"301FFFFF,0001"}, ""},
    // DuckStation's own types
    {kDuck, "900A0000 12345678", {"800A0000,5678", "800A0002,1234"}, ""},
    {kDuck, "310A0000 0081", {"320A0000,0081"}, ""},
    {kDuck, "810A0000 8001", {"820A0000,8001"}, ""},
    {kDuck, "320A0000 0081", {"310A0000,007E"}, ""},
    {kDuck, "820A0000 00F0", {"810A0000,FF0F"}, ""},
    {kDuck, "A70A0000 12345678", {"D00A0000,1234", "800A0000,5678"}, ""},
    {kDuck, "A60A0000 12345678", {"D00A0000,1234", "800A0000,5678"}, ""},
    {kDuck, "A80A0000 1234", {"E00A0000,0012", "300A0000,0034"}, ""},
    {kRetro, "900A0000 12345678", {}, "code type 90"},
    {kRetro, "810A0000 8001", {}, "code type 81"},
    {kDuck, "A70A0000 1234", {}, "code type A7 without its eight-digit value"},
    // C0: its comparison before each code after it, within four comparisons in a row
    {kRetro,
     "C00A0000 0001+800A0002 0005+300A0004 0006",
     {"D00A0000,0001", "800A0002,0005", "D00A0000,0001", "300A0004,0006"},
     ""},
    {kRetro,
     "C00A0000 0001+D00A0010 0002+800A0012 0003",
     {"D00A0000,0001", "D00A0010,0002", "D00A0000,0001", "800A0012,0003"},
     ""},
    {kRetro,
     "C00A0000 0001+D00A0010 0002+D00A0020 0003+800A0012 0003",
     {},
     "more than four comparisons in a row"},
    {kRetro, "C00A0000 0001+50000402 0001+800A0000 0000", {}, "a C0 condition before a repeater"},
    // dropped
    {kRetro, "C1000000 0100+800A0000 0001", {"800A0000,0001"}, ""},
    {kRetro, "800A0000 0001+00000000 FFFF", {"800A0000,0001"}, ""},
    {kRetro, "800A0000 0001+0000FFFF", {"800A0000,0001"}, ""},
    // what cannot run here
    {kRetro, "100A0000 0001", {}, "code type 10"},
    {kRetro, "110A0000 0001", {}, "code type 11"},
    {kRetro, "200A0000 0001", {}, "code type 20"},
    {kRetro, "210A0000 0001", {}, "code type 21"},
    {kDuck, "600A0000 0001", {}, "code type 60"},
    {kDuck, "610A0000 0001", {}, "code type 61"},
    {kRetro, "1F800000 0001", {}, "code type 1F"},
    {kRetro, "C2000000 0010+800A0000 800B0000", {}, "code type C2"},
    {kRetro, "D4000000 0004+800A0000 0001", {}, "joker code D4"},
    {kDuck, "D7000000 0004+800A0000 0001", {}, "joker code D7"},
    {kDuck, "510A0000 0001", {}, "code type 51"},
    {kDuck, "910A0000 00000001", {}, "code type 91"},
    {kDuck, "A00A0000 00000001", {}, "code type A0"},
    {kDuck, "C30A0000 0001", {}, "code type C3"},
    {kDuck, "F00A0000 0001", {}, "code type F0"},
    {kRetro, "$0A0000 0001", {}, "$ code"},
    {kRetro, "800A0000 00??", {}, "'?' left unfilled"},
    {kRetro, "800A00?? 0001", {}, "'?' left unfilled"},
    {kRetro, "80200000 0001", {}, "address outside 80000000-801FFFFF"},
    {kRetro, "801FFFFF 0001", {}, "address outside 80000000-801FFFFF"},
    {kDuck, "901FFFFE 00000001", {}, "address outside 80000000-801FFFFF"},
    {kDuck, "800A0000 00010000", {}, "value wider than 16 bits in code type 80"},
    {kRetro, "80 0A0000 0001", {}, "unreadable code"},
    // what the records around a code must not do
    {kRetro, "800A0000 0001+D00A0000 0001", {}, "a comparison with no code after it"},
    {kRetro, "50000402 0001", {}, "a repeater with no code after it"},
    {kRetro, "D00A0000 0001+50000402 0001+800A0000 0000", {}, "a comparison before a repeater"},
    {kRetro, "50000402 0001+D00A0000 0001+800A0000 0000", {}, "a repeater before code type D0"},
    {kDuck, "50000402 0001+900A0000 00000001", {}, "a repeater before a code it cannot repeat"},
    {kRetro, "50000402 0001+50000402 0001+800A0000 0000", {}, "a repeater before code type 50"},
    {kRetro, "50002010 0000+801FFF00 0000", {}, "a repeater reaching past 801FFFFF"},
    {kRetro, "50000010 0000+800A0000 0000", {}, "a repeater of no writes"},
    {kRetro,
     "D00A0000 0001+D00A0002 0001+D00A0004 0001+D00A0006 0001+D00A0008 0001+800A0000 0",
     {},
     "more than four comparisons in a row"},
};

TEST(CodeTranslation, EachSourceCodeGivesItsRecordsOrSwitchesItsCheatOff) {
  for (const TranslationRow& row : kRows) {
    SCOPED_TRACE(row.codes);
    SourceCheat source;
    source.name = "Cheat";
    // Under Source the cheat takes over this switch, so it has to be on for the check below to
    // show that only a reason turns it off.
    source.enabled = true;
    source.codes = readCodeText(row.codes);
    const Cheat cheat = translateCheat(source, row.format, EnableChoice::Source);
    EXPECT_EQ(cheat.reason, row.reason);
    // Being on must agree with being runnable: a cheat with a reason may not stay on, and one
    // without may not be lost.
    EXPECT_EQ(cheat.enabled, cheat.runnable());
    if (cheat.runnable()) {
      EXPECT_EQ(cheat.codeLines, row.lines);
    } else {
      // kept as the source wrote them, one per code
      EXPECT_EQ(cheat.codeLines.size(), source.codes.size());
    }
  }
}

// Dropping the C1 wait changes when the remaining codes start to act, and the lines no longer show
// it, so the name has to tell the user.
TEST(CodeTranslation, NotesTheDroppedWaitOnTheName) {
  SourceCheat source;
  source.name = "Late";
  source.codes = readCodeText("C1000000 0100+800A0000 0001");
  EXPECT_EQ(translateCheat(source, kRetro, EnableChoice::All).name, "Late (wait dropped)");
}

TEST(CodeTranslation, KeepsTheCodesOfACheatThatIsOffAsTheSourceWroteThem) {
  SourceCheat source;
  source.name = "Joker";
  source.codes = readCodeText("d4000000 4+800a0000 0001+800A00?? 0001+0000FFFF");
  // All is used on purpose: asking for each cheat to be on must not override a reason that keeps
  // this one off.
  const Cheat cheat = translateCheat(source, kRetro, EnableChoice::All);
  EXPECT_FALSE(cheat.enabled);
  EXPECT_EQ(cheat.codeLines, (std::vector<std::string>{"D4000000 0004", "800A0000 0001",
                                                       "800A00?? 0001", "0000FFFF"}));
}

}  // namespace
