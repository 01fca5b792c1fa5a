// The Linux host's conversions that need no display: line breaks and code page at the code
// field, text limits, dialog units, the chooser's filter list and default extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front_end/dialog_template.h"
#include "platform/linux/dialog_layout.h"
#include "platform/linux/file_chooser.h"
#include "platform/linux/fltk_dialog_host.h"
#include "platform/linux/text_conversion.h"

namespace {

namespace fs = std::filesystem;

TEST(CodeFieldTextTest, LineBreaksBecomeTheEditorsAndComeBackAsCrLf) {
  struct Case {
    const char* what;
    const char* set;     // what the dialog puts into the field
    const char* shown;   // the editor's text
    const char* gotten;  // what the dialog reads back
  };
  const std::vector<Case> cases = {
      {"CR LF", "801F1234,1234 a\r\n301F1233,0012", "801F1234,1234 a\n301F1233,0012",
       "801F1234,1234 a\r\n301F1233,0012"},
      {"a trailing CR LF", "A\r\n", "A\n", "A\r\n"},
      {"an empty line", "A\r\n\r\nB", "A\n\nB", "A\r\n\r\nB"},
      {"LF alone", "A\nB", "A\nB", "A\r\nB"},
      {"CR alone", "A\rB", "A\nB", "A\r\nB"},
      {"CR CR LF", "A\r\r\nB", "A\n\nB", "A\r\n\r\nB"},
      {"LF CR", "A\n\rB", "A\n\nB", "A\r\n\r\nB"},
      {"bytes above 0x7F pass", "\x82\xA0\r\n", "\x82\xA0\n", "\x82\xA0\r\n"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown = codeTextToEditor(c.set);
    EXPECT_EQ(shown, c.shown);
    char buffer[64];
    std::uint32_t count = editorTextToCode(shown.c_str(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.gotten);
    EXPECT_EQ(count, std::string(c.gotten).size());
  }
}

TEST(CodeFieldTextTest, TheLimitCountsTheCrLfTheDialogSees) {
  struct Case {
    const char* editor;
    std::int32_t limit;
    const char* gotten;
  };
  // GetDlgItemTextA: at most limit-1 characters, then the NUL; a CR LF can be cut in two.
  const std::vector<Case> cases = {
      {"AB\nCD", 6, "AB\r\nC"}, {"AB\nCD", 4, "AB\r"}, {"AB\nCD", 3, "AB"},
      {"AB\nCD", 1, ""},        {"\n\n", 4, "\r\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit));
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    std::uint32_t count = editorTextToCode(c.editor, buffer, c.limit);
    EXPECT_STREQ(buffer, c.gotten);
    EXPECT_EQ(count, std::string(c.gotten).size());
    EXPECT_EQ(buffer[count + 1], 'x') << "wrote past the NUL";
  }
  char untouched[4] = "abc";
  EXPECT_EQ(editorTextToCode("AB", untouched, 0), 0u);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(copyLimited("ABCDEF", untouched, 3), 2u);
  EXPECT_STREQ(untouched, "AB");
}

TEST(MessageTextTest, ShiftJisShowsAsUtf8) {
  struct Case {
    const char* cp932;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {"ERR NO RESPONSE", "ERR NO RESPONSE"},
      {"FILE NOT OPEN \n NO WRITE", "FILE NOT OPEN \n NO WRITE"},
      {"\x8B\xE6\x90\xD8\x82\xE8", "区切り"},
      {"\x82\x57\x8C\x85", "８桁"},  // full-width digit and a kanji
      {"\x81\x40", "\xE3\x80\x80"},  // the ideographic space
      {"a\\b~", "a\\b~"},            // CP932 keeps backslash and tilde
      {"A\xFF"
       "B",
       "A\xEF\xBF\xBD"
       "B"},                       // not a CP932 byte
      {"A\x82", "A\xEF\xBF\xBD"},  // a lead byte cut off at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8);
  }
}

TEST(DialogUnitsTest, ScaleByTheBaseUnitsRoundingAsMulDiv) {
  struct Case {
    int units, base, divisor, pixels;
  };
  const std::vector<Case> cases = {
      {207, 7, 4, 362},                    // 362.25
      {191, 13, 8, 310},                   // 310.375
      {39, 13, 8, 63},                     // 63.375
      {6, 7, 4, 11},                       // 10.5 rounds up
      {2, 6, 8, 2},                        // 1.5 rounds up
      {0, 7, 4, 0},      {-6, 7, 4, -11},  // away from zero, as MulDiv
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogUnitsToPixels(c.units, c.base, c.divisor), c.pixels)
        << c.units << "*" << c.base << "/" << c.divisor;
  }
  const ControlDefinition& codeField = *findControl(kIdCodeField);  // 5, 20, 143 x 145
  PixelRect r = controlRect(codeField, BaseUnits{6, 12});
  EXPECT_EQ(r.x, 8);  // 7.5
  EXPECT_EQ(r.y, 30);
  EXPECT_EQ(r.w, 215);  // 214.5
  EXPECT_EQ(r.h, 218);  // 217.5
}

TEST(DialogUnitsTest, EveryControlOfTheTableGetsTheWidgetOfItsStyle) {
  // In template order; written out here rather than derived, so a wrong style reading shows.
  const std::vector<ControlKind> expected = {
      ControlKind::PushButton,  ControlKind::PushButton, ControlKind::CodeEdit,
      ControlKind::LineEdit,    ControlKind::CheckBox,   ControlKind::LineEdit,
      ControlKind::LineEdit,    ControlKind::Label,      ControlKind::PushButton,
      ControlKind::PushButton,  ControlKind::PushButton, ControlKind::RadioButton,
      ControlKind::RadioButton, ControlKind::GroupBox,   ControlKind::RadioButton,
  };
  ASSERT_EQ(expected.size(), kControlCount);
  for (std::size_t i = 0; i < kControlCount; ++i) {
    EXPECT_EQ(controlKind(kDialogControls[i]), expected[i]) << kDialogControls[i].calledBy;
  }
}

TEST(FileChooserTest, TheWindowsFilterListBecomesFltks) {
  const char windowsFilter[] =
      "CODE file {*.cod}\0*.cod\0TXT file {*.txt}\0*.txt\0ALL file {*.*}\0*.*\0";
  EXPECT_EQ(fltkFilterList(windowsFilter),
            "CODE file {*.cod}\t*.cod\nTXT file {*.txt}\t*.txt\nALL file {*.*}\t*.*");
  EXPECT_EQ(fltkFilterList("Only a name\0"), "");
  EXPECT_EQ(fltkFilterList(""), "");
  EXPECT_EQ(fltkFilterList(nullptr), "");
}

class DefaultExtensionTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("defext-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder.d");
    for (const char* name : {"both", "both.cod", "bare", "codes.cod"}) {
      std::ofstream(dir_ / name) << "x";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(DefaultExtensionTest, CodIsAddedToANameWithoutExtension) {
  struct Case {
    const char* typed;
    const char* chosen;
  };
  const std::vector<Case> cases = {
      {"new", "new.cod"},                    // a new name, as FILE WRITE gets it
      {"codes", "codes.cod"},                // the .cod file is meant
      {"both", "both.cod"},                  // both exist: the extension wins
      {"bare", "bare"},                      // only the name without extension exists
      {"codes.cod", "codes.cod"},            // has one
      {"notes.txt", "notes.txt"},            // has another
      {"folder.d/new", "folder.d/new.cod"},  // a dot in the folder does not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withDefaultExtension(at(c.typed), "cod or txt"), at(c.chosen)) << c.typed;
  }
  EXPECT_EQ(withDefaultExtension(at("new"), ""), at("new"));
  EXPECT_EQ(withDefaultExtension(at("new"), "c"), at("new.c"));
}

}  // namespace
