// The Codes part's two ways of applying once: byte-exact (the start) and in whole blocks, as the
// window's CODE SET, against the memory file and the wire as `set --exact` and `set` move them.
// (Repeated beside a running game: web_sim_game_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"
#include "tests/wire_cost.h"

namespace {

using nlohmann::json;

constexpr std::uint64_t kPortSelection = kPortSelectionAccesses;

// Lives put, a bit ORed in (the pattern memory's byte 801F1290 is DD: bit 1 is clear), and a
// word put when the counter's low byte is past 0 (it is 6D): the codes look at 801F1280 and
// 801F1290, 15 bytes apart, and write 801F1234, 801F1284-85 and 801F1290, all in one block.
const json kCheats = json::array({
    {{"name", "lives"}, {"enabled", true}, {"lines", {"301F1234,0009"}}},
    {{"name", "flag"}, {"enabled", true}, {"lines", {"321F1290,0002"}}},
    {{"name", "bonus"}, {"enabled", true}, {"lines", {"E31F1280,0000", "801F1284,1234"}}},
});
const char kCodeFile[] = "301F1234,0009\r\n321F1290,0002\r\nE31F1280,0000\r\n801F1284,1234\r\n";

std::uint64_t traceLines(const std::string& trace) {
  return static_cast<std::uint64_t>(std::count(trace.begin(), trace.end(), '\n'));
}

TEST(WorkbenchApply, ApplyOnceMovesWhatSetMovesByteExactOrInWholeBlocks) {
  const struct {
    const char* name;
    std::optional<bool> wholeBlocks;  // POSTed to codes/whole-blocks before the apply
    std::vector<std::string> setOptions;
    json result;
    std::uint64_t accesses;
  } cases[] = {
      // One read command over both looked-at bytes and the gap between; three write commands
      // in one conversation.
      {"byte-exact from the start",
       std::nullopt,
       {"--exact"},
       {{"records", 4}, {"bytesRead", 2}, {"bytesWritten", 4}},
       kPortSelection + conversationAccesses({17}) + conversationAccesses({1, 2, 1})},
      {"whole blocks",
       true,
       {},
       {{"records", 4}, {"blocks", 1}},
       kPortSelection + 2 * kBlockConversationAccesses},
      {"byte-exact again",
       false,
       {"--exact"},
       {{"records", 4}, {"bytesRead", 2}, {"bytesWritten", 4}},
       kPortSelection + conversationAccesses({17}) + conversationAccesses({1, 2, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("web.bin"), patternMemory());
    writeFile(dir.file("cli.bin"), patternMemory());
    writeFile(dir.file("codes.cod"), kCodeFile);
    {
      WorkbenchProcess web({"--sim", dir.file("web.bin"), "--trace", dir.file("web.trace")}, {},
                           dir.path().string());
      if (c.wholeBlocks) {
        const HttpAnswer set =
            web.post("/api/v1/codes/whole-blocks", json{{"wholeBlocks", *c.wholeBlocks}}.dump());
        ASSERT_EQ(set.status, 200) << set.body;
        EXPECT_EQ(json::parse(set.body)["wholeBlocks"], *c.wholeBlocks);
      }
      ASSERT_EQ(replaceList(web, "codes", kCheats).status, 200);
      EXPECT_EQ(json::parse(web.get("/api/v1/codes").body)["repeat"]["wholeBlocks"],
                c.wholeBlocks.value_or(false));
      const json applied = web.run("/api/v1/codes/apply");
      ASSERT_EQ(applied["state"], "done") << applied.dump();
      EXPECT_EQ(applied["result"], c.result);
      EXPECT_EQ(web.stop(), 0);
    }
    EXPECT_EQ(traceLines(readFile(dir.file("web.trace"))), c.accesses);

    std::vector<std::string> set = {"--sim", dir.file("cli.bin"), "set", dir.file("codes.cod")};
    set.insert(set.end(), c.setOptions.begin(), c.setOptions.end());
    ASSERT_EQ(runCli(set).exitStatus, 0);
    const std::string memory = readFile(dir.file("web.bin"));
    EXPECT_TRUE(memory == readFile(dir.file("cli.bin"))) << "not the memory set leaves";
    EXPECT_EQ(static_cast<std::uint8_t>(memory[0x1F1290]), 0xDF);
    EXPECT_EQ(memory.substr(0x1F1284, 2), "\x34\x12");
  }
}

TEST(WorkbenchApply, TheSwitchTakesOnlyTrueOrFalse) {
  TempDir dir;
  writeFile(dir.file("web.bin"), patternMemory());
  WorkbenchProcess web({"--sim", dir.file("web.bin")}, {}, dir.path().string());
  const struct {
    const char* body;
    const char* error;
  } rows[] = {
      {"{}", "wholeBlocks: missing"},
      {R"({"wholeBlocks":"yes"})", "wholeBlocks: must be true or false"},
      {R"({"wholeBlocks":1})", "wholeBlocks: must be true or false"},
      {"[true]", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    const HttpAnswer answer = web.post("/api/v1/codes/whole-blocks", row.body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(json::parse(answer.body).value("error", "").find(row.error), std::string::npos)
        << answer.body;
  }
  EXPECT_EQ(json::parse(web.get("/api/v1/codes").body)["repeat"]["wholeBlocks"], false);
}

}  // namespace
