// AUTORUN: the period from the seconds field, the ticks of timer 1110, unchecking, and the
// pause of the timer while a status message is open.
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "tests/front_end/front_end_fixture.h"

namespace {

using AutoRunTest = FrontEndTest;

// A single code in a single block: each CODE SET that succeeds costs one block read and one block
// write, so the adapter's counters count the runs.
constexpr char kOneCode[] = "301F1233,0012\r\n";

SimFault fault(const char* name) {
  SimFault parsed;
  std::string error;
  EXPECT_TRUE(parseSimFault(name, parsed, error)) << error;
  return parsed;
}

// Matches the start of a logged call, so "setTimer" counts every arming and "setTimer 1110 5000"
// just those with that period.
std::size_t countCalls(const HeadlessHost& host, const std::string& prefix) {
  std::size_t count = 0;
  for (const std::string& call : host.calls) {
    if (call.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

struct SecondsRow {
  std::string seconds;
  std::uint32_t intervalMs;  // 0: no timer
};

// The product is kept modulo 2^32. 4294967 is the last number of seconds that fits; 4294968 leaves
// 4,294,968,000 - 4,294,967,296 = 704. Both 0xFFFFFFFF rows act as -1 and give -1000, which is
// 4294966296.
TEST_F(AutoRunTest, SecondsFieldGivesThePeriodIn32BitArithmetic) {
  const std::vector<SecondsRow> rows = {
      {"5", 5000},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {" 7x", 7000},
      {"4294967", 4294967000u},
      {"4294968", 704},             // 4,294,968,000 wraps past 2^32
      {"99999999999", 4294966296},  // strtoul gives 0xFFFFFFFF; times 1000 wraps
      {"-1", 4294966296},
  };
  for (const SecondsRow& row : rows) {
    SCOPED_TRACE("seconds \"" + row.seconds + "\"");
    // A new host for each row, so that its call log holds this row's timer calls alone.
    HeadlessHost rowHost;
    rowHost.openDialog("");
    rowHost.typeInto(kIdSecondsField, row.seconds);
    rowHost.click(kIdAutoRun);
    // The box counts as checked even when the period is 0 and no timer runs.
    EXPECT_NE(appState.autoRunChecked, 0);
    EXPECT_EQ(appState.autoRunIntervalMs, row.intervalMs);
    EXPECT_EQ(rowHost.timerRunning(), row.intervalMs != 0);
    EXPECT_EQ(countCalls(rowHost, "setTimer 1110 " + std::to_string(row.intervalMs)),
              row.intervalMs != 0 ? 1u : 0u);
    EXPECT_EQ(countCalls(rowHost, "setTimer"), row.intervalMs != 0 ? 1u : 0u);
    // The seconds text went through the file-text buffer.
    EXPECT_EQ(std::string(appState.fileText), row.seconds);
  }
}

TEST_F(AutoRunTest, ArmedTimerRunsCodeSetEveryPeriod) {
  host.openDialog("");
  host.typeInto(kIdCodeField, kOneCode);
  host.typeInto(kIdSecondsField, "5");
  // Moves the click away from time 0, so the ticks show that the period starts at the click: 1000
  // + 5000 = 6000.
  host.advance(1000);
  host.click(kIdAutoRun);
  host.advance(4999);
  EXPECT_EQ(adapter.completedBlockWrites(), 0u);
  // From 5999 to 16000, which takes in the ticks at 6000, 11000 and 16000.
  host.advance(10001);
  EXPECT_EQ(host.tickTimes, (std::vector<std::uint64_t>{6000, 11000, 16000}));
  EXPECT_EQ(adapter.completedBlockReads(), 3u);
  EXPECT_EQ(adapter.completedBlockWrites(), 3u);
  EXPECT_EQ(adapter.memory()[0x1F1233], 0x12);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(AutoRunTest, ZeroSecondsSetsNoTimerAndFailuresLeaveTheTimerAlone) {
  host.openDialog("");
  host.typeInto(kIdCodeField, kOneCode);
  host.click(kIdAutoRun);  // seconds field still "0"
  EXPECT_FALSE(host.timerRunning());
  adapter.setFault(fault("silent"));
  host.click(kIdCodeSet);
  ASSERT_EQ(host.boxes.size(), 1u);
  // With no period set, the failure box must neither stop a timer nor start one when it closes.
  EXPECT_EQ(countCalls(host, "setTimer"), 0u);
  EXPECT_EQ(countCalls(host, "killTimer"), 0u);
}

TEST_F(AutoRunTest, UncheckingStopsTheTimerAndReportsNoLongerTouchIt) {
  host.openDialog("");
  host.typeInto(kIdCodeField, kOneCode);
  host.typeInto(kIdSecondsField, "5");
  host.click(kIdAutoRun);
  host.advance(5000);
  ASSERT_EQ(host.tickTimes.size(), 1u);

  host.click(kIdAutoRun);
  EXPECT_EQ(host.check(kIdAutoRun), kUnchecked);
  EXPECT_EQ(appState.autoRunChecked, 0);
  EXPECT_EQ(appState.autoRunIntervalMs, 5000u);  // kept
  EXPECT_FALSE(host.timerRunning());
  EXPECT_EQ(host.calls.back(), "killTimer 1110");
  host.advance(60000);
  EXPECT_EQ(host.tickTimes.size(), 1u);

  // Arming and unchecking are already in the log, so the failure is judged by whether this total
  // grows.
  const std::size_t timerCalls = countCalls(host, "setTimer") + countCalls(host, "killTimer");
  adapter.setFault(fault("silent"));
  host.click(kIdCodeSet);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(countCalls(host, "setTimer") + countCalls(host, "killTimer"), timerCalls);
  EXPECT_FALSE(host.timerRunning());
}

TEST_F(AutoRunTest, FailureBoxPausesTheTimerAndTheNextTickComesAPeriodAfterItCloses) {
  host.openDialog("");
  host.typeInto(kIdCodeField, kOneCode);
  host.typeInto(kIdSecondsField, "5");
  host.advance(1000);
  host.click(kIdAutoRun);
  adapter.setFault(fault("silent"));

  bool timerWhileOpen = true;
  std::size_t ticksWhileOpen = 0;
  // The action runs while the box is open and moves the same clock, so the outer advance ends at
  // 18000 instead of 6000.
  host.boxScript.push_back(BoxReply{kAnswerOk, [&] {
                                      timerWhileOpen = host.timerRunning();
                                      const std::size_t before = host.tickTimes.size();
                                      // Longer than two periods, so a timer left running would
                                      // tick here.
                                      host.advance(12000);  // the user reads the box for 12 s
                                      ticksWhileOpen = host.tickTimes.size() - before;
                                    }});
  host.advance(5000);  // the tick at 6000 fails; its box closes at 18000
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "ERR NO RESPONSE");
  EXPECT_EQ(host.boxes[0].openedAtMs, 6000u);
  EXPECT_FALSE(timerWhileOpen);
  EXPECT_EQ(ticksWhileOpen, 0u);
  EXPECT_TRUE(host.timerRunning());
  EXPECT_EQ(host.now(), 18000u);

  // Reaches 22999, one millisecond short of a full period after the box closed at 18000.
  host.advance(4999);
  EXPECT_EQ(host.tickTimes.size(), 1u);
  host.advance(1);
  EXPECT_EQ(host.tickTimes, (std::vector<std::uint64_t>{6000, 23000}));
  EXPECT_EQ(host.boxes.size(), 2u);  // a failure does not switch auto-run off

  const std::vector<std::string> aroundTheBox = {
      "killTimer 1110", "messageBox none ERR NO RESPONSE", "setTimer 1110 5000"};
  // These are the calls of the second failure, at 23000: the timer stops before the box opens and
  // starts again with a full period once it is closed.
  EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()), aroundTheBox);
}

TEST_F(AutoRunTest, UncheckingWhileAStatusBoxIsOpenLeavesTheTimerOff) {
  host.openDialog("");
  host.typeInto(kIdCodeField, kOneCode);
  host.typeInto(kIdSecondsField, "5");
  host.click(kIdAutoRun);
  adapter.setFault(fault("silent"));
  // The status box has no owner, so the dialog stays usable while it is open.
  bool clicked = false;
  // The click unchecks AUTORUN in the middle of the pause. Closing the box must then not start the
  // timer again, or the 60 seconds below would bring more ticks.
  host.boxScript.push_back(BoxReply{kAnswerOk, [&] { clicked = host.click(kIdAutoRun); }});
  host.advance(5000);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_FALSE(host.timerRunning());
  host.advance(60000);
  EXPECT_EQ(host.tickTimes.size(), 1u);
}

}  // namespace
