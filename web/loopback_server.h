// The workbench's HTTP server: Boost.Beast over one Asio thread. It reads a request's headers,
// lets the screen refuse it before any of its body is read, then reads the body under a size
// limit and a time limit, hands the request to the handler as plain texts and writes the
// handler's answer with the fixed security headers. It holds a bounded number of connections,
// so that nobody without the token can take the user's place. The only file that includes Beast.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/http_exchange.h"

// Called on the server's thread for every request that was read whole; it must answer at
// once (work that takes port time is queued, not done here).
using RequestHandler = std::function<HttpReply(const HttpRequestView& request)>;
// Called on the server's thread with a request's headers (the view's body empty), before its
// body is read; it must decide at once.
using HeaderScreen = std::function<HeaderVerdict(const HttpRequestView& headers)>;

struct ServerLimits {
  // The largest body read; a bigger one is answered 413 without being read.
  std::size_t bodyBytes = (2u << 20) + (64u << 10);
  // Bodies larger than this are read one at a time.
  std::size_t smallBodyBytes = 64u << 10;
  std::size_t headerBytes = 16u << 10;
  // From the start of a request (or of the wait for the next one on a kept connection) to its
  // last byte; a connection that takes longer is closed.
  std::chrono::milliseconds requestTime{15000};
  // Connections open at once; one more, and the oldest that has not shown the token is
  // closed, or the new one when every one has.
  std::size_t connections = 32;
  // The longest a connection is kept, however busy; the browser opens another.
  std::chrono::milliseconds connectionTime{300000};
  // The wait before accepting again when the process is out of descriptors and none can be
  // freed: a listening socket with a connection waiting stays ready, so accepting at once
  // would only spin.
  std::chrono::milliseconds acceptPause{250};
};

class LoopbackServer {
 public:
  LoopbackServer(RequestHandler handler, HeaderScreen screen, ServerLimits limits);
  ~LoopbackServer();  // stops, when still running
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds host:port; with tryNext, when that port is taken, the next ones up (up to 20 in
  // all). Port 0 takes any free port. False, with the reason, when none could be bound.
  bool listen(const std::string& host, std::uint16_t port, bool tryNext, std::string& error);
  // The port bound by listen.
  std::uint16_t port() const;
  // Starts answering on a thread of its own.
  void start();
  // Closes the listening socket and every connection, and waits for the thread. A handler
  // that is running finishes first; nothing is half answered by the server itself.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
