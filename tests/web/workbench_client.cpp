// The child workbench and a small blocking HTTP client over POSIX sockets.
#include "tests/web/workbench_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/cli/cli_process.h"

namespace {

// Runs the workbench as a child process and speaks HTTP/1.1 to it, one connection for each
// request. The constructor starts the child, waits for the first line of its output and takes port
// and token from it; get and post put these into a request text, and httpExchange sends it and
// reads until the answer is whole, the server closes or the time is up. run posts a job and polls
// the returned id until the job has ended. An exchange without an answer is returned to the
// caller, while a failed start or an unaccepted job throws.
std::string lowered(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Parses what has arrived; true once the answer is whole.
bool parseAnswer(const std::string& raw, HttpAnswer& answer) {
  const std::size_t headEnd = raw.find("\r\n\r\n");
  // Until the head is complete, answer is left as it was. After that each call fills it anew from
  // all the bytes so far, even when it returns false because the body is still short.
  if (headEnd == std::string::npos) return false;
  answer = {};
  answer.raw = raw;
  // The status is the three characters after the nine of the prefix: "HTTP/1.1 200 OK" gives 200.
  if (raw.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::stoi(raw.substr(9, 3));
  std::size_t at = raw.find("\r\n") + 2;
  while (at < headEnd) {
    const std::size_t end = raw.find("\r\n", at);
    const std::string line = raw.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value[0] == ' ') value.erase(0, 1);
      answer.headers[lowered(line.substr(0, colon))] = value;
    }
    at = end + 2;
  }
  const auto length = answer.headers.find("content-length");
  // Without a Content-Length the answer counts as whole once its head has arrived, with whatever
  // part of the body came along.
  const std::size_t want = length == answer.headers.end() ? 0 : std::stoul(length->second);
  answer.body = raw.substr(headEnd + 4);
  return answer.body.size() >= want;
}

}  // namespace

HttpAnswer httpExchange(std::uint16_t port, const std::string& request, double seconds) {
  HttpAnswer answer;
  const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socketFd);
    return answer;
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(socketFd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // A failed send does not end the exchange: the server may have refused early, as with a body
    // that is too large, and its answer can still be waiting to be read. MSG_NOSIGNAL makes a
    // closed connection an error here instead of a SIGPIPE that would end the test program.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  // The time starts after sending and limits only the wait for the answer.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{socketFd, POLLIN, 0};
    // Waits in steps of at most 50 ms, so the deadline is looked at again even when nothing
    // arrives.
    if (::poll(&wait, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(socketFd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
    if (parseAnswer(raw, answer)) break;
  }
  ::close(socketFd);
  // Keeps the bytes of an incomplete answer, so that a failing test can show what did arrive.
  if (!parseAnswer(raw, answer)) answer.raw = raw;
  return answer;
}

std::string requestText(const std::string& method, const std::string& path, const std::string& host,
                        const std::string& token, const std::string& body,
                        const std::string& extraHeaders) {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
  // An empty token leaves the header out altogether, which is how the tests make a request without
  // one.
  if (!token.empty()) text += "X-Zekucode-Token: " + token + "\r\n";
  text += extraHeaders;
  // A POST states its length even when it is 0, so an empty body is not mistaken for a missing
  // length.
  if (!body.empty() || method == "POST") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  text += "Connection: close\r\n\r\n" + body;
  return text;
}

WorkbenchProcess::WorkbenchProcess(const std::vector<std::string>& before,
                                   const std::vector<std::string>& after,
                                   const std::string& directory, const WorkbenchStart& start)
    : outPath_(directory + "/web.out"), errPath_(directory + "/web.err") {
  std::vector<std::string> arguments = before;
  // Options of the whole program come before the web command and options of the command after it,
  // hence the two lists around this line.
  arguments.insert(arguments.end(), {"web", "--listen", start.listen});
  if (!start.openBrowser) arguments.push_back("--no-browser");
  arguments.insert(arguments.end(), after.begin(), after.end());
  pid_ = startCli(arguments, outPath_, errPath_, start.child);
  const bool started = waitUntil([&] { return readFile(outPath_).find('\n') != std::string::npos; },
                                 std::chrono::seconds(30));
  if (!started) throw std::runtime_error("the workbench printed no address: " + errText());
  url_ = readFile(outPath_).substr(0, readFile(outPath_).find('\n'));
  const std::size_t colon = url_.rfind(':');
  port_ = static_cast<std::uint16_t>(std::stoi(url_.substr(colon + 1)));
  token_ = url_.substr(url_.find("#token=") + 7);
}

WorkbenchProcess::~WorkbenchProcess() {
  if (pid_ > 0) stop();
}

int WorkbenchProcess::stop() {
  ::kill(pid_, SIGTERM);
  const auto status = waitForExit(pid_, std::chrono::seconds(30));
  // Tells the destructor that the child is gone. The value must not reach kill, where -1 means
  // every process the user may signal.
  pid_ = -1;
  return status ? *status : -1;
}

std::string WorkbenchProcess::errText() const {
  return readFile(errPath_);
}

HttpAnswer WorkbenchProcess::get(const std::string& path) const {
  return httpExchange(port_, requestText("GET", path, host(), token_));
}

HttpAnswer WorkbenchProcess::post(const std::string& path, const std::string& body,
                                  const std::string& contentType) const {
  return httpExchange(port_, requestText("POST", path, host(), token_, body,
                                         "Content-Type: " + contentType + "\r\n"));
}

nlohmann::json WorkbenchProcess::waitForRun(std::uint64_t id) const {
  // 6000 turns with pauses of 20 ms give a run at least two minutes.
  for (int attempt = 0; attempt < 6000; ++attempt) {
    const HttpAnswer answer = get("/api/v1/runs/" + std::to_string(id));
    const nlohmann::json run = nlohmann::json::parse(answer.body, nullptr, false);
    if (run.is_discarded()) throw std::runtime_error("not JSON: " + answer.raw);
    const std::string state = run.value("state", "");
    // Any other state ends the wait, failed as well as done, and so does a reply without a state,
    // such as an error for an unknown id. The caller has to look at the state.
    if (state != "queued" && state != "running") return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("run " + std::to_string(id) + " did not end");
}

bool WorkbenchProcess::waitForFirstBlock(std::uint64_t id) const {
  return waitUntil(
      [&] {
        return nlohmann::json::parse(get("/api/v1/runs/" + std::to_string(id)).body)["blocksDone"] >
               0;
      },
      std::chrono::seconds(30));
}

nlohmann::json WorkbenchProcess::run(const std::string& path, const std::string& body) const {
  const HttpAnswer answer = post(path, body);
  if (answer.status != 202) {
    throw std::runtime_error(path + " answered " + std::to_string(answer.status) + ": " +
                             answer.body);
  }
  return waitForRun(nlohmann::json::parse(answer.body)["id"].get<std::uint64_t>());
}

HttpAnswer replaceList(const WorkbenchProcess& web, const std::string& list,
                       const nlohmann::json& items) {
  // The current revision is read first and sent back with the new items, so the change refers to
  // the list as it stands now.
  const auto current = nlohmann::json::parse(web.get("/api/v1/" + list).body);
  const nlohmann::json body = {{list == "codes" ? "cheats" : "entries", items},
                               {"revision", current["revision"]}};
  return web.post("/api/v1/" + list, body.dump());
}
