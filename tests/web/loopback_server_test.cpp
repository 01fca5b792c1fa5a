// The server's own rules on connections, with a handler and a screen of the test's: who may stay
// when more come than it holds, and how long a busy connection is kept.
#include "web/loopback_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A kept-alive client connection: one request at a time, the answer's status line and headers.
class Client {
 public:
  explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~Client() { ::close(fd_); }

  // The answer's head ("" when the connection is closed first); the body is empty here.
  std::string ask(const std::string& token) {
    const std::string request =
        "GET /x HTTP/1.1\r\nHost: h\r\nX-Zekucode-Token: " + token + "\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
    std::string head;
    char c = 0;
    pollfd wait{fd_, POLLIN, 0};
    while (head.find("\r\n\r\n") == std::string::npos && ::poll(&wait, 1, 2000) > 0 &&
           ::recv(fd_, &c, 1, 0) == 1) {
      head += c;
    }
    return head;
  }

  // Sends `text` as it is (part of a request, say); false when the connection is gone.
  bool send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // The first line of the answer, read within two seconds ("" when none came).
  std::string statusLine() {
    std::string line;
    char c = 0;
    pollfd wait{fd_, POLLIN, 0};
    while (line.find("\r\n") == std::string::npos && ::poll(&wait, 1, 2000) > 0 &&
           ::recv(fd_, &c, 1, 0) == 1) {
      line += c;
    }
    return line;
  }

  // Whether the server has closed it.
  bool closedByServer() {
    pollfd wait{fd_, POLLIN, 0};
    char c = 0;
    return ::poll(&wait, 1, 2000) > 0 && ::recv(fd_, &c, 1, MSG_DONTWAIT) == 0;
  }

 private:
  int fd_;
};

class ServerTest : public ::testing::Test {
 protected:
  void start(ServerLimits limits) {
    server_ = std::make_unique<LoopbackServer>(
        [](const HttpRequestView&) {
          HttpReply reply;
          reply.body = "";
          return reply;
        },
        [](const HttpRequestView& headers) {
          HeaderVerdict verdict;
          verdict.holdsToken = headers.token == "user";
          return verdict;
        },
        limits);
    std::string error;
    ASSERT_TRUE(server_->listen("127.0.0.1", 0, false, error)) << error;
    server_->start();
  }
  std::uint16_t port() const { return server_->port(); }

  std::unique_ptr<LoopbackServer> server_;
};

TEST_F(ServerTest, AConnectionThatShowedTheTokenIsNeverDroppedForAStranger) {
  ServerLimits limits;
  limits.connections = 3;
  start(limits);
  Client user(port());
  ASSERT_EQ(user.ask("user").rfind("HTTP/1.1 200", 0), 0u);
  std::vector<std::unique_ptr<Client>> strangers;
  for (int i = 0; i < 10; ++i) {
    strangers.push_back(std::make_unique<Client>(port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(user.ask("user").rfind("HTTP/1.1 200", 0), 0u);
  // The newest strangers hold the other places; the oldest were closed to make room.
  EXPECT_TRUE(strangers.front()->closedByServer());
  EXPECT_EQ(strangers.back()->ask("").rfind("HTTP/1.1 200", 0), 0u);
}

TEST_F(ServerTest, ABusyConnectionIsClosedOnceItsLifetimeHasPassed) {
  ServerLimits limits;
  limits.connectionTime = std::chrono::milliseconds(400);
  start(limits);
  Client user(port());
  const auto began = std::chrono::steady_clock::now();
  int answered = 0;
  for (; answered < 50; ++answered) {
    const std::string head = user.ask("user");
    if (head.empty()) break;
    if (head.find("Connection: close") != std::string::npos) {
      ++answered;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto lasted = std::chrono::steady_clock::now() - began;
  EXPECT_GE(answered, 3);
  EXPECT_GE(lasted, std::chrono::milliseconds(400));
  EXPECT_LT(lasted, std::chrono::milliseconds(1500));
  EXPECT_TRUE(user.closedByServer());
}

TEST_F(ServerTest, ALargeBodyWaitsForItsTurnAndIsThenReadAndAnswered) {
  ServerLimits limits;
  limits.smallBodyBytes = 16;
  start(limits);
  const std::string body(1000, 'b');
  const std::string head =
      "POST /x HTTP/1.1\r\nHost: h\r\nX-Zekucode-Token: user\r\n"
      "Content-Length: 1000\r\n\r\n";
  // The first takes the turn and sends half its body; the second comes whole meanwhile.
  Client first(port());
  ASSERT_TRUE(first.send(head + body.substr(0, 500)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Client second(port());
  ASSERT_TRUE(second.send(head + body));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(first.send(body.substr(500)));
  EXPECT_EQ(first.statusLine().rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(second.statusLine().rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
