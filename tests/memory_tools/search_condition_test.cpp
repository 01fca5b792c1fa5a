// The vector comparison of a block against the one that makes a flag per value: the same bits
// for every test, value type and VALUE, on blocks full of the values where orders turn.
#include "memory_tools/search_condition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr SearchTest kTests[] = {
    SearchTest::Equal,       SearchTest::NotEqual,    SearchTest::Less,
    SearchTest::LessOrEqual, SearchTest::Greater,     SearchTest::GreaterOrEqual,
    SearchTest::Changed,     SearchTest::Unchanged,   SearchTest::Increased,
    SearchTest::Decreased,   SearchTest::IncreasedBy, SearchTest::DecreasedBy,
};

// Bytes that make the values at the ends of each range and either side of each sign.
std::vector<std::uint8_t> edgyBlock(std::mt19937& random) {
  static const std::uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  std::vector<std::uint8_t> block(kBlockSize);
  for (auto& byte : block) {
    byte = random() % 2 == 0 ? kEdges[random() % 7] : static_cast<std::uint8_t>(random());
  }
  return block;
}

TEST(SearchCondition, VectorComparisonMakesTheFlagComparisonsBits) {
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    const std::vector<std::uint8_t> earlier = edgyBlock(random);
    std::vector<std::uint8_t> current = edgyBlock(random);
    // Some values unchanged, so that equal, unchanged and the steps find some.
    for (std::size_t at = 0; at < kBlockSize; at += 3) current[at] = earlier[at];
    for (unsigned bytes : {1u, 2u, 4u}) {
      const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
      const std::uint32_t values[] = {
          0, 1, mask, mask >> 1, (mask >> 1) + 1, static_cast<std::uint32_t>(random()) & mask};
      for (bool isSigned : {false, true}) {
        for (SearchTest test : kTests) {
          for (std::uint32_t value : values) {
            const SearchValueType type{bytes, isSigned};
            const SearchCondition condition{test, value};
            std::array<std::uint64_t, kSearchMaxWordsPerBlock> vector{};
            std::array<std::uint64_t, kSearchMaxWordsPerBlock> flags{};
            compareSearchBlock(type, condition, earlier.data(), current.data(), vector.data());
            compareSearchBlockWithFlags(type, condition, earlier.data(), current.data(),
                                        flags.data());
            ASSERT_EQ(vector, flags) << searchTestName(test) << " " << value << " at " << bytes
                                     << (isSigned ? " signed" : " unsigned") << ", round " << round;
          }
        }
      }
    }
  }
}

}  // namespace

TEST(SearchTestRules, ATestAndItsValueAreHeldToTheSameRulesEverywhere) {
  const struct {
    const char* name;
    bool valueGiven;
    std::string step;   // what a step says, "" when it takes it
    std::string first;  // what a new search's first test says
  } cases[] = {
      {"eq", true, "", ""},
      {"ge", true, "", ""},
      {"eq", false, "cmd: eq needs a VALUE", "cmd: eq needs a VALUE"},
      {"inc-by", true, "",
       "cmd: inc-by compares with an earlier scan, and there is none yet "
       "(eq ne lt le gt ge VALUE)"},
      {"dec", false, "",
       "cmd: dec compares with an earlier scan, and there is none yet "
       "(eq ne lt le gt ge VALUE)"},
      {"dec", true, "cmd: dec takes no VALUE",
       "cmd: dec compares with an earlier scan, and "
       "there is none yet (eq ne lt le gt ge VALUE)"},
      {"bigger", false,
       "cmd: unknown TEST 'bigger' (eq ne lt le gt ge VALUE; changed unchanged inc dec; inc-by "
       "dec-by VALUE)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.valueGiven ? " VALUE" : ""));
    SearchTest test{};
    std::string error;
    if (!readSearchTest("cmd", c.name, test, error)) {
      EXPECT_EQ(error, c.step);
      continue;
    }
    EXPECT_EQ(searchTestName(test), std::string(c.name));
    error.clear();
    EXPECT_EQ(checkStepValue("cmd", test, c.valueGiven, error), c.step.empty());
    EXPECT_EQ(error, c.step);
    error.clear();
    EXPECT_EQ(checkFirstTest("cmd", test, c.valueGiven, error), c.first.empty());
    EXPECT_EQ(error, c.first);
  }
}
