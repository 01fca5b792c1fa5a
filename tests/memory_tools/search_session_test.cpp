// Search sessions: steps against a plain model of each test, undo back to the byte, the range
// edges, and the session payload.
#include "memory_tools/search_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "memory_tools/search_listing.h"
#include "memory_tools/search_session_file.h"

namespace {

using Image = std::vector<std::uint8_t>;

// The same seed gives the same bytes on each run, so a failing case can be repeated. The cast
// keeps the low 8 bits of each 32-bit draw.
Image randomImage(std::uint32_t seed) {
  std::mt19937 random(seed);
  Image image(kMemoryImageSize);
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  return image;
}

// A game frame: a few values in the blocks [firstBlock, endBlock) move by a small amount.
void playAFrame(Image& image, std::mt19937& random, std::size_t firstBlock, std::size_t endBlock) {
  // Both ends of this distribution are inclusive, hence the - 1. Blocks 0x1000 to 0x1040 give
  // addresses 0x100000 to 0x103FFF.
  std::uniform_int_distribution<std::size_t> where(firstBlock * 256, endBlock * 256 - 1);
  std::uniform_int_distribution<int> by(-2, 2);
  for (int i = 0; i < 300; ++i) {
    const std::size_t at = where(random);
    // The sum wraps within the byte: 0xFF moved by 2 becomes 0x01. A move can be 0 and an address
    // can be drawn twice, so a frame changes at most 300 bytes, usually fewer.
    image[at] = static_cast<std::uint8_t>(image[at] + by(random));
  }
}

// Reads a value with its lowest byte first: bytes 34 12 give 0x1234. Nothing is checked here, so
// the caller must keep offset + bytes inside the image.
std::uint32_t valueIn(const Image& image, std::uint32_t offset, unsigned bytes) {
  std::uint32_t value = 0;
  // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a byte of 0x80 or
  // more moved up by 24 would not fit.
  for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{image[offset + i]} << (8 * i);
  return value;
}

// The test as arithmetic on whole numbers: the bit patterns read as the type's values.
bool modelHolds(SearchValueType type, SearchTest test, std::uint32_t value, std::uint32_t earlier,
                std::uint32_t current) {
  // At 4 bytes the modulus is 2^32, which is why the model counts in 64 bits: no difference of two
  // values can overflow there, whatever the type.
  const int bits = static_cast<int>(type.bytes * 8);
  const std::int64_t modulus = std::int64_t{1} << bits;
  const auto number = [&](std::uint32_t pattern) {
    std::int64_t n = pattern;
    // The upper half of the patterns stands for the negative numbers: at 1 byte signed, 0xFF is
    // 255, not below 128, and becomes 255 - 256 = -1.
    if (type.isSigned && n >= modulus / 2) n -= modulus;
    return n;
  };
  const std::int64_t e = number(earlier);
  const std::int64_t c = number(current);
  const std::int64_t v = number(value);
  // The % of C++ keeps the sign of its left side, so the modulus is added before the second %. At
  // 8 bits unsigned, going from 0xFE to 0x01 gives 1 - 254 = -253, then 3: a value that wrapped
  // still counts as increased by 3.
  const auto mod = [&](std::int64_t n) { return ((n % modulus) + modulus) % modulus; };
  switch (test) {
    case SearchTest::Equal:
      return c == v;
    case SearchTest::NotEqual:
      return c != v;
    case SearchTest::Less:
      return c < v;
    case SearchTest::LessOrEqual:
      return c <= v;
    case SearchTest::Greater:
      return c > v;
    case SearchTest::GreaterOrEqual:
      return c >= v;
    case SearchTest::Changed:
      return c != e;
    case SearchTest::Unchanged:
      return c == e;
    case SearchTest::Increased:
      return c > e;
    case SearchTest::Decreased:
      return c < e;
    // Signed and unsigned readings agree for the two step tests, since they differ by multiples of
    // the modulus, which mod takes out. Increased and Decreased above do depend on the sign.
    case SearchTest::IncreasedBy:
      return mod(c - e) == mod(v);
    case SearchTest::DecreasedBy:
      return mod(e - c) == mod(v);
  }
  return false;
}

// In the order forEachCandidate gives them.
std::vector<std::uint32_t> candidates(const SearchSession& session) {
  // The visitor returns true each time so that the walk goes on to the end; the tests compare the
  // whole list, order included.
  std::vector<std::uint32_t> offsets;
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    offsets.push_back(candidate.offset);
    return true;
  });
  return offsets;
}

// Both signs at each width, because the ordering tests give different answers for the same bytes:
// 0x80 is above 0x7F unsigned and below it signed.
constexpr SearchValueType kTypes[] = {{1, false}, {1, true},  {2, false},
                                      {2, true},  {4, false}, {4, true}};

std::string typeName(SearchValueType type) {
  return std::to_string(type.bytes * 8) + (type.isSigned ? " bits signed" : " bits");
}

// One common first step makes the first and the previous scan differ; each combination of test,
// value and baseline then takes a second step from there and is compared with modelHolds.
TEST(SearchStep, KeepsExactlyTheAddressesWhereTheTestHolds) {
  // Values near the edges of each type meet every test, against both baselines.
  const SearchTest tests[] = {
      SearchTest::Equal,       SearchTest::NotEqual,    SearchTest::Less,
      SearchTest::LessOrEqual, SearchTest::Greater,     SearchTest::GreaterOrEqual,
      SearchTest::Changed,     SearchTest::Unchanged,   SearchTest::Increased,
      SearchTest::Decreased,   SearchTest::IncreasedBy, SearchTest::DecreasedBy,
  };
  // Mixed into wider values, these bytes land on the turning points too: FF 7F in memory is
  // 0x7FFF, the largest signed 16-bit value, and 00 80 is 0x8000, the smallest.
  const std::uint8_t edgeBytes[] = {0x00, 0x01, 0x02, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  for (const SearchValueType type : kTypes) {
    SCOPED_TRACE(typeName(type));
    // Three blocks whose bytes are edge values; the first scan, a second, a third.
    std::mt19937 random(type.bytes * 2 + type.isSigned);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof edgeBytes - 1);
    Image scans[3];
    for (Image& scan : scans) {
      scan.assign(kMemoryImageSize, 0);
      for (std::size_t at = 0x1000; at < 0x1300; ++at) scan[at] = edgeBytes[pick(random)];
    }
    // Some values stay, so that unchanged and eq keep a few.
    for (std::size_t at = 0x1000; at < 0x1300; at += 5) scans[2][at] = scans[1][at];
    // Four bytes are a case of their own because shifting a 32-bit one by 32 is undefined. Two
    // bytes give (1 << 16) - 1 = 0xFFFF.
    const std::uint32_t mask = type.bytes == 4 ? 0xFFFFFFFFu : (1u << (type.bytes * 8)) - 1;
    // Masking keeps each value within the type and makes some of them repeat: at 1 byte 0x7FFF
    // becomes 0xFF and 0x80000000 becomes 0. A repeat costs time and changes no result.
    const std::uint32_t values[] = {
        0, 1, 2, 0x7F & mask, 0x80 & mask, mask, 0x7FFF & mask, mask - 1, 0x80000000u & mask};
    SearchSession afterOneStep(type, 0x1000, 0x300, scans[0].data());
    // At this point the previous scan is still the first one. After the step the previous scan is
    // scans[1] and the first stays scans[0], so the two baselines can give different answers
    // below.
    afterOneStep.step({SearchTest::Changed, 0}, SearchBaseline::Previous, scans[1].data());
    const std::vector<std::uint32_t> before = candidates(afterOneStep);
    // Guards against an empty check: with few candidates left, the comparisons below could agree
    // without showing anything. At 4 bytes the range has 0x300 / 4 = 192 values, so 100 is within
    // reach for each type.
    ASSERT_GT(before.size(), 100u);
    for (const SearchTest test : tests) {
      for (const std::uint32_t value : values) {
        // Tests that take no value run once, with 0; other values would only repeat the same case.
        if (!searchTestTakesValue(test) && value != 0) continue;
        for (const SearchBaseline baseline : {SearchBaseline::Previous, SearchBaseline::First}) {
          SCOPED_TRACE(std::string(searchTestName(test)) + " " + std::to_string(value) +
                       (baseline == SearchBaseline::First ? " vs first" : " vs previous"));
          // A fresh copy for each combination, because step narrows the session it is called on
          // and the next combination needs all of before again.
          SearchSession session = afterOneStep;
          const SearchStepResult result = session.step({test, value}, baseline, scans[2].data());

          std::vector<std::uint32_t> expected;
          // Only addresses that survived the first step are asked about. One that was removed must
          // stay out even where this test would hold for it.
          for (const std::uint32_t offset : before) {
            const Image& earlier = baseline == SearchBaseline::First ? scans[0] : scans[1];
            if (modelHolds(type, test, value, valueIn(earlier, offset, type.bytes),
                           valueIn(scans[2], offset, type.bytes))) {
              expected.push_back(offset);
            }
          }
          EXPECT_EQ(candidates(session), expected);
          EXPECT_EQ(result.candidatesLeft, expected.size());
          // The blocks counted are those that went into the step: all three still held candidates,
          // and the number stays 3 even if the step leaves none.
          EXPECT_EQ(result.blocksCompared, 3u);
        }
      }
    }
  }
}

// For 2 bytes from 0x1F00F3 over 0x20, the range ends before 0x1F0113. The first even address is
// 0x1F00F4, the last with both bytes inside is 0x1F0110, and (0x110 - 0xF4) / 2 + 1 = 15.
TEST(SearchSession, CandidatesAreTheAlignedValuesWhollyInsideTheRange) {
  const struct {
    unsigned bytes;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t firstCandidate;
    std::uint32_t lastCandidate;
    std::uint64_t count;
    // Blocks are 256 bytes and count if at least one candidate lies in them. The 0x20 bytes from
    // 0x1F00F3 cross 0x1F0100 and so touch 2; the range too short for a value touches none.
    std::uint32_t blocks;
  } cases[] = {
      {1, 0, 0x200000, 0, 0x1FFFFF, 0x200000, 8192},
      {2, 0, 0x200000, 0, 0x1FFFFE, 0x100000, 8192},
      {4, 0, 0x200000, 0, 0x1FFFFC, 0x80000, 8192},
      // Starts and ends inside blocks, not on the alignment.
      {1, 0x1F00F3, 0x20, 0x1F00F3, 0x1F0112, 0x20, 2},
      {2, 0x1F00F3, 0x20, 0x1F00F4, 0x1F0110, 15, 2},
      {4, 0x1F00F3, 0x20, 0x1F00F4, 0x1F010C, 7, 2},
      {4, 0x1F00F2, 0x10E, 0x1F00F4, 0x1F01FC, 67, 2},
      {2, 0x1FFFFF, 1, 0, 0, 0, 0},  // too short for one value
      {4, 0x1FFFFC, 4, 0x1FFFFC, 0x1FFFFC, 1, 1},
  };
  const Image image = randomImage(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes from " + std::to_string(c.offset));
    const SearchSession session({c.bytes, false}, c.offset, c.length, image.data());
    EXPECT_EQ(session.candidateCount(), c.count);
    EXPECT_EQ(session.blocksHoldingCandidates(), c.blocks);
    const std::vector<std::uint32_t> offsets = candidates(session);
    ASSERT_EQ(offsets.size(), c.count);
    // front and back are undefined on an empty vector, so the row without candidates skips them
    // and its first and last address mean nothing.
    if (c.count != 0) {
      EXPECT_EQ(offsets.front(), c.firstCandidate);
      EXPECT_EQ(offsets.back(), c.lastCandidate);
    }
    // In order, one per aligned address between the first and the last, with its value.
    std::size_t wrong = 0;
    // Mistakes are added up and checked once after the loop, since the widest case has 0x200000
    // candidates and a failure message for each would drown the log.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      wrong +=
          offsets[i] != c.firstCandidate + i * c.bytes ||
          valueIn(session.firstScan(), offsets[i], c.bytes) != valueIn(image, offsets[i], c.bytes);
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(SearchSession, FirstTestKeepsOnlyTheValuesInsideTheRangeThatPassIt) {
  // Edge values over three blocks, the range starting and ending inside them; each value test
  // against the model, and what a session so begun holds: no step, nothing to undo.
  const std::uint8_t edgeBytes[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF};
  const SearchTest valueTests[] = {SearchTest::Equal,   SearchTest::NotEqual,
                                   SearchTest::Less,    SearchTest::LessOrEqual,
                                   SearchTest::Greater, SearchTest::GreaterOrEqual};
  // The range ends before 0x1F00F3 + 0x20A = 0x1F02FD, three bytes short of the third block's end,
  // so edge values also lie just outside both ends and must not become candidates.
  constexpr std::uint32_t kOffset = 0x1F00F3;
  constexpr std::uint32_t kLength = 0x20A;
  for (const SearchValueType type : kTypes) {
    SCOPED_TRACE(typeName(type));
    std::mt19937 random(type.bytes * 3 + type.isSigned);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof edgeBytes - 1);
    Image image = randomImage(4);
    for (std::size_t at = 0x1F0000; at < 0x1F0300; ++at) image[at] = edgeBytes[pick(random)];
    // A session begun without a test holds each aligned value of the range. It supplies the
    // addresses that the model then filters.
    const SearchSession everything(type, kOffset, kLength, image.data());
    const std::uint32_t mask = type.bytes == 4 ? 0xFFFFFFFFu : (1u << (type.bytes * 8)) - 1;
    for (const SearchTest test : valueTests) {
      for (const std::uint32_t value : {0u, 1u, 0x7Fu & mask, 0x80u & mask, mask}) {
        SCOPED_TRACE(std::string(searchTestName(test)) + " " + std::to_string(value));
        SearchSession session(type, kOffset, kLength, image.data(), SearchCondition{test, value});
        std::vector<std::uint32_t> expected;
        for (const std::uint32_t offset : candidates(everything)) {
          // The earlier value is passed as 0 because the six value tests compare the current value
          // with the given one alone.
          if (modelHolds(type, test, value, 0, valueIn(image, offset, type.bytes))) {
            expected.push_back(offset);
          }
        }
        EXPECT_EQ(candidates(session), expected);
        EXPECT_EQ(session.candidateCount(), expected.size());
        EXPECT_EQ(session.stepsTaken(), 0u);
        // The first test belongs to the start of the session and is not recorded as a step, so
        // there is nothing to take back even though it removed values.
        EXPECT_FALSE(session.undo());
        std::string error;
        // The payload must carry the filtered candidates without a step to explain the gaps. That
        // includes a session with none left, such as unsigned values less than 0.
        const std::optional<SearchSession> decoded =
            decodeSearchSession(encodeSearchSession(session), error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(candidates(*decoded), expected);
      }
    }
  }
}

// Encoded session before every step, checked against the session after each undo, for a walk
// of steps that narrow the candidates as a player would.
TEST(SearchUndo, TakesBackEachStepToTheByte) {
  for (const SearchValueType type : kTypes) {
    SCOPED_TRACE(typeName(type));
    std::mt19937 random(type.bytes);
    Image image = randomImage(type.bytes + 10);
    SearchSession session(type, 0x100000, 0x4000, image.data());
    const SearchCondition steps[] = {
        {SearchTest::Unchanged, 0}, {SearchTest::Changed, 0},   {SearchTest::Changed, 0},
        {SearchTest::Increased, 0}, {SearchTest::Unchanged, 0}, {SearchTest::Decreased, 0},
    };
    std::vector<std::vector<std::uint8_t>> before;
    std::vector<std::uint64_t> counts;
    for (const SearchCondition& condition : steps) {
      playAFrame(image, random, 0x1000, 0x1040);
      // Encoded before the step, so before[i] is exactly what undoing step i + 1 has to give back.
      // The six steps stay below the undo depth, so none of their records is dropped.
      before.push_back(encodeSearchSession(session));
      counts.push_back(session.candidateCount());
      session.step(condition, SearchBaseline::Previous, image.data());
    }
    ASSERT_NE(session.candidateCount(), counts.front()) << "the walk narrowed nothing";
    // The test comes before the decrement, so i runs from 5 down to 0 and the unsigned index never
    // wraps inside the loop. Undo takes the latest step first, hence the reverse order.
    for (std::size_t i = before.size(); i-- > 0;) {
      ASSERT_TRUE(session.undo());
      EXPECT_EQ(session.candidateCount(), counts[i]);
      // Comparing the whole encoding also covers the scans and the remaining records, which the
      // count above would miss.
      EXPECT_TRUE(encodeSearchSession(session) == before[i]) << "after undoing step " << i + 1;
    }
    EXPECT_FALSE(session.undo());
    EXPECT_EQ(session.stepsTaken(), 0u);
  }
}

TEST(SearchUndo, HoldsTheLastSixteenSteps) {
  Image image = randomImage(3);
  std::mt19937 random(3);
  SearchSession session({1, false}, 0, 0x10000, image.data());
  std::vector<std::vector<std::uint8_t>> before;
  for (int step = 0; step < 20; ++step) {
    playAFrame(image, random, 0, 0x100);
    before.push_back(encodeSearchSession(session));
    // Against the first scan, a value that moved once stays changed until it happens to return.
    // Against the previous scan it would have to move in each of the 20 frames, and hardly a
    // candidate would be left to check.
    session.step({SearchTest::Changed, 0}, SearchBaseline::First, image.data());
  }
  EXPECT_EQ(session.stepsTaken(), 20u);
  EXPECT_EQ(session.stepsHeld(), kSearchUndoDepth);
  // Twenty steps were taken and sixteen are held, so after these undos the count is 20 - 16 = 4
  // and the next undo is refused.
  for (std::size_t undone = 0; undone < kSearchUndoDepth; ++undone) ASSERT_TRUE(session.undo());
  EXPECT_FALSE(session.undo());
  EXPECT_EQ(session.stepsTaken(), 4u);
  // Step 4's own record went with the oldest steps, so only the candidates and the scans match.
  std::string error;
  // before[4] was encoded just ahead of the fifth step, which makes it the session after four
  // steps.
  const std::optional<SearchSession> stepFour = decodeSearchSession(before[4], error);
  ASSERT_TRUE(stepFour) << error;
  EXPECT_TRUE(session.candidateWords() == stepFour->candidateWords());
  EXPECT_EQ(candidates(session).size(), candidates(*stepFour).size());
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    EXPECT_EQ(candidate.last, valueIn(stepFour->lastScan(), candidate.offset, 1));
    // The value before step 4 was known only through that step's record. With the record gone, the
    // candidate must say that it does not know instead of giving a stale number.
    EXPECT_FALSE(candidate.beforeLastKnown);
    return true;
  });
}

TEST(SearchList, ShowsTheFirstTheBeforeLastAndTheLastValue) {
  Image image(kMemoryImageSize, 0);
  // Writes the lowest byte first, the same order valueIn reads.
  const auto put32 = [&](std::uint32_t offset, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) {
      image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  };
  put32(0x1F0000, 0x11111111);
  put32(0x1F0004, 0x22222222);
  put32(0x1F0200, 0x33333333);
  SearchSession session({4, false}, 0x1F0000, 0x300, image.data());
  put32(0x1F0000, 0x11111112);
  put32(0x1F0200, 0x33333334);
  // Keeps 0x1F0000 and 0x1F0200. The value at 0x1F0004 stays as it was and drops out, as do the
  // zeros in the rest of the range.
  session.step({SearchTest::Changed, 0}, SearchBaseline::Previous, image.data());
  put32(0x1F0000, 0x11111113);
  session.step({SearchTest::Changed, 0}, SearchBaseline::Previous, image.data());

  std::vector<std::string> lines;
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    lines.push_back(searchListLine(candidate, {4, false}));
    return true;
  });
  // 1F0200 did not change in the last step: its before-last value is its last one.
  const std::vector<std::string> expected = {
      "801F0000   286331153 (0x11111111)   286331154 (0x11111112)   286331155 (0x11111113)  "
      "801F0000,1113 801F0002,1111",
  };
  EXPECT_EQ(lines, expected);
  // Undo must bring 0x1F0200 back and also move the values of 0x1F0000 back by one scan: last goes
  // from ...13 to ...12, and before last becomes the first value again.
  session.undo();
  lines.clear();
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    lines.push_back(searchListLine(candidate, {4, false}));
    return true;
  });
  const std::vector<std::string> afterUndo = {
      "801F0000   286331153 (0x11111111)   286331153 (0x11111111)   286331154 (0x11111112)  "
      "801F0000,1112 801F0002,1111",
      "801F0200   858993459 (0x33333333)   858993459 (0x33333333)   858993460 (0x33333334)  "
      "801F0200,3334 801F0202,3333",
  };
  EXPECT_EQ(lines, afterUndo);
}

TEST(SearchList, ShowsSignedValuesInDecimalAndValuesNoLongerHeldAsDashes) {
  // 1000, 981, 970 at 16 bits signed, and a value below zero; the header over the columns.
  SearchCandidate candidate{0xB1F22, 0x03E8, 0x03D5, true, 0x03CA};
  EXPECT_EQ(searchListLine(candidate, {2, true}),
            "800B1F22    1000 (0x03E8)     981 (0x03D5)     970 (0x03CA)  800B1F22,03CA");
  candidate = {0x1F1234, 0x03, 0, false, 0xFF};
  // The value before last is stored as 0 but marked unknown, so dashes appear and not a zero. A
  // signed column is one character wider than an unsigned one: -128 needs four, 255 three.
  EXPECT_EQ(searchListLine(candidate, {1, true}),
            "801F1234     3 (0x03)     - (0x--)    -1 (0xFF)  301F1234,00FF");
  EXPECT_EQ(searchListLine(candidate, {1, false}),
            "801F1234    3 (0x03)    - (0x--)  255 (0xFF)  301F1234,00FF");
  // Each column name ends where its column ends; CODES stands over the first code.
  for (const SearchValueType type : kTypes) {
    SCOPED_TRACE(typeName(type));
    const std::string header = searchListHeader(type);
    const std::string line = searchListLine(candidate, type);
    // The last closing parenthesis ends the current value's column, because the codes after it
    // contain none.
    const std::size_t current = line.rfind(')');
    EXPECT_EQ(header.find("CURRENT") + 7, current + 1) << header << "\n" << line;
    EXPECT_EQ(header.find("FIRST") + 5, line.find(')') + 1) << header << "\n" << line;
    // The search leaves out the first digit of the code, which is 3 for single bytes and 8 for
    // wider values, and steps back over it. The comma keeps the address at the start of the line
    // from matching.
    EXPECT_EQ(header.find("CODES"), line.find("01F1234,") - 1) << header << "\n" << line;
  }
}

// Single bytes get a code starting with 30, two-byte values one starting with 80. Four bytes take
// two codes, low half at the lower address: 0x12345678 at 0x1F0010 gives 5678 there and 1234 at
// 0x1F0012. A half of zero is still written.
TEST(SearchList, CodesWriteTheValueAtTheAddress) {
  const struct {
    std::uint32_t offset;
    std::uint32_t value;
    unsigned bytes;
    std::vector<std::string> codes;
  } cases[] = {
      {0x1F1234, 0xAB, 1, {"301F1234,00AB"}},
      {0x000000, 0x00, 1, {"30000000,0000"}},
      {0x1FFFFE, 0xBEEF, 2, {"801FFFFE,BEEF"}},
      {0x1F0010, 0x12345678, 4, {"801F0010,5678", "801F0012,1234"}},
      {0x1FFFFC, 0xFFFF0000, 4, {"801FFFFC,0000", "801FFFFE,FFFF"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(searchCodesFor(c.offset, c.value, c.bytes), c.codes);
  }
}

TEST(SearchSessionFile, PayloadRoundTripsAndStaysSmall) {
  for (const SearchValueType type : kTypes) {
    SCOPED_TRACE(typeName(type));
    Image image = randomImage(7);
    SearchSession session(type, 0, kMemoryImageSize, image.data());
    const std::vector<std::uint8_t> fresh = encodeSearchSession(session);
    // The whole memory: the first scan and the candidate bits, nothing twice.
    EXPECT_LE(fresh.size(), kMemoryImageSize + kMemoryImageSize / 8 + 8192 * 4 + 64);
    // Steps that remove a few, overwrite values and remove many: the last scan then differs
    // from the first in a few places, and one record holds an entry for every block.
    std::mt19937 random(7);
    const SearchCondition steps[] = {
        {SearchTest::Unchanged, 0}, {SearchTest::Changed, 0}, {SearchTest::Unchanged, 0}};
    const SearchBaseline baselines[] = {SearchBaseline::Previous, SearchBaseline::First,
                                        SearchBaseline::Previous};
    // Nothing has moved since the session began, so this step removes nothing. It still counts as
    // a step and must survive the payload, which is why 1 + 3 = 4 are expected below.
    session.step({SearchTest::Unchanged, 0}, SearchBaseline::Previous, image.data());
    for (int step = 0; step < 3; ++step) {
      playAFrame(image, random, 0, 8192);
      session.step(steps[step], baselines[step], image.data());
    }
    ASSERT_GT(session.candidateCount(), 0u);
    const std::vector<std::uint8_t> payload = encodeSearchSession(session);
    std::string error;
    const std::optional<SearchSession> decoded = decodeSearchSession(payload, error);
    ASSERT_TRUE(decoded) << error;
    // Encoding the decoded session again must give the same bytes, which shows that nothing was
    // lost or reordered on the way in.
    EXPECT_TRUE(encodeSearchSession(*decoded) == payload);
    EXPECT_EQ(decoded->stepsTaken(), 4u);
    // Beyond the new session: the entries of the step that removed candidates in every block
    // (block, flag, removed bits), and a little for the other steps and the values that differ.
    const std::size_t everyBlockEntry = kBlockCount * (3 + kBlockSize / type.bytes / 8);
    // Each value takes one removed bit, so a block's entry is 3 + 256 / 8 = 35 bytes at 1 byte a
    // value and 3 + 64 / 8 = 11 at 4 bytes.
    EXPECT_LE(payload.size(), fresh.size() + everyBlockEntry + 64 * 1024);
    EXPECT_EQ(candidates(*decoded), candidates(session));
  }
}

TEST(SearchSessionFile, RefusesPayloadsThatDoNotMakeASession) {
  Image image = randomImage(9);
  SearchSession session({2, true}, 0x1F0010, 0x800, image.data());
  // Changes one value, so the Unchanged step removes just the candidate at 0x1F0100 and its record
  // has one block entry with a single bit set.
  image[0x1F0100] ^= 1;
  session.step({SearchTest::Unchanged, 0}, SearchBaseline::Previous, image.data());
  const std::vector<std::uint8_t> good = encodeSearchSession(session);
  std::string error;
  ASSERT_TRUE(decodeSearchSession(good, error)) << error;

  // Works on a copy, so each case differs from a payload that decodes in one place and a refusal
  // can be put down to that edit.
  const auto edited = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> payload = good;
    payload[at] = value;
    return payload;
  };
  // Header: bytes 0-3 type, 4-7 offset, 8-11 length, 12-15 steps, 16-19 blocks in use. Block
  // records of 276 bytes from 20 (u16 block, u16 differences, 2 words, 256 bytes); the one
  // step's entry closes the payload (u16 block, u8 0: nothing overwritten, 2 removed words).
  const struct {
    const char* name;
    // Offsets follow from the layout above. Byte 24 holds the bits of the first eight values of
    // block 0x1F00, which lie before the start at 0x1F0010. Byte 296 = 20 + 276 is the low byte of
    // block 0x1F01, so 0 repeats 0x1F00. The 16 removed bytes begin with 0x01; 0x03 adds 0x1F0102,
    // still a candidate.
    std::vector<std::uint8_t> payload;
  } cases[] = {
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"a byte too many",
       [&] {
         auto payload = good;
         payload.push_back(0);
         return payload;
       }()},
      {"value size 3", edited(0, 3)},
      {"signed 2", edited(1, 2)},
      {"range past the end", edited(7, 0x01)},
      {"range of length 0",
       [&] {
         // The length 0x800 is stored as 00 08 00 00, so byte 9 has to be cleared as well.
         auto payload = edited(8, 0);
         payload[9] = 0;
         return payload;
       }()},
      {"fewer steps made than held", edited(12, 0)},
      {"a candidate outside the range", edited(24, 0xFF)},
      {"a block twice", edited(296, 0x00)},
      {"a block moved where nothing is in use", edited(21, 0x00)},
      {"a step removing a candidate that is still there", edited(good.size() - 16, 0x03)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeSearchSession(c.payload, error));
  }
  // Every shorter prefix is refused too.
  for (std::size_t size = 0; size < good.size(); size += 97) {
    // Starts with the empty payload. The stride of 97 shares no factor with the 276-byte records,
    // so the cuts fall at different places within them.
    EXPECT_FALSE(decodeSearchSession(std::span(good).first(size), error)) << size;
  }
}

}  // namespace

namespace {

// A count that wrapped from 0xFFFFFFFF to 0 would be smaller than the number of records held, and
// the decoder refuses such a payload. A session that loaded once would then no longer load after
// its next save.
TEST(SearchSessionFile, AStepCountAtItsLargestStaysReadableAfterMoreSteps) {
  const Image image = randomImage(11);
  SearchSession session({1, false}, 0x1000, 0x200, image.data());
  std::vector<std::uint8_t> payload = encodeSearchSession(session);
  // Bytes 12-15: the steps taken, as a crafted file may give them.
  for (std::size_t at = 12; at < 16; ++at) payload[at] = 0xFF;
  std::string error;
  std::optional<SearchSession> loaded = decodeSearchSession(payload, error);
  ASSERT_TRUE(loaded) << error;
  // Encoding and decoding after each step catches a wrap at the step that causes it. The image
  // never changes, so the Unchanged steps remove nothing and only the count and the records are at
  // stake.
  for (int step = 0; step < 3; ++step) {
    loaded->step({SearchTest::Unchanged, 0}, SearchBaseline::Previous, image.data());
    loaded = decodeSearchSession(encodeSearchSession(*loaded), error);
    ASSERT_TRUE(loaded) << "after step " << step + 1 << ": " << error;
  }
  EXPECT_EQ(loaded->stepsHeld(), 3u);
  EXPECT_TRUE(loaded->undo());
  // Undo lowers the count and the records together, and the result has to remain readable too.
  EXPECT_TRUE(decodeSearchSession(encodeSearchSession(*loaded), error)) << error;
}

}  // namespace
