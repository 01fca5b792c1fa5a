// The workbench's server side without the socket: a page of candidates answered by the
// Workbench as the server hands it a request (guard, routing, the session's page, JSON), out
// of 2,097,152 candidates, at the start, the middle and the end of address order and in value
// order; and the page alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "memory_tools/search_session_file.h"
#include "web/parts/candidate_pages.h"
#include "web/workbench.h"

namespace {

std::vector<std::uint8_t> gameMemory() {
  std::vector<std::uint8_t> image(kMemoryImageSize);
  std::mt19937 random(22);
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  return image;
}

// A session of every byte of memory, saved where the workbench reads it.
struct SavedSearch {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("zekucode-web-bench-" + std::to_string(std::random_device{}()) + ".search");
  SearchSession session{SearchValueType{1, false}, 0, kMemoryImageSize, gameMemory().data()};
  SavedSearch() {
    std::string error;
    if (!saveSearchSession(path.string(), session, error)) throw std::runtime_error(error);
  }
  ~SavedSearch() { std::filesystem::remove(path); }
};

SavedSearch& savedSearch() {
  static SavedSearch shared;
  return shared;
}

void BM_CandidatePageAnswer(benchmark::State& state) {
  SavedSearch& search = savedSearch();
  WorkbenchSetting setting;
  setting.guard = {"127.0.0.1", 8378, "0123456789abcdef0123456789abcdef"};
  setting.sessionPath = search.path.string();
  Workbench workbench(setting);
  const char* const order = state.range(1) == 0 ? "address" : "value";
  HttpRequestView request;
  request.method = "GET";
  request.host = "127.0.0.1:8378";
  request.token = setting.guard.token;
  request.target = "/api/v1/search/candidates?start=" + std::to_string(state.range(0)) +
                   "&count=100&order=" + order;
  // The first answer loads the session file (and, in value order, sorts it once); the timed
  // ones are those of a table being paged through.
  if (workbench.handle(request).status != 200) state.SkipWithError("no page");
  for (auto _ : state) {
    HttpReply reply = workbench.handle(request);
    benchmark::DoNotOptimize(reply.body.data());
  }
}
BENCHMARK(BM_CandidatePageAnswer)
    ->ArgsProduct({{0, 1048576, 2097052}, {0, 1}})
    ->ArgNames({"start", "by_value"})
    ->Unit(benchmark::kMicrosecond);

void BM_CandidatePageRows(benchmark::State& state) {
  CandidatePages pages(savedSearch().session);
  for (auto _ : state) {
    auto rows =
        pages.page(static_cast<std::uint64_t>(state.range(0)), 100, CandidateOrder::AddressUp);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_CandidatePageRows)->Arg(0)->Arg(2097052)->Unit(benchmark::kMicrosecond);

// Sorting all 2,097,152 candidates by value, once per step, when the table is sorted by value.
void BM_CandidateValueSort(benchmark::State& state) {
  for (auto _ : state) {
    CandidatePages pages(savedSearch().session);
    auto rows = pages.page(0, 100, CandidateOrder::ValueUp);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_CandidateValueSort)->Unit(benchmark::kMillisecond);

// The server's part of a watch refresh: the GET the page polls with while periods run, for a
// list of three entries (the period itself, over the link, is the console layer's and is
// measured in search_bench: about 17 ms of port time for three blocks).
void BM_WatchListAnswer(benchmark::State& state) {
  WorkbenchSetting setting;
  setting.guard = {"127.0.0.1", 8378, "0123456789abcdef0123456789abcdef"};
  Workbench workbench(setting);
  HttpRequestView request;
  request.method = "POST";
  request.host = "127.0.0.1:8378";
  request.token = setting.guard.token;
  request.target = "/api/v1/watch";
  request.body = R"({"entries":[{"address":"801F1234","size":"8","name":"Lives","frozen":"9"},)"
                 R"({"address":"801F2000","size":"16s","name":"Hit points"},)"
                 R"({"address":"80100100","size":"32","name":"Score"}]})";
  if (workbench.handle(request).status != 200) state.SkipWithError("no list");
  request.method = "GET";
  request.body.clear();
  for (auto _ : state) {
    HttpReply reply = workbench.handle(request);
    benchmark::DoNotOptimize(reply.body.data());
  }
}
BENCHMARK(BM_WatchListAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
