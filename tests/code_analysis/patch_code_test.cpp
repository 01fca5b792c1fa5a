// Patch codes run through the code parser and interpreter, as CODE SET runs them: the word
// becomes the patch only where the original word stands.
#include "code_analysis/patch_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "common/little_endian.h"

namespace {

constexpr std::uint32_t kAddress = 0x8001001C;
// The offset of the patched word in the memory image, 0x1001C, which is also the address part of
// the code lines for its low half.
constexpr std::uint32_t kOffset = kAddress - 0x80000000;

// Runs one CODE SET from a clean state: the image and the code text are both cleared, so no case
// sees the words or lines of the one before. The word and the text must be in place before
// parsing, and parsing must come before the codes are applied.
std::uint32_t wordAfterCodeSet(const std::string& codeLines, std::uint32_t wordBefore) {
  std::memset(appState.memoryImage, 0, sizeof appState.memoryImage);
  putLittleEndian(appState.memoryImage + kOffset, wordBefore, 4);
  // The copy below brings no terminating NUL; the zeros set here end the text and remove the tail
  // of a longer earlier one.
  std::memset(appState.codeText, 0, sizeof appState.codeText);
  std::memcpy(appState.codeText, codeLines.data(), codeLines.size());
  parseCodeText();
  applyCodes();
  return static_cast<std::uint32_t>(getLittleEndian(appState.memoryImage + kOffset, 4));
}

struct PatchCase {
  const char* name;
  std::uint32_t original;
  std::uint32_t patch;
  std::uint32_t before;  // the word in memory when the codes run
  std::uint32_t after;
};

TEST(PatchCode, WritesThePatchOnlyOverTheOriginalWord) {
  constexpr std::uint32_t kStore = 0xAF828010;  // sw v0,-32752(gp)
  const PatchCase cases[] = {
      {"original word", kStore, mips::kNopWord, kStore, mips::kNopWord},
      {"already patched", kStore, mips::kNopWord, mips::kNopWord, mips::kNopWord},
      {"other low half", kStore, mips::kNopWord, 0xAF820004, 0xAF820004},
      {"other high half", kStore, mips::kNopWord, 0xAF838010, 0xAF838010},
      {"other word", kStore, mips::kNopWord, 0x24020001, 0x24020001},
      {"other high half, patch's low half", kStore, mips::kNopWord, 0x8F820000, 0x8F820000},
      // The one word that cannot be told from a run stopped between the two writes.
      {"half patched", kStore, mips::kNopWord, 0xAF820000, mips::kNopWord},
      {"any word patch", 0x2442FFFF, 0x24420001, 0x2442FFFF, 0x24420001},
      {"any word patch, other word", 0x2442FFFF, 0x24420001, 0x2443FFFF, 0x2443FFFF},
      {"both halves change", 0x8F828010, 0x24020009, 0x8F828010, 0x24020009},
  };
  // Each case runs twice, from the word before and from the result. After 2442FFFF has become
  // 24420001, its low half no longer matches FFFF, so the second run writes nothing.
  for (const PatchCase& c : cases) {
    const mips::PatchCode patch = mips::makePatchCode(kAddress, c.original, c.patch);
    EXPECT_EQ(wordAfterCodeSet(patch.codeLines, c.before), c.after) << c.name;
    // A second CODE SET leaves the result as it is.
    EXPECT_EQ(wordAfterCodeSet(patch.codeLines, c.after), c.after) << c.name;
  }
}

TEST(PatchCode, WritesOnlyTheHalvesThatChange) {
  struct LinesCase {
    std::uint32_t original;
    std::uint32_t patch;
    const char* lines;
  };
  // Each 80 line writes one half and follows two D0 lines that compare both halves. When both
  // halves change, the low one is written first, so the second group must expect the new low half:
  // 8F828010 to 24020009 passes through 8F820009. A half that stays the same is still compared but
  // not written, and equal words give no lines at all.
  const LinesCase cases[] = {
      {0xAF828010, 0,
       "D001001C,8010\r\nD001001E,AF82\r\n8001001C,0000\r\n"
       "D001001C,0000\r\nD001001E,AF82\r\n8001001E,0000\r\n"},
      {0x24020001, 0x24020009, "D001001C,0001\r\nD001001E,2402\r\n8001001C,0009\r\n"},
      {0x24020001, 0x24030001, "D001001C,0001\r\nD001001E,2402\r\n8001001E,2403\r\n"},
      {0x24020001, 0x24020001, ""},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(mips::makePatchCode(kAddress, c.original, c.patch).codeLines, c.lines)
        << std::hex << c.original << " -> " << c.patch;
  }
}

TEST(PatchCode, NamesTheWordAndTheAddress) {
  // A patch to the zero word is labelled NOP; another patch shows its own eight hex digits.
  EXPECT_EQ(mips::makePatchCode(kAddress, 0xAF828010, mips::kNopWord).label, "NOP at 8001001C");
  EXPECT_EQ(mips::makePatchCode(0x801FFFFC, 0x2442FFFF, 0x24420001).label, "24420001 at 801FFFFC");
}

}  // namespace
