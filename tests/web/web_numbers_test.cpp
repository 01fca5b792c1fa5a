// Every number the API writes and reads, held against what docs/web-api.md says of it: hex
// strings for addresses, lengths and bit patterns, JSON numbers for counts, and a field of the
// wrong type refused rather than read some other way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"

namespace {

using nlohmann::json;

class NumberedWorkbench : public ::testing::Test {
 protected:
  NumberedWorkbench() {
    writeFile(dir.file("ram.bin"), patternMemory());
    web = std::make_unique<WorkbenchProcess>(
        std::vector<std::string>{"--sim", dir.file("ram.bin")},
        std::vector<std::string>{"--session", dir.file("web.search")}, dir.path().string());
  }

  TempDir dir;
  std::unique_ptr<WorkbenchProcess> web;
};

// The value of `bytes` bytes at the console offset, little-endian, from the pattern memory.
std::uint32_t patternValue(std::size_t offset, unsigned bytes) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{patternByte(offset + i)} << (8 * i);
  return value;
}

std::string hexOf(std::uint32_t value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// What the document says a field is: a whole number (signed or not), a decimal, a text, ...
std::string kindOf(const json& value) {
  if (value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "decimal";
  return value.type_name();
}

TEST_F(NumberedWorkbench, EveryNumberWrittenIsTheTypeAndFormTheDocumentGives) {
  // A request (a run when its answer is 202: the fields are then its result's), and a field of
  // the answer with the value the document says it has.
  const struct Row {
    const char* method;
    std::string path;
    std::string body;
    std::string field;  // a JSON pointer into the answer, or into a run's result
    json expected;
  } rows[] = {
      {"POST", "search/new", "{}", "/candidates", 2097152},
      {"POST", "search/new", "{}", "/blocksRead", 8192},
      {"GET", "search", "", "/size", 8},
      {"GET", "search", "", "/signed", false},
      {"GET", "search", "", "/address", "80000000"},
      {"GET", "search", "", "/length", "200000"},
      {"GET", "search", "", "/candidates", 2097152},
      {"GET", "search", "", "/blocks", 8192},
      {"GET", "search", "", "/steps", 0},
      {"GET", "search", "", "/undoable", 0},
      {"POST", "search/new", R"({"size":"16","address":"801F0000","length":"1234"})", "/candidates",
       0x1234 / 2},
      {"GET", "search", "", "/length", "1234"},
      {"GET", "search", "", "/address", "801F0000"},
      {"GET", "search", "", "/blocks", 19},
      {"GET", "search/candidates?start=0&count=1", "", "/total", 0x1234 / 2},
      {"GET", "search/candidates?start=0&count=1", "", "/start", 0},
      {"GET", "search/candidates?start=0&count=1", "", "/rows/0/address", "801F0000"},
      {"GET", "search/candidates?start=0&count=1", "", "/rows/0/first", patternValue(0x1F0000, 2)},
      {"GET", "search/candidates?start=0&count=1", "", "/rows/0/hex",
       hexOf(patternValue(0x1F0000, 2), 4)},
      {"GET", "search/codes?address=801F0000&value=9", "", "/lines", {"801F0000,0009"}},
      {"POST", "search/new", R"({"size":"8","address":"801F0000","length":"10"})", "/candidates",
       16},
      {"POST", "search/refresh", "{}", "/values/801F0003/current", patternByte(0x1F0003)},
      {"POST", "search/refresh", "{}", "/values/801F0003/hex", hexOf(patternByte(0x1F0003), 2)},
      {"POST", "search/refresh", "{}", "/blocksRead", 1},
      {"POST", "memory/read", R"({"address":"801F0000","length":"100"})", "/address", "801F0000"},
      {"POST", "memory/read", R"({"address":"801F0000","length":"100"})", "/length", 256},
      {"POST", "memory/read", R"({"address":"801F00FF","length":"1"})", "/hex",
       hexOf(patternByte(0x1F00FF), 2)},
      {"POST", "memory/write", R"({"address":"801F12FF","bytes":"12AB"})", "/address", "801F12FF"},
      {"POST", "memory/write", R"({"address":"801F12FF","bytes":"12AB"})", "/length", 2},
      {"POST", "memory/write", R"({"address":"801F12FF","bytes":"12AB"})", "/blocks", 2},
      {"POST", "codes/add",
       R"({"cheat":{"name":"lives","enabled":true,"lines":["301F1234,0009"]}})",
       "/repeat/wholeBlocks", false},
      {"POST", "codes/apply", "{}", "/records", 1},
      {"POST", "codes/apply", "{}", "/bytesRead", 0},
      {"POST", "codes/apply", "{}", "/bytesWritten", 1},
      {"POST", "codes/whole-blocks", R"({"wholeBlocks":true})", "/wholeBlocks", true},
      {"POST", "codes/apply", "{}", "/blocks", 1},
      {"POST", "codes/whole-blocks", R"({"wholeBlocks":false})", "/wholeBlocks", false},
      {"POST", "codes/repeat", R"({"every":"0.25"})", "/every", 0.25},
      {"POST", "codes/repeat", R"({"every":null})", "/every", 0.0},
      {"POST", "watch/every", R"({"every":"1.5"})", "/every", 1.5},
      {"POST", "watch/every", R"({"every":null})", "/every", 0.0},
      {"POST", "adapter", R"({"port":"278"})", "/port", "278"},
      {"POST", "adapter", R"({"port":"378"})", "/port", "378"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + row.path + " " + row.body + " " + row.field);
    const HttpAnswer answer = std::string(row.method) == "GET"
                                  ? web->get("/api/v1/" + row.path)
                                  : web->post("/api/v1/" + row.path, row.body);
    ASSERT_TRUE(answer.status == 200 || answer.status == 202) << answer.raw;
    json value = json::parse(answer.body);
    if (answer.status == 202) {
      const json run = web->waitForRun(value["id"].get<std::uint64_t>());
      ASSERT_EQ(run["state"], "done") << run.dump();
      // A run's own numbers are counts, and a done run has done all its blocks.
      EXPECT_TRUE(run["id"].is_number_unsigned());
      EXPECT_TRUE(run["blocksDone"].is_number_unsigned());
      EXPECT_EQ(run["blocksDone"], run["blocksTotal"]);
      EXPECT_TRUE(run["secondsLeft"].is_number());
      value = run["result"];
    }
    const json::json_pointer pointer(row.field);
    ASSERT_TRUE(value.contains(pointer)) << value.dump();
    EXPECT_EQ(value[pointer], row.expected) << value.dump();
    EXPECT_EQ(kindOf(value[pointer]), kindOf(row.expected)) << value.dump();
  }
}

TEST_F(NumberedWorkbench, AHexFieldTakesOnlyATextAndAValueFieldAlsoADecimalInteger) {
  const struct Row {
    std::string path;
    std::string body;
    int status;
    std::string error;  // in the message of a 400
  } rows[] = {
      // Addresses, lengths, bytes and ports are hex: an integer would be read as other digits.
      {"memory/read", R"({"address":"801F0000","length":100})", 400, "length: must be a string"},
      {"memory/read", R"({"address":2149515264,"length":"100"})", 400, "address: must be a string"},
      {"search/new", R"({"address":"801F0000","length":16})", 400, "length: must be a string"},
      {"memory/write", R"({"address":2149519924,"bytes":"00"})", 400, "address: must be a string"},
      {"memory/write", R"({"address":"801F1234","bytes":1234})", 400, "bytes: must be a string"},
      {"adapter", R"({"port":278})", 400, "port: must be a string"},
      {"memory/read", R"({"address":"801F0000","length":"1.5"})", 400,
       "memory read: LENGTH '1.5' is not a hexadecimal number"},
      // Values are decimal or 0x hex; an integer is that decimal number.
      {"search/new", R"({"test":"eq","value":3})", 202, ""},
      {"search/new", R"({"test":"eq","value":3.5})", 400, "value: must be a string"},
      {"search/new", R"({"size":16})", 202, ""},
      {"codes/repeat", R"({"every":0.5})", 400, "every: must be a string"},
      {"codes/repeat", R"({"every":"0.0501"})", 400,
       "every: '0.0501' is not a number of seconds from 0.05"},
      {"search/candidates?start=1x", "", 400, "start: '1x' is not a decimal count"},
      {"search/candidates?count=1001", "", 400, "count: at most 1000 rows a page"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " " + row.body);
    const HttpAnswer answer = row.body.empty() ? web->get("/api/v1/" + row.path)
                                               : web->post("/api/v1/" + row.path, row.body);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    if (answer.status == 202) {
      web->waitForRun(json::parse(answer.body)["id"].get<std::uint64_t>());
    } else {
      EXPECT_NE(json::parse(answer.body).value("error", "").find(row.error), std::string::npos)
          << answer.body;
    }
  }
  const json stopped = json::parse(web->post("/api/v1/codes/repeat", R"({"every":null})").body);
  EXPECT_EQ(stopped["every"], 0);
}

}  // namespace
