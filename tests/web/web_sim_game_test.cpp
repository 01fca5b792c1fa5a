// The Watch part beside a running game in the virtual console, through HTTP as the page drives
// it: a watched value set (a verified memory/write of its bytes) and a watch period that puts
// a frozen value back, both in the block of a counter the game counts up at every
// conversation. In spans neither sets the counter back and no read-back fails; in whole blocks
// every write puts back the block as it was read a conversation earlier, one increment lost
// at each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"

namespace {

using nlohmann::json;

constexpr std::size_t kLives = 0x1F1234;
constexpr std::size_t kScore = 0x1F1238;
constexpr std::size_t kCounter = 0x1F1280;
constexpr int kRounds = 8;

std::uint32_t littleEndianAt(const std::string& memory, std::size_t offset, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(memory[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

// "..., 123 game ticks" of the -v report at the end.
std::uint64_t gameTicksReported(const std::string& err) {
  const std::size_t at = err.find(" game ticks");
  if (at == std::string::npos) return 0;
  return std::stoull(err.substr(err.rfind(", ", at) + 2));
}

// The score's value in round `round`, as the page sends a 16-bit value: little-endian hex.
std::uint32_t scoreOfRound(int round) {
  return 0x1200 + static_cast<std::uint32_t>(round) * 0x0111;
}
std::string scoreBytes(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X", value & 0xFF, value >> 8 & 0xFF);
  return text;
}

TEST(WorkbenchBesideAGame, SettingAWatchedValueAndFreezingKeepEveryIncrementOnlyInSpans) {
  const struct {
    const char* what;
    bool wholeBlocks;
  } cases[] = {{"spans", false}, {"--whole-blocks", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("ram.bin"), std::string(kMemoryImageSize, '\0'));
    std::vector<std::string> before = {"--sim", dir.file("ram.bin"), "-v", "--sim-game",
                                       "counter:801F1280,lives:801F1234:1"};
    if (c.wholeBlocks) before.push_back("--whole-blocks");
    WorkbenchProcess web(before, {}, dir.path().string());
    const json entries = json::array({
        {{"address", "801F1234"}, {"size", "8"}, {"name", "Lives"}, {"frozen", "9"}},
        {{"address", "801F1238"}, {"size", "16"}, {"name", "Score"}},
        {{"address", "801F1280"}, {"size", "32"}, {"name", "Counter"}},
    });
    ASSERT_EQ(replaceList(web, "watch", entries).status, 200);

    std::vector<std::uint32_t> countsSeen;
    int writeRuns = 0;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // The score set as the Watch part sets a value: a memory/write of its bytes.
      const json set =
          web.run("/api/v1/memory/write",
                  json{{"address", "801F1238"}, {"bytes", scoreBytes(scoreOfRound(round))}}.dump());
      ++writeRuns;
      EXPECT_EQ(set["state"], "done") << set.dump();
      // The game has taken a life at every conversation since: the period puts it back.
      const json period = web.run("/api/v1/watch/period");
      ++writeRuns;
      if (!c.wholeBlocks) {
        ASSERT_EQ(period["state"], "done") << period.dump();
        EXPECT_EQ(period["result"]["blocksWritten"], 1);
        const json list = json::parse(web.get("/api/v1/watch").body);
        EXPECT_EQ(list["entries"][0]["current"], 9);
        EXPECT_EQ(list["entries"][1]["current"], scoreOfRound(round));
        countsSeen.push_back(list["entries"][2]["current"].get<std::uint32_t>());
      } else {
        // In whole blocks the read-back is a conversation of its own, and the game takes a
        // life at its start: a true miss of the byte written, never a byte of the game's.
        EXPECT_EQ(period["state"], "failed") << period.dump();
        EXPECT_NE(period["error"].get<std::string>().find("verify failed at 801F1234"),
                  std::string::npos)
            << period.dump();
      }
    }
    ASSERT_EQ(web.stop(), 0);
    const std::string err = web.errText();
    const std::uint64_t ticks = gameTicksReported(err);
    ASSERT_GT(ticks, 0u) << err;
    const std::string memory = readFile(dir.file("ram.bin"));
    const std::uint32_t counter = littleEndianAt(memory, kCounter, 4);
    EXPECT_EQ(littleEndianAt(memory, kScore, 2), scoreOfRound(kRounds - 1));
    if (c.wholeBlocks) {
      // Each write put back the block as read a conversation before.
      EXPECT_EQ(counter, ticks - static_cast<std::uint64_t>(writeRuns)) << ticks << " ticks";
      continue;
    }
    EXPECT_EQ(counter, ticks) << err;
    EXPECT_EQ(static_cast<unsigned char>(memory[kLives]), 9);
    // A round is three conversations: the value written and read back in one, the period's
    // read in the next (the counter as the period shows it) and its write with the read-back
    // in the last.
    ASSERT_EQ(countsSeen.size(), static_cast<std::size_t>(kRounds));
    for (std::size_t n = 0; n < countsSeen.size(); ++n) {
      EXPECT_EQ(countsSeen[n], 3 * n + 2) << "period " << n;
    }
    EXPECT_EQ(err.find("verify failed"), std::string::npos) << err;
  }
}

}  // namespace
