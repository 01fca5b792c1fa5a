// The code view and "who writes this?" through HTTP, on the test game compiled for the console's
// processor in the virtual console's memory: the listing is disasm's, the hits are xref's with
// the lines it prints, the source of the scan is the one the session and the reads leave, and a
// nop code made from a hit is patch's and turns the store into nop once applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "tests/cli/cli_process.h"
#include "tests/code_analysis/compiled_game.h"
#include "tests/code_analysis/compiled_game_suite.h"
#include "tests/web/workbench_client.h"

namespace {

using compiled_game::CompiledGame;
using nlohmann::json;

std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The references of an xref run as `zekucode-cli xref` prints them: the instructions before
// each, indented, then "> " and its line, then a blank line.
std::string cliText(const json& references) {
  std::string text;
  for (const json& reference : references) {
    for (const json& line : reference["context"]) text += "  " + line.get<std::string>() + "\n";
    text += "> " + reference["line"].get<std::string>() + "\n\n";
  }
  return text;
}

class WorkbenchOnCompiledGame : public CompiledGameSuite {
 protected:
  void SetUp() override {
    CompiledGameSuite::SetUp();
    if (!haveGames()) return;
    std::filesystem::copy_file(game().imagePath, ram());
    web_ = std::make_unique<WorkbenchProcess>(
        std::vector<std::string>{"--sim", ram()},
        std::vector<std::string>{"--session", dir_.file("web.search")}, dir_.path().string());
  }

  const CompiledGame& game() const { return optimised(); }
  std::string ram() const { return dir_.file("ram.bin"); }
  std::string lives() const { return hex8(game().symbol("lives").address); }

  json xref(const std::string& address, const std::string& size, bool readAgain = false) const {
    const json body = {{"address", address}, {"size", size}, {"read", readAgain}};
    return web_->run("/api/v1/memory/xref", body.dump());
  }

  std::uint32_t memoryWord(std::uint32_t address) const {
    const std::string memory = readFile(ram());
    return static_cast<std::uint32_t>(getLittleEndian(
        reinterpret_cast<const std::uint8_t*>(memory.data()) + (address - 0x80000000u), 4));
  }

  // The code file that patch makes from the memory file as it is now.
  std::string patchCode(std::uint32_t address) const {
    const CliRun patch = runCli({"patch", hex8(address), "nop", "--image", ram()});
    EXPECT_EQ(patch.exitStatus, 0) << patch.err;
    return patch.out;
  }

  TempDir dir_;
  std::unique_ptr<WorkbenchProcess> web_;
};

TEST_F(WorkbenchOnCompiledGame, XrefOfEveryVariableIsWhatTheCliPrints) {
  for (const CompiledGame& each : games_) {
    SCOPED_TRACE(each.elfPath);
    const std::string image = readFile(each.imagePath);
    const HttpAnswer upload =
        web_->post("/api/v1/memory/upload?address=80000000", image, "application/octet-stream");
    ASSERT_EQ(upload.status, 202) << upload.body;
    ASSERT_EQ(web_->waitForRun(json::parse(upload.body)["id"].get<std::uint64_t>())["state"],
              "done");
    bool first = true;
    for (const std::string& name : compiled_game::variableNames(each)) {
      const compiled_game::Symbol& variable = each.symbol(name);
      const std::uint32_t bytes = variable.size >= 4 ? 4 : variable.size;
      const std::string size = std::to_string(bytes * 8);
      // The first scan reads all of memory; the others scan that read again.
      const json run = xref(hex8(variable.address), size, first);
      ASSERT_EQ(run["state"], "done") << run.dump();
      EXPECT_EQ(run["result"]["source"], first ? "read" : "full-read") << name;
      EXPECT_EQ(run["blocksTotal"].get<int>() > 0, first) << name;
      first = false;

      const CliRun cli =
          runCli({"xref", hex8(variable.address), "--size", size, "--image", each.imagePath});
      ASSERT_EQ(cli.exitStatus, 0) << cli.err;
      const json& result = run["result"];
      EXPECT_EQ(cliText(result["references"]), cli.out) << name;
      EXPECT_EQ(result["gp"]["value"], hex8(each.symbol("_gp").address));
      EXPECT_EQ(result["gp"]["timesSet"], 1);
      EXPECT_EQ(result["address"], hex8(variable.address));
      EXPECT_EQ(result["size"], size);
      for (const json& reference : result["references"]) {
        // Loads and stores get a nop code; a base is no access to put a nop over.
        EXPECT_EQ(reference.contains("nop"), reference["kind"] != "base") << reference.dump();
        EXPECT_EQ(reference["line"].get<std::string>().rfind(
                      reference["address"].get<std::string>() + "  " +
                          reference["word"].get<std::string>() + "  " +
                          reference["instruction"].get<std::string>(),
                      0),
                  0u)
            << reference.dump();
      }
    }
  }
}

TEST_F(WorkbenchOnCompiledGame, XrefScansTheSessionsWholeFirstScanElseTheLastFullRead) {
  const std::uint32_t store = 0x80010060;  // hit()'s sw v0,-32752(gp) in its jr's delay slot
  ASSERT_EQ(memoryWord(store), 0xAF828010u);
  ASSERT_EQ(web_->run("/api/v1/search/new", "{}")["state"], "done");
  // The game's code changes after the first scan: the store becomes a nop.
  writeFile(dir_.file("patch.cod"), patchCode(store));
  ASSERT_EQ(runCli({"--sim", ram(), "set", dir_.file("patch.cod")}).exitStatus, 0);
  ASSERT_EQ(memoryWord(store), 0u);

  const auto writes = [](const json& run) {
    std::vector<std::string> found;
    for (const json& reference : run["result"]["references"]) {
      if (reference["kind"] == "write") found.push_back(reference["address"]);
    }
    return found;
  };
  struct Scan {
    std::string session;  // the search new made before the scan, if any
    bool readAgain;
    const char* source;
    bool storeFound;
    bool portTime;
  };
  const Scan scans[] = {
      // A search over all of memory without a first test keeps its whole first scan.
      {"", false, "search-session", true, false},
      // A first test keeps only the blocks with candidates: a full read, kept for the next.
      {R"({"size":"32","test":"eq","value":"3"})", false, "read", false, true},
      {"", false, "full-read", false, false},
      {"", true, "read", false, true},
      // "Read memory again" reads even while a whole first scan is there to take.
      {"{}", true, "read", false, true},
  };
  for (const Scan& scan : scans) {
    SCOPED_TRACE(scan.source);
    if (!scan.session.empty()) {
      ASSERT_EQ(web_->run("/api/v1/search/new", scan.session)["state"], "done");
    }
    const json run = xref(lives(), "32", scan.readAgain);
    ASSERT_EQ(run["state"], "done") << run.dump();
    EXPECT_EQ(run["result"]["source"], scan.source);
    EXPECT_EQ(run["blocksTotal"].get<int>() > 0, scan.portTime);
    const std::vector<std::string> found = writes(run);
    EXPECT_EQ(std::find(found.begin(), found.end(), hex8(store)) != found.end(), scan.storeFound);
    EXPECT_FALSE(found.empty());  // the store in damage()'s inlined hit() is still there
  }
}

TEST_F(WorkbenchOnCompiledGame, MakeNopAddsPatchsCodeAndApplyingItTurnsTheStoreIntoNop) {
  const json run = xref(lives(), "32");
  ASSERT_EQ(run["state"], "done") << run.dump();
  json store;
  for (const json& reference : run["result"]["references"]) {
    if (reference["kind"] == "write") {
      store = reference;
      break;
    }
  }
  ASSERT_TRUE(store.is_object()) << run.dump();
  const auto address =
      static_cast<std::uint32_t>(std::stoul(store["address"].get<std::string>(), nullptr, 16));
  const std::string expected = patchCode(address);

  // The page's "Make NOP code": the hit's cheat added to Codes as it is.
  const json cheat = {{"name", store["nop"]["name"]},
                      {"group", ""},
                      {"enabled", true},
                      {"lines", store["nop"]["lines"]}};
  const HttpAnswer added = web_->post("/api/v1/codes/add", json{{"cheat", cheat}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(json::parse(added.body)["cheats"].back()["reason"], "");
  EXPECT_EQ(web_->get("/api/v1/codes/file?format=code").body, expected);

  ASSERT_EQ(web_->run("/api/v1/codes/apply")["state"], "done");
  EXPECT_EQ(memoryWord(address), 0u);
  // The code view shows it: a read of hit() and its listing.
  const std::string hit = hex8(game().symbol("hit").address);
  ASSERT_EQ(
      web_->run("/api/v1/memory/read", json{{"address", hit}, {"length", "20"}}.dump())["state"],
      "done");
  const HttpAnswer listing = web_->get("/api/v1/memory/code?address=" + hit + "&length=20");
  ASSERT_EQ(listing.status, 200) << listing.body;
  bool shown = false;
  const json lines = json::parse(listing.body)["lines"];
  for (const json& line : lines) {
    if (line["address"] != store["address"]) continue;
    shown = true;
    const std::string text = line["text"];
    EXPECT_EQ(text.rfind(store["address"].get<std::string>() + "  00000000  nop", 0), 0u) << text;
  }
  EXPECT_TRUE(shown) << listing.body;
}

TEST_F(WorkbenchOnCompiledGame, CodeListingIsDisasmsWithTargetsAndDelaySlots) {
  // Before any read there is nothing to list.
  EXPECT_EQ(web_->get("/api/v1/memory/code?address=80010000&length=40").status, 404);
  const compiled_game::Symbol& main = game().symbol("main");
  const std::string address = hex8(main.address);
  const std::uint32_t length = main.size / 4 * 4;
  char lengthText[16];
  std::snprintf(lengthText, sizeof lengthText, "%X", static_cast<unsigned>(length));
  ASSERT_EQ(web_->run("/api/v1/memory/read",
                      json{{"address", address}, {"length", lengthText}}.dump())["state"],
            "done");
  const HttpAnswer answer =
      web_->get("/api/v1/memory/code?address=" + address + "&length=" + lengthText);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json listing = json::parse(answer.body);
  EXPECT_EQ(listing["source"], "memory-read");
  const CliRun disasm =
      runCli({"disasm", address, std::to_string(length / 4), "--image", game().imagePath});
  ASSERT_EQ(disasm.exitStatus, 0) << disasm.err;
  const std::vector<std::string> expected = compiled_game::textLines(disasm.out);
  ASSERT_EQ(listing["lines"].size(), expected.size());
  unsigned targets = 0;
  bool slotNext = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& line = listing["lines"][i];
    const std::string text = line["text"];
    EXPECT_EQ(text, expected[i]);
    EXPECT_EQ(line.value("delaySlot", false), slotNext) << text;
    EXPECT_EQ(slotNext, text.find("; delay slot") != std::string::npos) << text;
    // A branch's or jump's target is the address its text goes to.
    std::string target = line.value("target", "");
    if (!target.empty()) {
      ++targets;
      for (char& c : target) c = static_cast<char>(std::tolower(c));
      EXPECT_NE(text.find("0x" + target), std::string::npos) << text;
    }
    const std::string mnemonic = text.substr(20, text.find(' ', 20) - 20);
    slotNext = (mnemonic[0] == 'b' && mnemonic != "break") || mnemonic[0] == 'j';
  }
  EXPECT_GE(targets, 3u) << answer.body;  // main's loop: calls and branches

  // Past the read, with no full read yet, there is nothing; a full read lists all of memory.
  EXPECT_EQ(web_->get("/api/v1/memory/code?address=80010000&length=40").status, 404);
  ASSERT_EQ(
      web_->run("/api/v1/memory/read", R"({"address":"80000000","length":"200000"})")["state"],
      "done");
  ASSERT_EQ(web_->run("/api/v1/memory/read", R"({"address":"801F0000","length":"10"})")["state"],
            "done");
  const HttpAnswer whole = web_->get("/api/v1/memory/code?address=80010000&length=40");
  ASSERT_EQ(whole.status, 200) << whole.body;
  EXPECT_EQ(json::parse(whole.body)["source"], "full-read");
  EXPECT_EQ(json::parse(whole.body)["lines"].size(), 16u);
}

TEST_F(WorkbenchOnCompiledGame, RefusesWhatIsNoCodeOrNoValue) {
  struct Refusal {
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* message;
  };
  const Refusal refusals[] = {
      {"GET", "memory/code?address=80010002&length=10", "", 400,
       "memory code: ADDRESS '80010002' is not a multiple of 4, as the address of code is"},
      {"GET", "memory/code?address=80010000&length=10001", "", 400,
       "memory code: LENGTH: at most 10000 (64 KiB) at a time"},
      {"GET", "memory/code?address=80010000", "", 400,
       "memory code: length: missing (?length=HEX)"},
      {"GET", "memory/code?address=801FFFF0&length=20", "", 400, "memory code: "},
      {"POST", "memory/xref", R"({"size":"32"})", 400, "address: missing"},
      {"POST", "memory/xref", R"({"address":"801F0001","size":"16"})", 400,
       "xref: ADDRESS '801F0001' is not a multiple of 2, as a 16-bit value needs"},
      {"POST", "memory/xref", R"({"address":"801F0000","size":"12"})", 400,
       "xref: SIZE: '12' is not 8, 16 or 32"},
      {"POST", "memory/xref", R"({"address":"801F0000","read":"yes"})", 400, "read"},
      {"POST", "memory/xref", R"({"address":"70000000"})", 400, "xref: ADDRESS"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.path + std::string(" ") + refusal.body);
    const HttpAnswer answer =
        std::string(refusal.method) == "GET"
            ? web_->get(std::string("/api/v1/") + refusal.path)
            : web_->post(std::string("/api/v1/") + refusal.path, refusal.body);
    EXPECT_EQ(answer.status, refusal.status) << answer.body;
    EXPECT_NE(json::parse(answer.body)["error"].get<std::string>().find(refusal.message),
              std::string::npos)
        << answer.body;
  }
  // Nothing was queued for a refused request.
  EXPECT_EQ(json::parse(web_->get("/api/v1/runs/1").body).value("error", ""), "no such run: 1");
}

TEST_F(WorkbenchOnCompiledGame, CancelledXrefReadKeepsNoFullRead) {
  const HttpAnswer started = web_->post(
      "/api/v1/memory/xref", json{{"address", lives()}, {"size", "32"}, {"read", true}}.dump());
  ASSERT_EQ(started.status, 202) << started.body;
  const auto id = json::parse(started.body)["id"].get<std::uint64_t>();
  ASSERT_TRUE(web_->waitForFirstBlock(id));
  EXPECT_EQ(web_->post("/api/v1/runs/" + std::to_string(id) + "/cancel", "").status, 200);
  const json run = web_->waitForRun(id);
  EXPECT_EQ(run["state"], "cancelled");
  EXPECT_FALSE(run.contains("result"));
  EXPECT_EQ(web_->get("/api/v1/memory/code?address=80010000&length=40").status, 404);
  // The next scan reads all of memory again.
  const json again = xref(lives(), "32");
  EXPECT_EQ(again["result"]["source"], "read");
}

}  // namespace
