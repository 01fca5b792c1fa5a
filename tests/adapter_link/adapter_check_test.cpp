// The adapter check and the end of a conversation: what the exit command's answer means.
#include "adapter_link/adapter_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/adapter_link/adapter_models.h"
#include "tests/adapter_link/link_fixture.h"

namespace {

using AdapterCheckTest = LinkTest;

// Checks what checkAdapterResponds reports for different answers to the exit command, and for no
// adapter at all. The first test plays each row through a new ScriptedAdapter on the fixture's
// port; the second attaches none, so synchronisation fails. Both preset the answer to kUntouched,
// which no row expects, to show whether it was written.
constexpr std::int32_t kUntouched = 12345;

TEST_F(AdapterCheckTest, TheExitAnswerDecidesTheStatus) {
  struct Row {
    const char* name;
    std::vector<int> answers;  // nibbles after the first probe, which is answered 7
    StatusCode status;
    std::int32_t answer;
  };
  // The three bytes answer the G, the T and the command; tail then holds the status byte's
  // nibbles, high one first, so {15, 15} means 255.
  auto exitAnswers = [](std::vector<int> tail) {
    std::vector<int> nibbles = nibblesOf({0x67, 0x74, 0x00});
    nibbles.insert(nibbles.end(), tail.begin(), tail.end());
    return nibbles;
  };
  const Row rows[] = {
      {"status 0: a game runs", exitAnswers({0, 0}), kStatusOk, 0},
      {"status 1: no game", exitAnswers({0, 1}), kStatusNoGameRunning, 1},
      {"status 2: only 1 means no game", exitAnswers({0, 2}), kStatusOk, 2},
      {"status FF", exitAnswers({15, 15}), kStatusOk, 255},
      {"the status byte's high nibble times out", exitAnswers({kNoAnswer}), kStatusExitModeError,
       -1},
      {"its low nibble times out", exitAnswers({0, kNoAnswer}), kStatusExitModeError, -2},
      {"the preamble is never answered", {kNoAnswer}, kStatusExitModeError, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The port outlives the row; without this the register check below would see earlier rows'
    // accesses too.
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    std::vector<int> script = {7};
    script.insert(script.end(), row.answers.begin(), row.answers.end());
    adapter.answerNibbles(script);
    std::int32_t answer = kUntouched;
    EXPECT_EQ(checkAdapterResponds(&answer), row.status);
    EXPECT_EQ(answer, row.answer);
    expectRegisterDiscipline(port.accesses());
  }
}

TEST_F(AdapterCheckTest, NoSynchronisationIsNoResponseAndSendsNoExitCommand) {
  std::int32_t answer = kUntouched;
  EXPECT_EQ(checkAdapterResponds(&answer), kStatusNoResponse);
  EXPECT_EQ(answer, kUntouched);
  // Only the synchronisation's offers (0x13 and its 0x00): no preamble "G" (0x14) went out.
  for (const std::uint8_t value : port.writesTo(kData)) {
    // The cast makes a failure print a number instead of a character.
    EXPECT_TRUE(value == 0x13 || value == 0x00) << static_cast<int>(value);
  }
}

}  // namespace
