// The tests a search step keeps candidates by, and the comparison of one block of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_state.h"
#include "memory_tools/value_text.h"

enum class SearchTest {
  Equal,           // eq VALUE: the new value is VALUE
  NotEqual,        // ne VALUE
  Less,            // lt VALUE
  LessOrEqual,     // le VALUE
  Greater,         // gt VALUE
  GreaterOrEqual,  // ge VALUE
  Changed,         // changed: differs from the earlier scan
  Unchanged,       // unchanged
  Increased,       // inc: greater than in the earlier scan
  Decreased,       // dec: less than in the earlier scan
  IncreasedBy,     // inc-by VALUE: new - earlier == VALUE, modulo the size
  DecreasedBy,     // dec-by VALUE: earlier - new == VALUE, modulo the size
};

// "eq", "inc-by", ... as typed on the command line; nullopt for any other word.
std::optional<SearchTest> searchTestNamed(std::string_view name);
const char* searchTestName(SearchTest test);
// The name of every test, in the order of SearchTest.
std::vector<std::string_view> searchTestNames();

// Whether the test needs a VALUE; the others need none and refuse one.
bool searchTestTakesValue(SearchTest test);
// Whether the test looks at an earlier scan (the others only at the new value and VALUE).
bool searchTestComparesScans(SearchTest test);

// The tests a TEST may name, for the messages of a wrong one.
inline constexpr const char* kSearchTestsUsage =
    "eq ne lt le gt ge VALUE; changed unchanged inc dec; inc-by dec-by VALUE";

// The rules both front ends hold a TEST and its VALUE to; each is false with a message that
// begins with `command` ("search next").
// A TEST by its name: "COMMAND: unknown TEST 'NAME' (eq ne ...)" for any other word.
bool readSearchTest(const char* command, std::string_view name, SearchTest& test,
                    std::string& error);
// A step's test with or without a VALUE: "COMMAND: NAME needs a VALUE" or "COMMAND: NAME takes
// no VALUE".
bool checkStepValue(const char* command, SearchTest test, bool valueGiven, std::string& error);
// The first test of a new search, which has no earlier scan: only a test of the value itself,
// with its VALUE ("COMMAND: NAME compares with an earlier scan, and there is none yet (eq ne lt
// le gt ge VALUE)", "COMMAND: NAME needs a VALUE").
bool checkFirstTest(const char* command, SearchTest test, bool valueGiven, std::string& error);

// How the values of a search are read.
using SearchValueType = ValueType;

// A test with its VALUE (the value's bit pattern, already in range for the size).
struct SearchCondition {
  SearchTest test = SearchTest::Changed;
  std::uint32_t value = 0;
};

inline constexpr std::size_t kSearchMaxWordsPerBlock = kBlockSize / 64;  // at 1 byte

// Compares one 256-byte block: bit i of `holds` (words of 64 bits, low bit first) is set when
// the condition holds for the i-th value of the block (at byte i × bytes). Fills
// 4, 2 or 1 words for 1, 2 or 4 bytes.
void compareSearchBlock(SearchValueType type, const SearchCondition& condition,
                        const std::uint8_t* earlier, const std::uint8_t* current,
                        std::uint64_t* holds);
// The same bits made without vector instructions, one flag per value: what builds for
// processors without SSE2 use, and what the vector comparison is held to.
void compareSearchBlockWithFlags(SearchValueType type, const SearchCondition& condition,
                                 const std::uint8_t* earlier, const std::uint8_t* current,
                                 std::uint64_t* holds);
