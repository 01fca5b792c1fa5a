// The Linux host's conversions that need no display: the code field's bytes and the editor's
// text, text limits, dialog units, the chooser's filter list and default extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/app_state.h"
#include "front_end/dialog_template.h"
#include "platform/linux/code_field_text.h"
#include "platform/linux/code_file_chooser.h"
#include "platform/linux/dialog_layout.h"
#include "platform/linux/file_chooser.h"
#include "platform/linux/fltk_dialog_host.h"
#include "platform/linux/text_conversion.h"
#include "tests/linux/random_code_bytes.h"

namespace {

namespace fs = std::filesystem;

// The marks and the private-use code points, as UTF-8.
const std::string kCrMark = "\xE2\x90\x8D";  // U+240D
const std::string kLfMark = "\xE2\x90\x8A";  // U+240A
std::string rawByte(unsigned char byte) {
  const char32_t c = kRawByteBase + byte;
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

TEST(CodeFieldTextTest, TheEditorShowsEveryByteAndGivesItBack) {
  struct Case {
    const char* what;
    std::string bytes;  // what the dialog puts into the field and reads back
    std::string shown;  // the editor's text
  };
  const std::vector<Case> cases = {
      {"CR LF is the line break", "801F1234,1234 a\r\n301F1233,0012",
       "801F1234,1234 a\n301F1233,0012"},
      {"a trailing CR LF", "A\r\n", "A\n"},
      {"an empty line", "A\r\n\r\nB", "A\n\nB"},
      {"LF alone", "A\nB", "A" + kLfMark + "B"},
      {"CR alone", "A\rB", "A" + kCrMark + "B"},
      {"CR CR LF", "A\r\r\nB", "A" + kCrMark + "\nB"},
      {"LF CR", "A\n\rB", "A" + kLfMark + kCrMark + "B"},
      {"CR LF LF", "\r\n\n", "\n" + kLfMark},
      {"Shift-JIS", "\x8B\xE6\x90\xD8\x82\xE8", "区切り"},
      {"half-width katakana", "\xB1\xDF", "ｱﾟ"},
      {"the user-defined area", "\xF0\x40", "\xEE\x80\x80"},  // U+E000
      {"bytes that are no character", "\x80\xA0\xFD\xFE\xFF",
       rawByte(0x80) + rawByte(0xA0) + rawByte(0xFD) + rawByte(0xFE) + rawByte(0xFF)},
      {"a lead byte at the end", "A\x82", std::string("A") + rawByte(0x82)},
      {"a lead byte before a line break", "\x82\r\n\x82\n",
       rawByte(0x82) + "\n" + rawByte(0x82) + kLfMark},
      {"a lead byte before a byte that cannot follow it", "\x82 \x81\x7F",
       rawByte(0x82) + " " + rawByte(0x81) + "\x7F"},
      // Characters with two codes: the one that UTF-8 gives back shows as the character, the
      // other as its two bytes.
      {"NEC-selected IBM extension", "\xED\x40\xFA\x5C",
       rawByte(0xED) + rawByte(0x40) + "\xE7\xBA\x8A"},  // 0xFA5C is U+7E8A
      {"a well-formed pair that is no character",
       "\x82\x41"
       "A",
       rawByte(0x82) + rawByte(0x41) + "A"},
      {"NEC row 13", "\x87\x90\x81\xE0", rawByte(0x87) + rawByte(0x90) + "\xE2\x89\x92"},
      {"backslash, tilde and controls", "\\~\x01\t\x1F\x7F", "\\~\x01\t\x1F\x7F"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = codeBytesToEditorText(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(editorTextToCodeBytes(shown), c.bytes);
  }
}

TEST(CodeFieldTextTest, WhatAUserPutsIntoTheEditorBecomesBytes) {
  struct Case {
    const char* what;
    std::string typed;  // editor text that did not come from bytes
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Enter", "A\nB", "A\r\nB"},
      {"pasted CR LF", "A\r\nB", "A\r\nB"},
      {"a pasted CR alone", "A\rB\r", "A\rB\r"},
      {"a CR mark before an LF mark is a line break", "A" + kCrMark + kLfMark, "A\r\n"},
      {"a raw lead byte before its trail byte", rawByte(0x82) + "`", "\x82`"},
      {"full-width letters", "Ａ８", "\x82\x60\x82\x57"},
      {"a character CP932 has no code for", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf? ?"},
      {"a character CP932 writes as another", "\xC2\xA5", "\\"},  // U+00A5
      {"ill-formed UTF-8", "A\xC3", "A?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(editorTextToCodeBytes(c.typed), c.bytes);
  }
}

// Random byte strings up to the code-text buffer's 102,399 characters.
TEST(CodeFieldTextTest, RandomBytesComeBackUnchanged) {
  constexpr std::size_t kFieldLimit = kCodeTextSize - 1;
  const auto seed = static_cast<std::uint32_t>(testing::UnitTest::GetInstance()->random_seed());
  std::mt19937 random(seed);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = randomCodeBytes(random, random() % 200, round % 2 == 1);
    const std::string shown = codeBytesToEditorText(bytes);
    ASSERT_EQ(editorTextToCodeBytes(shown), bytes) << "seed " << seed << ", round " << round;
    // What the editor shows is already what the bytes say: an edit elsewhere rewrites nothing.
    ASSERT_EQ(codeBytesToEditorText(editorTextToCodeBytes(shown)), shown) << "round " << round;
  }
  for (bool fromPieces : {false, true}) {
    const std::string bytes = randomCodeBytes(random, kFieldLimit, fromPieces);
    EXPECT_EQ(editorTextToCodeBytes(codeBytesToEditorText(bytes)), bytes) << "seed " << seed;
  }
}

TEST(CodeFieldTextTest, MarksAndRawBytesHaveTheirOwnStyle) {
  EXPECT_EQ(editorTextStyles("A" + kCrMark + "\xC3\xA9" + rawByte(0x80) + kLfMark), "ABBBAACCCBBB");
  EXPECT_EQ(editorTextStyles(""), "");
}

TEST(TextLimitTest, ATextIsCutAsGetDlgItemTextACutsIt) {
  struct Case {
    const char* text;
    std::int32_t limit;
    const char* gotten;
  };
  // At most limit-1 characters, then the NUL; a CR LF can be cut in two.
  const std::vector<Case> cases = {
      {"AB\r\nCD", 6, "AB\r\nC"}, {"AB\r\nCD", 4, "AB\r"}, {"AB\r\nCD", 3, "AB"},
      {"AB\r\nCD", 1, ""},        {"AB", 9, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit));
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    std::uint32_t count = copyLimited(c.text, buffer, c.limit);
    EXPECT_STREQ(buffer, c.gotten);
    EXPECT_EQ(count, std::string(c.gotten).size());
    EXPECT_EQ(buffer[count + 1], 'x') << "wrote past the NUL";
  }
  char untouched[4] = "abc";
  EXPECT_EQ(copyLimited("AB", untouched, 0), 0u);
  EXPECT_STREQ(untouched, "abc");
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

TEST(FileChooserTest, ATypedNameIsTheFileItNamesSeenFromTheFolderShown) {
  struct Case {
    const char* typed;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"/home/me/lf.cod", "/home/me/lf.cod"},  // a full path, whatever folder is shown
      {"lf.cod", "/work/codes/lf.cod"},        // a bare name
      {"sub/lf", "/work/codes/sub/lf"},        // relative
      {"../lf.cod", "/work/lf.cod"},           // relative, up
      {"./a//b.cod", "/work/codes/a/b.cod"},   // spelled loosely
      {"~/lf.cod", "/home/tester/lf.cod"},     // the home folder
      {"~other/x", "/work/codes/~other/x"},    // not the home folder: a name like any other
  };
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  ::setenv("HOME", "/home/tester", 1);
  for (const Case& c : cases) {
    EXPECT_EQ(typedPath(c.typed, "/work/codes"), c.path) << c.typed;
  }
  if (home != nullptr) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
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
