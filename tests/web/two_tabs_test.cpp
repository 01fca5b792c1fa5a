// Two tabs on the same workbench change the codes and watch lists at once: an add never loses
// the other's work, and a replacement made on a list the other changed meanwhile is refused with
// the current list, on which it is made again; in the end every add and every edit is there.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"

namespace {

using nlohmann::json;

class TwoTabs : public ::testing::Test {
 protected:
  TwoTabs()
      : web({"--sim", dir.file("ram.bin")}, {"--session", dir.file("web.search")},
            dir.path().string()) {}

  TempDir dir;
  WorkbenchProcess web;
};

struct ListKind {
  const char* path;   // "codes"
  const char* items;  // "cheats"
  const char* item;   // "cheat", the field of an add
};
constexpr ListKind kLists[] = {{"codes", "cheats", "cheat"}, {"watch", "entries", "entry"}};

// The element a tab adds as its n-th: a cheat or a watch entry named after the tab.
json itemOf(const ListKind& list, const std::string& name, int n) {
  char hex[16];
  if (std::string(list.path) == "codes") {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(0x1000 + n) & 0xFFFFu);
    return {{"name", name}, {"enabled", false}, {"lines", {"301F" + std::string(hex) + ",0001"}}};
  }
  std::snprintf(hex, sizeof hex, "801F%04X",
                static_cast<unsigned>((name[0] == 'A' ? 0x1000 : 0x2000) + n) & 0xFFFFu);
  return {{"address", hex}, {"size", "8"}, {"name", name}, {"frozen", nullptr}};
}

// The list as POST takes it back: the fields a replacement carries of each element.
json sendable(const ListKind& list, const json& answer) {
  json items = json::array();
  for (const json& item : answer[list.items]) {
    if (std::string(list.path) == "codes") {
      items.push_back({{"name", item["name"]},
                       {"group", item["group"]},
                       {"enabled", item["enabled"]},
                       {"lines", item["lines"]}});
    } else {
      items.push_back({{"address", item["address"]},
                       {"size", item["size"]},
                       {"name", item["name"]},
                       {"frozen", item["frozen"]}});
    }
  }
  return items;
}

// One tab: adds its elements one by one, and after each add renames it with a replacement of
// the whole list, made again on the list a 409 gives until it lands. The 409s it met.
int tabAtWork(const WorkbenchProcess& web, const ListKind& list, const std::string& tab,
              int count) {
  int refused = 0;
  for (int n = 0; n < count; ++n) {
    const std::string name = tab + "-" + std::to_string(n);
    const HttpAnswer added = web.post(std::string("/api/v1/") + list.path + "/add",
                                      json{{list.item, itemOf(list, name, n)}}.dump());
    if (added.status != 200) throw std::runtime_error(added.raw);
    json shown = json::parse(added.body);
    for (;;) {
      json items = sendable(list, shown);
      for (json& item : items) {
        if (item["name"] == name) item["name"] = name + " edited";
      }
      const HttpAnswer replaced =
          web.post(std::string("/api/v1/") + list.path,
                   json{{list.items, items}, {"revision", shown["revision"]}}.dump());
      if (replaced.status == 200) break;
      if (replaced.status != 409) throw std::runtime_error(replaced.raw);
      ++refused;
      shown = json::parse(replaced.body);
    }
  }
  return refused;
}

TEST_F(TwoTabs, RacingAddsAndEditsOnBothListsLoseNothing) {
  constexpr int kEach = 25;
  for (const ListKind& list : kLists) {
    SCOPED_TRACE(list.path);
    int refusedA = 0;
    int refusedB = 0;
    std::thread tabA([&] { refusedA = tabAtWork(web, list, "A", kEach); });
    std::thread tabB([&] { refusedB = tabAtWork(web, list, "B", kEach); });
    tabA.join();
    tabB.join();
    const json final = json::parse(web.get(std::string("/api/v1/") + list.path).body);
    std::set<std::string> names;
    for (const json& item : final[list.items]) names.insert(item["name"].get<std::string>());
    std::set<std::string> expected;
    for (int n = 0; n < kEach; ++n) {
      for (const char* tab : {"A", "B"})
        expected.insert(std::string(tab).append("-").append(std::to_string(n)).append(" edited"));
    }
    EXPECT_EQ(names, expected);
    // Every add and every edit that landed went up by one; a refused one changed nothing.
    EXPECT_EQ(final["revision"], 1 + 4 * kEach);
    std::printf("%s: %d and %d replacements refused and made again\n", list.path, refusedA,
                refusedB);
  }
}

TEST_F(TwoTabs, AReplacementOnAnOldListIsRefusedWithTheCurrentOne) {
  for (const ListKind& list : kLists) {
    SCOPED_TRACE(list.path);
    const std::string path = std::string("/api/v1/") + list.path;
    const json before = json::parse(web.get(path).body);
    ASSERT_TRUE(before["revision"].is_number_unsigned());
    const HttpAnswer added =
        web.post(path + "/add", json{{list.item, itemOf(list, "A-0", 0)}}.dump());
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(json::parse(added.body)["revision"], before["revision"].get<int>() + 1);

    // The other tab still shows `before`: its replacement would drop the entry just added.
    const HttpAnswer stale =
        web.post(path, json{{list.items, json::array()}, {"revision", before["revision"]}}.dump());
    EXPECT_EQ(stale.status, 409);
    json refused = json::parse(stale.body);
    EXPECT_EQ(refused["error"],
              std::string("the ") + list.path + " list was changed in another tab");
    refused.erase("error");
    EXPECT_EQ(refused, json::parse(web.get(path).body)) << "the answer is the list as it is";
    EXPECT_EQ(refused[list.items].size(), 1u) << "nothing was changed";

    // A replacement carries the revision it was made on, as a JSON integer.
    for (const char* body : {R"({"revision":"1"})", R"({"revision":-1})", R"({"revision":1.5})"}) {
      const std::string withItems =
          std::string(body).substr(0, std::string(body).size() - 1) + ",\"" + list.items + "\":[]}";
      EXPECT_EQ(web.post(path, withItems).status, 400) << withItems;
    }
    const std::string missing = std::string("{\"") + list.items + "\":[]}";
    const HttpAnswer noRevision = web.post(path, missing);
    EXPECT_EQ(noRevision.status, 400);
    EXPECT_EQ(json::parse(noRevision.body)["error"], "revision: missing");
    // A bad element of an add is named as the add's.
    const HttpAnswer badAdd = web.post(path + "/add", json{{list.item, {{"name", 3}}}}.dump());
    EXPECT_EQ(badAdd.status, 400);
    EXPECT_EQ(json::parse(badAdd.body)["error"].get<std::string>().rfind(list.item, 0), 0u)
        << badAdd.body;
    EXPECT_EQ(json::parse(web.get(path).body)["revision"], before["revision"].get<int>() + 1);
  }
}

TEST_F(TwoTabs, AWatchEntryAddedOverAFrozenOneIsRefusedAsAFileLineWouldBe) {
  const json frozen = {{"address", "801F1234"}, {"size", "16"}, {"name", "hp"}, {"frozen", 100}};
  ASSERT_EQ(web.post("/api/v1/watch/add", json{{"entry", frozen}}.dump()).status, 200);
  const json over = {{"address", "801F1235"}, {"size", "8"}, {"name", "x"}, {"frozen", 1}};
  const HttpAnswer refused = web.post("/api/v1/watch/add", json{{"entry", over}}.dump());
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json::parse(refused.body)["error"].get<std::string>().rfind("entry: ", 0), 0u)
      << refused.body;
  const json address = {{"address", 2149519924}, {"size", "8"}, {"name", "x"}, {"frozen", nullptr}};
  EXPECT_EQ(web.post("/api/v1/watch/add", json{{"entry", address}}.dump()).status, 400);
  EXPECT_EQ(json::parse(web.get("/api/v1/watch").body)["entries"].size(), 1u);
}

}  // namespace
