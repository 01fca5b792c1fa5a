// The in-line field reader against the C library's reading that it stands in for: every field
// shape of a table, every pair of bytes, many runs of the characters that matter, and every
// field of the fuzz corpus.
#include "code_list/code_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

// Both readers on the first `length` characters of `chars` (2, 4 or 6, the code line's fields).
unsigned long inLine(const char* chars, std::size_t length) {
  switch (length) {
    case 2:
      return readCodeField<2>(chars);
    case 4:
      return readCodeField<4>(chars);
    default:
      return readCodeField<6>(chars);
  }
}

void expectSameReading(const char* chars, std::size_t length) {
  EXPECT_EQ(inLine(chars, length), readCodeFieldAsText(chars, length))
      << "field \"" << std::string(chars, length) << "\" of " << length;
}

struct FieldShape {
  const char* what;
  std::string field;     // the field's characters, NULs included
  unsigned long number;  // what strtoul makes of them
};

TEST(CodeField, EveryShapeReadsAsTheCLibraryReadsIt) {
  const unsigned long minusOne = static_cast<unsigned long>(-1L);
  const FieldShape shapes[] = {
      {"digits", "1F0a3C", 0x1F0A3C},
      {"all letters", "abcdef", 0xABCDEF},
      {"leading blanks", "  12", 0x12},
      {"a tab and a vertical tab", "\t\v1F", 0x1F},
      {"a sign", "+7", 7},
      {"a minus sign", "-1", minusOne},
      {"0x", "0x1F", 0x1F},
      {"0X alone", "0X", 0},
      {"a blank, a sign and 0x", " -0x10", 0 - 0x10ul},
      {"stops at a letter past F", "12G4", 0x12},
      {"stops at the separator", "1234,5", 0x1234},
      {"a NUL ends it",
       std::string("12\0"
                   "45",
                   5) +
           "6",
       0x12},
      {"nothing readable", "zz", 0},
      {"blanks only", "    ", 0},
      {"two signs", "--1F", 0},
      {"a byte above 0x7F", "1\xB0", 1},
      {"a control byte that | 0x20 makes a digit",
       "\x11"
       "2",
       0},
  };
  for (const FieldShape& shape : shapes) {
    const std::size_t length = shape.field.size();
    ASSERT_TRUE(length == 2 || length == 4 || length == 6) << shape.what;
    EXPECT_EQ(readCodeFieldAsText(shape.field.data(), length), shape.number) << shape.what;
    EXPECT_EQ(inLine(shape.field.data(), length), shape.number) << shape.what;
  }
}

TEST(CodeField, EveryPairOfBytes) {
  for (unsigned pair = 0; pair < 0x10000; ++pair) {
    const char chars[2] = {static_cast<char>(pair & 0xFF), static_cast<char>(pair >> 8)};
    expectSameReading(chars, 2);
  }
}

// Every run of 4 and 6 from the characters that change a reading: digits at both ends of
// their ranges, the letters next to them, blanks, signs, x, the separator, NUL, high bytes.
TEST(CodeField, RunsOfTheCharactersThatMatter) {
  const std::string alphabet("09afAF@G`g: \t+-xX,\0\x80\xC6", 22);
  const std::size_t n = alphabet.size();
  char chars[6];
  for (std::size_t combination = 0; combination < n * n * n * n; ++combination) {
    std::size_t rest = combination;
    for (char& c : std::span(chars, 4)) {
      c = alphabet[rest % n];
      rest /= n;
    }
    expectSameReading(chars, 4);
  }
  const std::string few("0fF g -x\0", 9);
  for (std::size_t combination = 0; combination < 531441; ++combination) {
    std::size_t rest = combination;
    for (char& c : chars) {
      c = few[rest % few.size()];
      rest /= few.size();
    }
    expectSameReading(chars, 6);
  }
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The whole-window decode, with 16 bytes readable and with 13 only, against the C library's
// reading of each field: it decodes exactly the windows whose field characters are all hex
// digits, to the same numbers, whatever follows the window.
void expectSameWindowReading(const char* window) {
  bool allHex = true;
  for (std::size_t at = 0; at < 13; ++at) {
    if (at != 8 && !isHexDigit(window[at])) allHex = false;
  }
  char readable[16] = {};
  std::memcpy(readable, window, 13);
  std::memcpy(readable + 13, "\xFFg0", 3);
  for (const bool sixteenReadable : {false, true}) {
    std::uint32_t type = 0, address = 0, value = 0;
    const bool decoded = decodeCodeWindow(readable, sixteenReadable, type, address, value);
    const std::string shown = "window \"" + std::string(window, 13) + "\"" +
                              (sixteenReadable ? " with 16 bytes" : " with 13 bytes");
    ASSERT_EQ(decoded, allHex) << shown;
    if (!decoded) continue;
    EXPECT_EQ(type, readCodeFieldAsText(window, 2)) << shown;
    EXPECT_EQ(address, readCodeFieldAsText(window + 2, 6)) << shown;
    EXPECT_EQ(value, readCodeFieldAsText(window + 9, 4)) << shown;
  }
}

TEST(CodeField, WindowsWithEveryByteAtEveryPlace) {
  const std::string window = "1F0a3C0B,9e7D";
  for (std::size_t at = 0; at < window.size(); ++at) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::string changed = window;
      changed[at] = static_cast<char>(byte);
      expectSameWindowReading(changed.data());
    }
  }
}

TEST(CodeField, EveryFieldOfTheFuzzCorpus) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZEKUCODE_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<char> text{std::istreambuf_iterator<char>(in), {}};
    ++files;
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (std::size_t length : {std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
        if (at + length <= text.size()) expectSameReading(text.data() + at, length);
      }
      if (at + 13 <= text.size()) expectSameWindowReading(text.data() + at);
    }
  }
  EXPECT_GT(files, 0u) << "no corpus in " << ZEKUCODE_FUZZ_CORPUS_DIR;
}

}  // namespace
