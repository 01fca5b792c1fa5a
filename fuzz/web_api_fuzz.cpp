// Fuzz target: the workbench's request handler, without a socket, over the virtual adapter on a
// memory file in a folder of its own. The fuzzer gives the method, the target (path and query),
// which of the guard's headers are right, and the body. Beyond the sanitizers it checks that
// every answer's status is one docs/web-api.md lists, that no answer is the workbench failing
// (500), and that an error answer started no run and changed no byte of memory or of the session
// file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "common/app_state.h"
#include "console_access/console_session.h"
#include "web/workbench.h"

namespace {

// Stops the run with what did not hold, so that a finding says which check it broke.
void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "web_api_fuzz: %s\n", what);
  std::abort();
}

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr std::uint16_t kPort = 8378;

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Bench {
  std::filesystem::path folder;
  std::filesystem::path memory;
  std::filesystem::path session;
  ConsoleSession console;
  std::unique_ptr<Workbench> workbench;
  std::uint64_t lastRun = 0;  // the highest run id seen

  Bench() {
    char name[] = "/tmp/zekucode-web-fuzz-XXXXXX";
    require(mkdtemp(name) != nullptr, "a folder of its own");
    folder = name;
    memory = folder / "ram.bin";
    session = folder / "fuzz.search";
    std::ofstream(memory, std::ios::binary) << std::string(kMemoryImageSize, '\x5A');
    ConsoleTarget target;
    const std::string memoryPath = memory.string();
    target.memoryFile = memoryPath.c_str();
    std::string error;
    require(console.open(target, error) == ConsoleOpenError::None, "the virtual adapter");
    WorkbenchSetting setting;
    setting.guard = {"127.0.0.1", kPort, kToken};
    setting.virtualAdapter = true;
    setting.memoryFile = memoryPath;
    setting.sessionPath = session.string();
    setting.console = &console;
    workbench = std::make_unique<Workbench>(setting);
  }

  ~Bench() {
    workbench.reset();
    console.close();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  HttpReply send(const std::string& method, const std::string& target,
                 const std::string& body = {}) {
    HttpRequestView request;
    request.method = method;
    request.target = target;
    request.host = "127.0.0.1:8378";
    request.token = kToken;
    request.contentType = "application/json";
    request.body = body;
    return workbench->handle(request);
  }

  // No repeat left going, no run queued or running, and the highest run id known.
  void settle() {
    send("POST", "/api/v1/codes/repeat", R"({"every":null})");
    send("POST", "/api/v1/watch/every", R"({"every":null})");
    workbench->waitIdle();
    while (send("GET", "/api/v1/runs/" + std::to_string(lastRun + 1)).status == 200) ++lastRun;
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

bool documentedStatus(int status) {
  switch (status) {
    case 200:
    case 202:
    case 400:
    case 401:
    case 403:
    case 404:
    case 405:
    case 409:
    case 413:
      return true;
    default:
      return false;
  }
}

// The request from the input: a byte for the method, a byte for the guard's headers and the
// target's prefix, then the target up to a newline, then the body.
HttpRequestView requestOf(const std::uint8_t* data, std::size_t size) {
  static const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS"};
  HttpRequestView request;
  const std::uint8_t method = size > 0 ? data[0] : 0;
  const std::uint8_t guard = size > 1 ? data[1] : 0;
  const std::string rest(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 2),
                         size > 2 ? size - 2 : 0);
  request.method = kMethods[method % std::size(kMethods)];
  const std::size_t newline = rest.find('\n');
  // Mostly API paths, so that the fuzzer spends its time past the guard.
  request.target =
      (guard & 0x01) != 0 ? rest.substr(0, newline) : "/api/v1/" + rest.substr(0, newline);
  request.body = newline == std::string::npos ? "" : rest.substr(newline + 1);
  request.host = (guard & 0x02) != 0 ? "evil.example:8378" : "127.0.0.1:8378";
  request.token = (guard & 0x04) != 0 ? "" : kToken;
  request.origin = (guard & 0x08) != 0 ? "http://evil.example" : "";
  request.contentType = (guard & 0x10) != 0 ? "application/octet-stream" : "application/json";
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bench& b = bench();
  b.settle();
  const std::string memoryBefore = fileBytes(b.memory);
  const bool hadSession = std::filesystem::exists(b.session);
  const std::string sessionBefore = hadSession ? fileBytes(b.session) : "";

  const HttpReply reply = b.workbench->handle(requestOf(data, size));
  if (!documentedStatus(reply.status))
    std::fprintf(stderr, "%d %s\n", reply.status, reply.body.c_str());
  require(documentedStatus(reply.status), "a status the document lists");
  if (reply.status == 202) {
    // A run: cancelled at once, so that the next input starts from a quiet console soon.
    const auto run = nlohmann::json::parse(reply.body, nullptr, false);
    require(run.is_object() && run.contains("id"), "a 202 answers the run");
    b.send("POST", "/api/v1/runs/" + std::to_string(run["id"].get<std::uint64_t>()) + "/cancel");
  }
  if (reply.status >= 400) {
    const auto error = nlohmann::json::parse(reply.body, nullptr, false);
    require(error.is_object() && error.contains("error"), "an error answer says why");
    b.workbench->waitIdle();
    // No run was queued by it, and nothing of the console's memory or the session changed.
    require(b.send("GET", "/api/v1/runs/" + std::to_string(b.lastRun + 1)).status == 404,
            "an error answer queued no run");
    require(fileBytes(b.memory) == memoryBefore, "an error answer left memory as it was");
    require(std::filesystem::exists(b.session) == hadSession &&
                (!hadSession || fileBytes(b.session) == sessionBefore),
            "an error answer left the session file as it was");
  }
  return 0;
}
