// The API's routes as rows of {method, path, handler}: the one place that says which paths
// there are and which methods each takes, so that 404 and 405 follow from the rows.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "web/http_exchange.h"

// A request as a route's handler sees it: the HTTP view, its query, and what the path's `*`
// segments matched ("runs/*/cancel" matched by "runs/7/cancel" gives {"7"}).
struct ApiRequest {
  const HttpRequestView& http;
  std::map<std::string, std::string> query;
  std::vector<std::string> wildcards;
  const std::string& body() const { return http.body; }
};

using RouteHandler = std::function<HttpReply(const ApiRequest&)>;

class RouteTable {
 public:
  // A row: "GET" or "POST", a path below /api/v1/ whose `*` segments match any one segment.
  void add(const char* method, const char* path, RouteHandler handler);

  // The answer of the row that takes the path (below /api/v1/) and method: 404 when no row
  // has the path, 405 naming the methods it takes when no row of it has the method.
  HttpReply dispatch(const std::string& path, const HttpRequestView& request) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    RouteHandler handler;
  };
  std::vector<Route> routes_;
};
