// A workbench started as `zekucode-cli ... web --no-browser` in a child process, and raw HTTP
// exchanges with it over a socket, so tests can send what a browser would and what none would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

struct HttpAnswer {
  int status = 0;                              // 0: the connection closed without a status line
  std::map<std::string, std::string> headers;  // names lowercased
  std::string body;
  std::string raw;
};

// How a test starts its workbench, beyond the options it gives.
struct WorkbenchStart {
  bool openBrowser = false;  // without --no-browser: the opener found on the child's PATH runs
  std::string listen = "127.0.0.1:0";
  ChildSetup child;
};

class WorkbenchProcess {
 public:
  // Starts zekucode-cli with `before` (--sim RAM, --trace ...) then `web --no-browser` and
  // `after`; waits for the address on stdout.
  WorkbenchProcess(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   const std::string& directory, const WorkbenchStart& start = {});
  ~WorkbenchProcess();  // SIGTERM, then waits

  // SIGTERM and the exit status.
  int stop();
  std::string errText() const;

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& url() const { return url_; }

  // A well-formed request with Host and the token: the answer.
  HttpAnswer get(const std::string& path) const;
  HttpAnswer post(const std::string& path, const std::string& body,
                  const std::string& contentType = "application/json") const;
  // POSTs a run and waits for it to end; the run's last snapshot.
  nlohmann::json run(const std::string& path, const std::string& body = "{}") const;
  // Waits for the run of that id to end.
  nlohmann::json waitForRun(std::uint64_t id) const;
  // Waits up to 30 s for the run of that id to have done a block; false when it has not.
  bool waitForFirstBlock(std::uint64_t id) const;

 private:
  pid_t pid_ = -1;
  std::string outPath_;
  std::string errPath_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::string url_;
};

// POSTs a replacement of a list two tabs can change ("codes" with its "cheats", "watch" with its
// "entries"), made on the list's revision as GET gives it now.
HttpAnswer replaceList(const WorkbenchProcess& web, const std::string& list,
                       const nlohmann::json& items);

// Connects to 127.0.0.1:port, sends the bytes, reads until the server closes or a whole
// answer (by Content-Length) arrived, at most `seconds`.
HttpAnswer httpExchange(std::uint16_t port, const std::string& request, double seconds = 10);

// "POST /path HTTP/1.1" with Host, the token header unless empty, Content-Length and the body.
std::string requestText(const std::string& method, const std::string& path, const std::string& host,
                        const std::string& token, const std::string& body = "",
                        const std::string& extraHeaders = "");
