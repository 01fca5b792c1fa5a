// The API over the virtual adapter against the CLI on the same memory: the same search, the
// same bytes written, runs that take turns with the CLI's, and cancels that leave nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"
#include "tests/wire_cost.h"

namespace {

using nlohmann::json;

// Two consoles with the same memory: one for the CLI, one for the workbench.
class WorkbenchBesideCli : public ::testing::Test {
 protected:
  WorkbenchBesideCli() {
    writeFile(dir.file("cli.bin"), patternMemory());
    writeFile(dir.file("web.bin"), patternMemory());
    web = std::make_unique<WorkbenchProcess>(
        std::vector<std::string>{"--sim", dir.file("web.bin")},
        std::vector<std::string>{"--session", dir.file("web.search")}, dir.path().string());
  }

  // The "game" changes both consoles alike.
  void play(const std::string& codes) {
    writeFile(dir.file("game.cod"), codes);
    for (const char* ram : {"cli.bin", "web.bin"}) {
      ASSERT_EQ(runCli({"--sim", dir.file(ram), "set", dir.file("game.cod")}).exitStatus, 0);
    }
  }

  CliRun cliSearch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--sim", dir.file("cli.bin"), "search"});
    arguments.insert(arguments.end(), {"--session", dir.file("cli.search")});
    return runCli(arguments);
  }

  TempDir dir;
  std::unique_ptr<WorkbenchProcess> web;
};

TEST_F(WorkbenchBesideCli, SearchWalkGivesTheCliCandidatesAndSession) {
  play("301F1234,0003\r\n801F0200,1000\r\n");
  struct Step {
    std::vector<std::string> cli;
    json page;
    std::string game;  // played before the step
  };
  const Step steps[] = {
      {{"new", "--size", "16", "--range", "801F0000", "4000"},
       {{"size", "16"}, {"address", "801F0000"}, {"length", "4000"}},
       ""},
      // A new search with a first test replaces the session, as the CLI's does.
      {{"new", "--size", "16", "--range", "801F0000", "4000", "ge", "3"},
       {{"size", "16"},
        {"address", "801F0000"},
        {"length", "4000"},
        {"test", "ge"},
        {"value", "3"}},
       ""},
      {{"next", "dec"}, {{"test", "dec"}}, "801F1234,0002\r\n801F0200,0FF0\r\n"},
      {{"next", "unchanged", "--vs", "previous"}, {{"test", "unchanged"}}, ""},
      {{"next", "eq", "0x0FF0"}, {{"test", "eq"}, {"value", "0x0FF0"}}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.cli[0] + " " + step.page.dump());
    if (!step.game.empty()) play(step.game);
    ASSERT_EQ(cliSearch(step.cli).exitStatus, 0) << step.cli[0];
    const json run = web->run("/api/v1/search/" + step.cli[0], step.page.dump());
    ASSERT_EQ(run["state"], "done") << run.dump();
    EXPECT_EQ(readFile(dir.file("web.search")), readFile(dir.file("cli.search"))) << step.cli[0];
  }
  // Undo on either side leaves both alike again, and the page's table is `search list`.
  ASSERT_EQ(cliSearch({"undo"}).exitStatus, 0);
  ASSERT_EQ(web->run("/api/v1/search/undo")["state"], "done");
  EXPECT_EQ(readFile(dir.file("web.search")), readFile(dir.file("cli.search")));
  const CliRun list = cliSearch({"list", "--limit", "1000"});
  const json page =
      json::parse(web->get("/api/v1/search/candidates?start=0&count=1000&order=address").body);
  std::string addresses;
  for (const json& row : page["rows"]) addresses += row["address"].get<std::string>() + " ";
  std::string listed;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) listed += line.substr(0, 8) + " ";
  EXPECT_EQ(addresses, listed);
  EXPECT_EQ(page["total"], countOf(list.out, "\n"));
  // The terminal can take the next step on the page's session, and the page sees it.
  const CliRun terminal = runCli({"--sim", dir.file("web.bin"), "search", "next", "eq", "0x0FF0",
                                  "--session", dir.file("web.search")});
  ASSERT_EQ(terminal.exitStatus, 0) << terminal.err;
  EXPECT_EQ(json::parse(web->get("/api/v1/search").body)["candidates"], 1);
}

TEST_F(WorkbenchBesideCli, WritesLeaveTheMemoryThatUploadAndPokeLeave) {
  writeFile(dir.file("bytes.bin"), std::string("\x12\x34\xAB\xCD\xEF", 5));
  ASSERT_EQ(runCli({"--sim", dir.file("cli.bin"), "upload", "801F12FE", dir.file("bytes.bin")})
                .exitStatus,
            0);
  ASSERT_EQ(runCli({"--sim", dir.file("cli.bin"), "poke", "80000000", "0x7F"}).exitStatus, 0);
  EXPECT_EQ(
      web->run("/api/v1/memory/write", R"({"address":"801F12FE","bytes":"1234ABCDEF"})")["state"],
      "done");
  const HttpAnswer upload =
      web->post("/api/v1/memory/upload?address=80000000", "\x7F", "application/octet-stream");
  ASSERT_EQ(upload.status, 202);
  web->waitForRun(json::parse(upload.body)["id"].get<std::uint64_t>());
  EXPECT_EQ(readFile(dir.file("web.bin")), readFile(dir.file("cli.bin")));

  // A read gives what dump gives, as hex and as the download's bytes.
  ASSERT_EQ(runCli({"--sim", dir.file("cli.bin"), "dump", "801F12F0", "120", dir.file("dump.bin")})
                .exitStatus,
            0);
  const json read = web->run("/api/v1/memory/read", R"({"address":"801F12F0","length":"120"})");
  ASSERT_EQ(read["state"], "done");
  const HttpAnswer data =
      web->get("/api/v1/runs/" + std::to_string(read["id"].get<int>()) + "/data");
  EXPECT_EQ(data.body, readFile(dir.file("dump.bin")));
  EXPECT_EQ(read["result"]["hex"].get<std::string>().substr(28, 10), "1234ABCDEF");
}

TEST_F(WorkbenchBesideCli, CancelledStepLeavesMemoryAndSessionAsTheyWere) {
  ASSERT_EQ(web->run("/api/v1/search/new", "{}")["state"], "done");
  const std::string session = readFile(dir.file("web.search"));
  const std::string memory = readFile(dir.file("web.bin"));
  const HttpAnswer started = web->post("/api/v1/search/next", R"({"test":"unchanged"})");
  ASSERT_EQ(started.status, 202);
  const auto id = json::parse(started.body)["id"].get<std::uint64_t>();
  ASSERT_TRUE(web->waitForFirstBlock(id));
  EXPECT_EQ(web->post("/api/v1/runs/" + std::to_string(id) + "/cancel", "").status, 200);
  const json run = web->waitForRun(id);
  EXPECT_EQ(run["state"], "cancelled");
  EXPECT_LT(run["blocksDone"], 8192);
  EXPECT_EQ(readFile(dir.file("web.search")), session);
  EXPECT_EQ(readFile(dir.file("web.bin")), memory);
  // A queued run is dropped before it starts.
  const HttpAnswer first = web->post("/api/v1/search/next", R"({"test":"unchanged"})");
  const HttpAnswer second =
      web->post("/api/v1/memory/write", R"({"address":"80000000","bytes":"00"})");
  const auto secondId = json::parse(second.body)["id"].get<std::uint64_t>();
  EXPECT_EQ(json::parse(second.body)["state"], "queued");
  web->post("/api/v1/runs/" + std::to_string(secondId) + "/cancel", "");
  web->post("/api/v1/runs/" + std::to_string(json::parse(first.body)["id"].get<int>()) + "/cancel",
            "");
  EXPECT_EQ(web->waitForRun(secondId)["state"], "cancelled");
  EXPECT_EQ(readFile(dir.file("web.bin")), memory);
}

TEST_F(WorkbenchBesideCli, AStepValueTheSessionCannotHoldIs400AndStartsNoRun) {
  ASSERT_EQ(web->run("/api/v1/search/new", R"({"size":"8"})")["state"], "done");
  const std::string session = readFile(dir.file("web.search"));
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {R"({"test":"eq","value":"zzz"})", "search next: VALUE 'zzz'"},
      {R"({"test":"eq","value":"256"})", "does not fit 8"},
      {R"({"test":"lt","value":"-1"})", "search next: VALUE '-1'"},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = web->post("/api/v1/search/next", c.body);
    EXPECT_EQ(answer.status, 400) << c.body << " -> " << answer.body;
    const json reply = json::parse(answer.body, nullptr, false);
    EXPECT_NE(reply.value("error", "").find(c.message), std::string::npos) << answer.body;
  }
  EXPECT_EQ(web->get("/api/v1/runs/current").body, "null");
  EXPECT_EQ(readFile(dir.file("web.search")), session);
  // A value the 8-bit session holds still makes its step.
  EXPECT_EQ(web->run("/api/v1/search/next", R"({"test":"eq","value":"0"})")["state"], "done");
}

TEST_F(WorkbenchBesideCli, TakesTurnsWithACliRunOnTheSameMemoryFile) {
  // A dump of all memory holds the memory file for its whole read; the page's read waits,
  // says that another program has the adapter, and then runs.
  const pid_t dump =
      startCli({"--sim", dir.file("web.bin"), "dump", "80000000", "200000", dir.file("all.bin")},
               dir.file("dump.out"), dir.file("dump.err"));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const HttpAnswer started =
      web->post("/api/v1/memory/read", R"({"address":"80000000","length":"10"})");
  const auto id = json::parse(started.body)["id"].get<std::uint64_t>();
  bool sawWaiting = false;
  json run;
  for (;;) {
    run = json::parse(web->get("/api/v1/runs/" + std::to_string(id)).body);
    sawWaiting = sawWaiting || run["waitingForPort"].get<bool>();
    if (run["state"] != "queued" && run["state"] != "running") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(waitForExit(dump, std::chrono::seconds(60)), 0) << readFile(dir.file("dump.err"));
  EXPECT_EQ(run["state"], "done");
  EXPECT_TRUE(sawWaiting);
}

TEST_F(WorkbenchBesideCli, SigtermDuringARunEndsItBetweenConversationsAndSavesNothingHalfDone) {
  const HttpAnswer started = web->post("/api/v1/search/new", "{}");
  const auto id = json::parse(started.body)["id"].get<std::uint64_t>();
  ASSERT_TRUE(web->waitForFirstBlock(id));
  EXPECT_EQ(web->stop(), 0);
  EXPECT_NE(web->errText().find("web: stopped by SIGTERM"), std::string::npos) << web->errText();
  EXPECT_FALSE(std::filesystem::exists(dir.file("web.search")));
  // The memory file is free again at once.
  EXPECT_EQ(runCli({"--sim", dir.file("web.bin"), "peek", "80000000"}).exitStatus, 0);
}

TEST_F(WorkbenchBesideCli, AdapterPartChecksThePortItIsGiven) {
  EXPECT_EQ(web->run("/api/v1/adapter/check")["result"]["status"], "OK");
  EXPECT_EQ(web->post("/api/v1/adapter", R"({"port":"278"})").status, 200);
  EXPECT_EQ(json::parse(web->get("/api/v1/state").body)["adapter"]["port"], "278");
  // The virtual adapter answers at 378 only.
  const json check = web->run("/api/v1/adapter/check");
  EXPECT_EQ(check["result"]["status"], "ERR NO RESPONSE");
  // A read at a port with no adapter fails with the CLI's words for it.
  const json read = web->run("/api/v1/memory/read", R"({"address":"801F0000","length":"10"})");
  EXPECT_EQ(read["state"], "failed");
  EXPECT_EQ(read["error"],
            "port 0278: no virtual adapter at 0x278; memory read: read pass, block 801F0000: ERR "
            "NO RESPONSE");
}

// A cheat list of another tool as the Codes part shows it: named cheats, switched as the list
// had them, with the reason of those that cannot run here.
const char kRetroArchList[] =
    "cheats = 3\n\n"
    "cheat0_desc = \"Lives\"\ncheat0_code = \"301F1234 0009\"\ncheat0_enable = true\n\n"
    "cheat1_desc = \"Speed (L1)\"\ncheat1_code = \"D4000000 0004+801F2000 0001\"\n"
    "cheat1_enable = true\n\n"
    "cheat2_desc = \"Money\"\ncheat2_code = \"801F1300 967F+801F1302 0098\"\n"
    "cheat2_enable = false\n";

TEST_F(WorkbenchBesideCli, ApplyOnceLeavesTheMemoryThatSetLeavesWithTheSavedFile) {
  const HttpAnswer opened =
      web->post("/api/v1/codes/open?name=game.cht", kRetroArchList, "application/octet-stream");
  ASSERT_EQ(opened.status, 200) << opened.body;
  json list = json::parse(opened.body);
  EXPECT_EQ(list["format"], "retroarch");
  ASSERT_EQ(list["cheats"].size(), 3u);
  EXPECT_EQ(list["cheats"][0]["name"], "Lives");
  EXPECT_EQ(list["cheats"][0]["lines"], json::array({"301F1234,0009"}));
  EXPECT_TRUE(list["cheats"][0]["enabled"].get<bool>());
  EXPECT_FALSE(list["cheats"][1]["enabled"].get<bool>());
  EXPECT_NE(list["cheats"][1]["reason"].get<std::string>(), "");
  EXPECT_EQ(list["cheats"][2]["reason"], "");

  // Money switched on, Lives off and on again, a cheat added: the list as the page sends it.
  list["cheats"][2]["enabled"] = true;
  list["cheats"][0]["enabled"] = false;
  ASSERT_EQ(replaceList(*web, "codes", list["cheats"]).status, 200);
  list["cheats"][0]["enabled"] = true;
  list["cheats"].push_back({{"name", "Timer"}, {"enabled", true}, {"lines", {"801F0200,0123"}}});
  const HttpAnswer replaced = replaceList(*web, "codes", list["cheats"]);
  ASSERT_EQ(replaced.status, 200) << replaced.body;

  const json applied = web->run("/api/v1/codes/apply");
  ASSERT_EQ(applied["state"], "done") << applied.dump();
  EXPECT_EQ(applied["result"]["records"], 4);  // 301F1234, two of money, the timer

  // The code file the page saves, set by the CLI on the other console, leaves the same memory.
  const HttpAnswer saved = web->get("/api/v1/codes/file?format=code");
  ASSERT_EQ(saved.status, 200);
  EXPECT_NE(saved.body.find("\r\n"), std::string::npos);
  EXPECT_NE(saved.body.find("#"), std::string::npos);  // the speed cheat, commented out
  writeFile(dir.file("saved.cod"), saved.body);
  ASSERT_EQ(runCli({"--sim", dir.file("cli.bin"), "set", dir.file("saved.cod")}).exitStatus, 0);
  EXPECT_EQ(readFile(dir.file("web.bin")), readFile(dir.file("cli.bin")));
  const std::string memory = readFile(dir.file("web.bin"));
  EXPECT_EQ(static_cast<unsigned char>(memory[0x1F1234]), 0x09);
  EXPECT_EQ(static_cast<unsigned char>(memory[0x1F1300]), 0x7F);
  EXPECT_NE(static_cast<unsigned char>(memory[0x1F2000]), 0x01);  // the cheat that cannot run

  // Exported as the other tools' lists, downloaded by the browser.
  const HttpAnswer retroarch = web->get("/api/v1/codes/file?format=retroarch");
  EXPECT_NE(retroarch.body.find("cheat3_desc = \"Timer\""), std::string::npos) << retroarch.body;
  EXPECT_NE(web->get("/api/v1/codes/file?format=duckstation").body.find("[Timer]"),
            std::string::npos);
  EXPECT_EQ(web->get("/api/v1/codes/file?format=epsxe").status, 400);
}

TEST_F(WorkbenchBesideCli, RepeatKeepsApplyingAndGoesOnAfterAFailedRun) {
  const json cheats =
      json::array({{{"name", "lives"}, {"enabled", true}, {"lines", {"301F1234,0009"}}}});
  ASSERT_EQ(replaceList(*web, "codes", cheats).status, 200);
  ASSERT_EQ(web->post("/api/v1/codes/repeat", R"({"every":"0.1"})").status, 200);
  auto lives = [&] { return static_cast<unsigned char>(readFile(dir.file("web.bin"))[0x1F1234]); };
  auto repeat = [&] { return json::parse(web->get("/api/v1/codes").body)["repeat"]; };
  ASSERT_TRUE(waitUntil([&] { return lives() == 9; }, std::chrono::seconds(30)));
  // The game takes a life; the next period puts it back.
  ASSERT_EQ(runCli({"--sim", dir.file("web.bin"), "poke", "801F1234", "2"}).exitStatus, 0);
  EXPECT_TRUE(waitUntil([&] { return lives() == 9; }, std::chrono::seconds(30)));
  // A port without an adapter: the periods fail, say why, and go on.
  ASSERT_EQ(web->post("/api/v1/adapter", R"({"port":"278"})").status, 200);
  EXPECT_TRUE(waitUntil(
      [&] {
        return repeat()["lastResult"].get<std::string>().find("ERR NO RESPONSE") !=
               std::string::npos;
      },
      std::chrono::seconds(30)))
      << repeat().dump();
  ASSERT_EQ(web->post("/api/v1/adapter", R"({"port":"378"})").status, 200);
  ASSERT_EQ(runCli({"--sim", dir.file("web.bin"), "poke", "801F1234", "2"}).exitStatus, 0);
  EXPECT_TRUE(waitUntil([&] { return lives() == 9 && repeat()["lastResult"] == "OK"; },
                        std::chrono::seconds(30)));
  // Stopped: the game's change stays.
  ASSERT_EQ(web->post("/api/v1/codes/repeat", R"({"every":null})").status, 200);
  ASSERT_TRUE(waitUntil([&] { return web->get("/api/v1/runs/current").body == "null"; },
                        std::chrono::seconds(30)));
  ASSERT_EQ(runCli({"--sim", dir.file("web.bin"), "poke", "801F1234", "2"}).exitStatus, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(lives(), 2);
  EXPECT_EQ(web->post("/api/v1/codes/repeat", R"({"every":"0.01"})").status, 400);
}

// Switching a cheat off while repeating, with "restore on switch-off" set, puts back the bytes
// it changed as they were before its first application, but for a byte another cheat that is
// still on writes too; without it they stay as the cheat left them. Byte-exact as in whole
// blocks: the first application reads what the cheat changes either way.
TEST_F(WorkbenchBesideCli, SwitchOffWhileRepeatingPutsTheCheatsBytesBackWhenAsked) {
  const std::string before = patternMemory();
  auto byteAt = [&](std::size_t offset) {
    return static_cast<unsigned char>(readFile(dir.file("web.bin"))[offset]);
  };
  auto list = [](bool lives, bool ammo) {
    return json::array({{{"name", "lives"}, {"enabled", lives}, {"lines", {"301F1234,0009"}}},
                        {{"name", "ammo"}, {"enabled", ammo}, {"lines", {"801F2000,1234"}}},
                        {{"name", "shield"}, {"enabled", true}, {"lines", {"301F2001,0077"}}}});
  };

  EXPECT_EQ(web->post("/api/v1/codes/restore", R"({"restore":"yes"})").status, 400);
  EXPECT_EQ(web->post("/api/v1/codes/restore", "{}").status, 400);
  const struct {
    bool wholeBlocks;
    bool restore;
  } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const auto [wholeBlocks, restore] : cases) {
    SCOPED_TRACE(std::string(wholeBlocks ? "whole blocks, " : "byte-exact, ") +
                 (restore ? "restore on" : "restore off"));
    writeFile(dir.file("web.bin"), before);
    ASSERT_EQ(
        web->post("/api/v1/codes/whole-blocks", json{{"wholeBlocks", wholeBlocks}}.dump()).status,
        200);
    const HttpAnswer set = web->post("/api/v1/codes/restore", json{{"restore", restore}}.dump());
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(json::parse(set.body)["restoreOnSwitchOff"], restore);
    ASSERT_EQ(replaceList(*web, "codes", list(true, true)).status, 200);
    ASSERT_EQ(web->post("/api/v1/codes/repeat", R"({"every":"0.1"})").status, 200);
    ASSERT_TRUE(waitUntil(
        [&] {
          return byteAt(0x1F1234) == 0x09 && byteAt(0x1F2000) == 0x34 && byteAt(0x1F2001) == 0x77;
        },
        std::chrono::seconds(30)));

    const json lifeOff = json::parse(replaceList(*web, "codes", list(false, true)).body);
    if (restore) {
      ASSERT_TRUE(lifeOff["restoreRun"].is_object()) << lifeOff.dump();
      const json run = web->waitForRun(lifeOff["restoreRun"]["id"].get<std::uint64_t>());
      EXPECT_EQ(run["state"], "done") << run.dump();
      EXPECT_EQ(run["kind"], "codes-restore");
      EXPECT_EQ(run["result"], json({{"bytes", 1}, {"blocks", 1}}));
    } else {
      EXPECT_TRUE(lifeOff["restoreRun"].is_null()) << lifeOff.dump();
    }
    // A few periods later the other cheats still hold, and the switched-off one stays put.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(byteAt(0x1F1234), restore ? static_cast<unsigned char>(before[0x1F1234]) : 0x09);
    EXPECT_EQ(byteAt(0x1F2000), 0x34);

    const json ammoOff = json::parse(replaceList(*web, "codes", list(false, false)).body);
    if (restore) {
      // Only the ammo's low byte: the shield, still on, writes the high one.
      const json run = web->waitForRun(ammoOff["restoreRun"]["id"].get<std::uint64_t>());
      EXPECT_EQ(run["result"], json({{"bytes", 1}, {"blocks", 1}})) << run.dump();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(byteAt(0x1F2000), restore ? static_cast<unsigned char>(before[0x1F2000]) : 0x34);
    // The shield, still on, keeps the byte it shares with the ammo.
    EXPECT_EQ(byteAt(0x1F2001), 0x77);
    EXPECT_EQ(byteAt(0x1F1234), restore ? static_cast<unsigned char>(before[0x1F1234]) : 0x09);

    ASSERT_EQ(web->post("/api/v1/codes/repeat", R"({"every":null})").status, 200);
    ASSERT_TRUE(waitUntil([&] { return web->get("/api/v1/runs/current").body == "null"; },
                          std::chrono::seconds(30)));
  }
}

// Watch periods through the page read only the entries' bytes and write only where a frozen
// value does not hold: with every frozen value holding, a period is one conversation of a
// command per entry, as watch --list's, and has no write conversation.
TEST(WorkbenchWatch, PeriodsReadOnlyTheirBytesAndWriteOnlyWhereAFrozenValueDoesNotHold) {
  TempDir dir;
  writeFile(dir.file("ram.bin"), std::string(kMemoryImageSize, '\0'));
  writeFile(dir.file("game.cod"), "301F1234,0003\r\n801F2000,03E8\r\n");
  ASSERT_EQ(runCli({"--sim", dir.file("ram.bin"), "set", dir.file("game.cod")}).exitStatus, 0);
  auto tracedPeriod = [&](const json& entries, std::string& trace) {
    WorkbenchProcess web({"--sim", dir.file("ram.bin"), "--trace", dir.file("trace.txt")}, {},
                         dir.path().string());
    const HttpAnswer set = replaceList(web, "watch", entries);
    if (set.status != 200) return json{{"error", set.body}};
    const json run = web.run("/api/v1/watch/period");
    const json list = json::parse(web.get("/api/v1/watch").body);
    EXPECT_EQ(web.stop(), 0);
    trace = readFile(dir.file("trace.txt"));
    return json{{"run", run}, {"list", list}};
  };
  const json threeBlocks = json::array({
      {{"address", "801F1234"}, {"size", "8"}, {"name", "Lives"}, {"frozen", "3"}},
      {{"address", "801F2000"}, {"size", "16s"}, {"name", "Hit points"}, {"frozen", nullptr}},
      {{"address", "80100100"}, {"size", "32"}, {"name", "Score"}},
  });
  std::string trace;
  const json held = tracedPeriod(threeBlocks, trace);
  ASSERT_EQ(held["run"]["state"], "done") << held.dump();
  EXPECT_EQ(held["run"]["result"]["blocksRead"], 3);
  EXPECT_EQ(held["run"]["result"]["blocksWritten"], 0);
  EXPECT_EQ(countOf(trace, "\n"), kPortSelectionAccesses + conversationAccesses({1, 2, 4}));
  EXPECT_EQ(held["list"]["entries"][0]["current"], 3);
  EXPECT_EQ(held["list"]["entries"][1]["current"], 1000);
  EXPECT_EQ(held["list"]["entries"][1]["hex"], "03E8");

  // The game took a life: the period writes that one block back, verified, and no other.
  json lost = threeBlocks;
  lost[0]["frozen"] = "9";
  const json written = tracedPeriod(lost, trace);
  ASSERT_EQ(written["run"]["state"], "done") << written.dump();
  EXPECT_EQ(written["run"]["result"]["blocksWritten"], 1);
  const std::string memory = readFile(dir.file("ram.bin"));
  EXPECT_EQ(memory[0x1F1234], 9);
  EXPECT_EQ(countOf(trace, "\n"), kPortSelectionAccesses + conversationAccesses({1, 2, 4}) +
                                      conversationAccesses({1, 1}));

  // A bad entry is refused as a bad line of a file would be, and nothing runs.
  const json bad = json::array({{{"address", "801F1235"}, {"size", "16"}, {"name", "odd"}}});
  EXPECT_NE(tracedPeriod(bad, trace)["error"].get<std::string>().find("entries[0]: "),
            std::string::npos);
}

TEST_F(WorkbenchBesideCli, AWatchListFileOpensAndSavesAsTheWatchListFormat) {
  const std::string file = "# lives and score\r\n801F1234 8 Lives = 9\r\n80100100 32s Score\r\n";
  const HttpAnswer opened = web->post("/api/v1/watch/open?name=game.watch", file, "text/plain");
  ASSERT_EQ(opened.status, 200) << opened.body;
  const json list = json::parse(opened.body);
  ASSERT_EQ(list["entries"].size(), 2u);
  EXPECT_EQ(list["entries"][0]["frozen"], 9);
  EXPECT_EQ(list["entries"][1]["size"], "32s");
  EXPECT_EQ(web->get("/api/v1/watch/file").body, "801F1234 8 Lives = 9\n80100100 32s Score\n");
  const HttpAnswer bad = web->post("/api/v1/watch/open?name=game.watch",
                                   "801F1234 8 ok\n801F1234 12 bad\n", "text/plain");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(json::parse(bad.body)["error"].get<std::string>().find("game.watch:2: "),
            std::string::npos)
      << bad.body;
}

TEST_F(WorkbenchBesideCli, AnEditedCheatThatIsNoCodeCannotBeSwitchedOn) {
  const json cheats =
      json::array({{{"name", "typo"}, {"enabled", true}, {"lines", {"801F12340009"}}},
                   {{"name", "ok"}, {"enabled", true}, {"lines", {"301F1234,0009"}}}});
  const json list = json::parse(replaceList(*web, "codes", cheats).body);
  EXPECT_FALSE(list["cheats"][0]["enabled"].get<bool>());
  EXPECT_EQ(list["cheats"][0]["reason"], "not a code line: 801F12340009");
  EXPECT_TRUE(list["cheats"][1]["enabled"].get<bool>());
  for (const char* cheatsText :
       {R"({})", R"([{"name":1,"lines":[]}])", R"([{"name":"a","lines":[1]}])", "null"}) {
    EXPECT_EQ(replaceList(*web, "codes", json::parse(cheatsText)).status, 400) << cheatsText;
  }
}

}  // namespace
