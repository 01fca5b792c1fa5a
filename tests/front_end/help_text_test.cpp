// HELP: the Shift-JIS help text, its formatting with the name and version, and its box.
#include "front_end/help_text.h"

#include <iconv.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/expected_help_lines.h"
#include "tests/front_end/front_end_fixture.h"

namespace {

using HelpTest = FrontEndTest;

// The box's 21 lines as a reader sees them.
const std::vector<std::string> kExpectedLines(std::begin(kExpectedHelpLines),
                                              std::end(kExpectedHelpLines));

// Shift-JIS (code page 932) to UTF-8 with glibc's iconv; empty with a failure on bad bytes.
std::string fromShiftJis(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no CP932 converter";
    return {};
  }
  // One Shift-JIS byte becomes at most three UTF-8 bytes (a half-width katakana does), so four per
  // input byte cannot run out and a failed conversion means bad input.
  std::string out(bytes.size() * 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  // On bad bytes iconv stops with inLeft still counting from the sequence it refused, so size
  // minus inLeft is the offset of that sequence.
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) {
    ADD_FAILURE() << "not Shift-JIS at byte " << bytes.size() - inLeft;
    return {};
  }
  // outLeft counts the filler NULs not written over; left in, they would become a further line in
  // splitLines.
  out.resize(out.size() - outLeft);
  return out;
}

// A line counts as whole only when a line feed ends it: "a\nb" gives "a" and "b <no line feed>",
// so a missing final feed fails the comparison. Empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back(text.substr(start) + " <no line feed>");
  return lines;
}

TEST_F(HelpTest, FormatIs733BytesOf21LinesEachEndedByALineFeed) {
  const std::string format(kHelpFormat);
  EXPECT_EQ(format.size(), 733u);
  EXPECT_EQ(format.find('\r'), std::string::npos);
  // The raw bytes can be split because a Shift-JIS trail byte is 0x40 or above, so 0x0A is a line
  // feed wherever it stands.
  EXPECT_EQ(splitLines(format).size(), 21u);
  EXPECT_EQ(format.back(), '\n');
  EXPECT_EQ(format.substr(0, 30), "%s VER %s for PS-ZEKU VER3.2 \n");
  // The ideographic space of line 12 is the Shift-JIS pair 0x81 0x40.
  EXPECT_NE(format.find("\x8c\x85\x81\x40\x82\xbb"), std::string::npos);
}

TEST_F(HelpTest, HelpShowsThe741ByteTextInABoxWithNoOwner) {
  host.openDialog("");
  host.click(kIdHelp);
  ASSERT_EQ(host.boxes.size(), 1u);
  const RecordedBox& box = host.boxes[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "ZEKUCODE");
  EXPECT_EQ(box.type, kBoxOk);
  // The two %s take 4 of the format's 733 bytes and "ZEKUCODE" and "1.30" put 12 in their place:
  // 733 - 4 + 12 = 741.
  EXPECT_EQ(box.text.size(), 741u);
  EXPECT_EQ(box.text, std::string(appState.fileText));
  EXPECT_EQ(splitLines(fromShiftJis(box.text)), kExpectedLines);
}

TEST_F(HelpTest, EveryFurtherClickWhileTheBoxIsOpenOpensAFurtherBox) {
  host.openDialog("");
  bool clickedWhileOpen = false;
  // The box has no owner, so the window stays enabled and the click gets through. The second box
  // finds the script empty and is answered OK.
  host.boxScript.push_back(BoxReply{kAnswerOk, [&] { clickedWhileOpen = host.click(kIdHelp); }});
  host.click(kIdHelp);
  EXPECT_TRUE(clickedWhileOpen);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text, host.boxes[0].text);
}

struct FormatRow {
  std::string format;
  std::string first;
  std::string second;
  std::size_t limit;
  std::string expected;
};

TEST(HelpFormatting, FormatsLikeWsprintfWithinItsLimit) {
  const std::vector<FormatRow> rows = {
      {"%s VER %s", "ZEKUCODE", "1.30", 1024, "ZEKUCODE VER 1.30"},
      {"100%% %s", "sure", "", 1024, "100% sure"},
      {"%s%s%s", "a", "b", 1024, "ab"},  // a third conversion has no argument
      {"%s", std::string(2000, 'x'), "", 1024, std::string(1023, 'x')},
      {"abcdef", "", "", 4, "abc"},
  };
  for (const FormatRow& row : rows) {
    SCOPED_TRACE(row.format);
    // With '#' everywhere, a missing terminator would leave '#' in the text compared below. The
    // limit counts the NUL: limit 4 turns "abcdef" into "abc" and returns 3.
    std::string out(row.limit, '#');
    const std::size_t length = formatWithTexts(out.data(), row.limit, row.format.c_str(),
                                               row.first.c_str(), row.second.c_str());
    EXPECT_EQ(length, row.expected.size());
    EXPECT_EQ(std::string(out.c_str()), row.expected);
  }
}

}  // namespace
