// One HTTP request and its answer as the workbench's handlers see them: plain texts, no types
// of the HTTP library, so that everything but the socket work builds and tests without it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpRequestView {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query as sent: "/api/v1/search/candidates?offset=0"
  std::string host;    // the Host header, "" when absent
  std::string origin;  // the Origin header, "" when absent
  std::string token;   // the X-Zekucode-Token header, "" when absent
  std::string contentType;
  std::string body;
};

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  // Headers beyond Content-Type, Content-Length and the fixed security headers.
  std::vector<std::pair<std::string, std::string>> headers;
};

// What is decided from a request's headers alone, before its body is read.
struct HeaderVerdict {
  // The answer to a request that may not go on; its body is never read.
  std::optional<HttpReply> refusal;
  // The request carried the token: its connection is the user's and is never dropped to make
  // room for another.
  bool holdsToken = false;
};

// The header the page and scripts send the token in.
inline constexpr const char* kTokenHeader = "X-Zekucode-Token";
