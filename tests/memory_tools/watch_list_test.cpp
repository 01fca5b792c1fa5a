// Watch lists: the text format read and written back, every kind of bad line with its number,
// and the frozen values a period puts into the image, block by block.
#include "memory_tools/watch_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These tests follow a watch list from its text to the memory image. readWatchList turns text into
// entries or names the bad line, and watchListLine writes an entry back in one fixed form. From
// the entries, markWatchedBlocks marks the blocks they lie in, and applyFrozenValues puts frozen
// values into the image and marks the blocks it changed. The last test covers how a single value
// is shown as text.
TEST(WatchList, ReadsEntriesAsWrittenWithCommentsAndEitherLineEnd) {
  const std::string text =
      "\xEF\xBB\xBF# lives, hit points and score\r\n"
      "801F1234 8 Lives = 9\r\n"
      "\r\n"
      "  801F1236\t16s  Hit points \t\n"
      "0x801f0100 32 Score = 0x0001E240\n"
      "   # 801F0000 8 not an entry\n"
      "801F0002 16s = -5\n"
      "801F0003 8";  // no line end at the end of the file
  WatchListProblem problem;
  const auto entries = readWatchList(text, problem);
  ASSERT_TRUE(entries) << problem.line << ": " << problem.message;
  const struct {
    std::uint32_t address;
    unsigned bytes;
    bool isSigned;
    const char* name;
    // The frozen value is the bit pattern at the entry's size, not a signed number: -5 in 16 bits
    // is 0xFFFB. An entry without "=" has none.
    std::optional<std::uint32_t> frozen;
    unsigned line;
    // The written form drops the 0x prefix, puts address digits in upper case, reduces blanks to
    // single spaces and gives the value in decimal.
    const char* written;
  } expected[] = {
      {0x801F1234, 1, false, "Lives", 9, 2, "801F1234 8 Lives = 9"},
      {0x801F1236, 2, true, "Hit points", std::nullopt, 4, "801F1236 16s Hit points"},
      {0x801F0100, 4, false, "Score", 123456, 5, "801F0100 32 Score = 123456"},
      {0x801F0002, 2, true, "", 0xFFFB, 7, "801F0002 16s = -5"},
      {0x801F0003, 1, false, "", std::nullopt, 8, "801F0003 8"},
  };
  ASSERT_EQ(entries->size(), std::size(expected));
  std::string rewritten;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const WatchEntry& entry = (*entries)[i];
    SCOPED_TRACE(expected[i].written);
    EXPECT_EQ(entry.address, expected[i].address);
    EXPECT_EQ(entry.type.bytes, expected[i].bytes);
    EXPECT_EQ(entry.type.isSigned, expected[i].isSigned);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.frozenValue, expected[i].frozen);
    EXPECT_EQ(entry.line, expected[i].line);
    EXPECT_EQ(watchListLine(entry), expected[i].written);
    rewritten += watchListLine(entry) + "\n";
  }
  // What is written reads back as the same entries.
  const auto again = readWatchList(rewritten, problem);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->size(), entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    EXPECT_EQ(watchListLine((*again)[i]), watchListLine((*entries)[i]));
  }
}

TEST(WatchList, BadLineIsNamedByItsNumberAndWhatIsWrong) {
  const struct {
    const char* line;
    // A part of the message is enough; the test searches for it in the whole text.
    const char* message;
  } cases[] = {
      {"801G1234 8 Lives", "ADDRESS '801G1234'"},
      {"7FFFFFFF 8 Lives", "outside console memory"},
      {"80200000 8 Lives", "outside console memory"},
      {"801F1234", "missing SIZE"},
      {"801F1234 12 Lives", "SIZE '12'"},
      {"801F1234 8u Lives", "SIZE '8u'"},
      {"801F1235 16 Hit points", "multiple of 2"},
      {"801F1236 32 Score", "multiple of 4"},
      {"801F1234 8 Lives = 256", "does not fit 8 bits"},
      {"801F1234 8s Lives = 128", "does not fit 8 signed bits"},
      {"801F1234 8 Lives = -1", "negative"},
      {"801F1234 8 Lives =", "VALUE ''"},
      {"801F1234 8 Lives = 9 # nine", "VALUE '9 # nine'"},
      {"801F1234 8 Lives\r= 9", "CR"},
      {"801F1230 32 Score = 1\n801F1232 16 Hit points = 2", "entry of line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("# a list\n801F0000 8 first\n") + c.line + "\n";
    WatchListProblem problem;
    EXPECT_FALSE(readWatchList(text, problem));
    const bool secondLine = std::string(c.line).find('\n') != std::string::npos;
    EXPECT_EQ(problem.line, secondLine ? 4u : 3u);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
  }
  // Overlapping entries are fine while at most one of them is frozen.
  WatchListProblem problem;
  EXPECT_TRUE(readWatchList("801F1230 32 Score = 1\n801F1232 16 Half\n801F1230 8 Byte\n", problem));
}

TEST(WatchList, FrozenValuesAreWrittenOnlyIntoTheBlocksWhereOneDiffers) {
  WatchListProblem problem;
  const auto entries = readWatchList(
      "801F1234 8 Lives = 9\n"
      "801F1236 16s Hit points = -2\n"
      "80000100 32 Score = 0x12345678\n"
      "80000200 8 Watched only\n"
      "80000300 16 Also only watched\n",
      problem);
  ASSERT_TRUE(entries);
  std::vector<std::uint8_t> image(kMemoryImageSize, 0);
  std::vector<std::uint8_t> blocks(kBlockCount, 0);
  // Five entries give four blocks: a block is 256 bytes, so offsets 0x1F1234 and 0x1F1236 both
  // fall into block 0x1F12.
  EXPECT_EQ(markWatchedBlocks(*entries, false, blocks.data()), 4u);
  EXPECT_EQ(blocks[0x1F12] + blocks[0x0001] + blocks[0x0002] + blocks[0x0003], 4);
  std::fill(blocks.begin(), blocks.end(), 0);
  // With true only entries with a frozen value count, which leaves blocks 0x1F12 and 0x0001.
  EXPECT_EQ(markWatchedBlocks(*entries, true, blocks.data()), 2u);

  // Every frozen value off: both blocks are written, little-endian.
  EXPECT_EQ(applyFrozenValues(*entries, image.data(), blocks.data()), 2u);
  EXPECT_EQ(blocks[0x1F12], 1);
  EXPECT_EQ(blocks[0x0001], 1);
  EXPECT_EQ(image[0x1F1234], 9);
  EXPECT_EQ(image[0x1F1236], 0xFE);
  EXPECT_EQ(image[0x1F1237], 0xFF);
  const std::uint8_t score[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 0x100, image.begin() + 0x104),
            std::vector<std::uint8_t>(std::begin(score), std::end(score)));
  // The pattern comes back without sign extension to 32 bits, even for a signed type.
  EXPECT_EQ(watchedValue((*entries)[1], image.data()), 0xFFFEu);
  EXPECT_EQ(image[0x200], 0);

  // All holding: nothing to write. One value pulled back: only its block.
  const std::vector<std::uint8_t> held = image;
  EXPECT_EQ(applyFrozenValues(*entries, image.data(), blocks.data()), 0u);
  // The array still held the marks of the call before, so this also checks that a call with
  // nothing to write clears them.
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 1), 0);
  EXPECT_TRUE(image == held);
  // Offset 0x102 is the third byte of the score, 0x34, so one wrong byte is enough to have its
  // block written again.
  image[0x102] = 0;
  EXPECT_EQ(applyFrozenValues(*entries, image.data(), blocks.data()), 1u);
  EXPECT_EQ(blocks[0x0001], 1);
  EXPECT_EQ(blocks[0x1F12], 0);
  EXPECT_TRUE(image == held);
}

TEST(ValueText, ShowsDecimalSignedWhereTheTypeIsAndHexOfTheSize) {
  const struct {
    std::uint32_t pattern;
    ValueType type;
    const char* text;
    // The width is that of the longest decimal the type can show, not of this value: 1000 as
    // signed 16 bits still gets 6, for "-32768".
    std::size_t width;
  } cases[] = {
      {0xFD, {1, false}, "253 (0xFD)", 3},
      {0xFD, {1, true}, "-3 (0xFD)", 4},
      {0x03E8, {2, true}, "1000 (0x03E8)", 6},
      {0x8000, {2, true}, "-32768 (0x8000)", 6},
      {0xFFFF, {2, false}, "65535 (0xFFFF)", 5},
      {0x80000000, {4, true}, "-2147483648 (0x80000000)", 11},
      {0xFFFFFFFF, {4, false}, "4294967295 (0xFFFFFFFF)", 10},
      {0x1234, {1, false}, "52 (0x34)", 3},  // bits above the size are not the value's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valueText(c.pattern, c.type), c.text);
    EXPECT_EQ(decimalValueWidth(c.type), c.width);
  }
}

}  // namespace
