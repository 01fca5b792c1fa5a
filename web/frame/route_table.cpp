// Matching a request against the route rows.
#include "web/frame/route_table.h"

#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

namespace {

// Cuts row paths and request paths at their slashes in the same way and compares them segment by
// segment, so they fit only with equal numbers of segments. Dispatch tries the rows in the order
// they were added, and the first that fits in path and method answers. Methods of rows that fit
// the path alone are gathered on the way and decide between 405 and 404.
std::vector<std::string> segmentsOf(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t at = 0;
  for (;;) {
    const std::size_t slash = path.find('/', at);
    // For the last segment `slash` is npos and the count reaches past the end, so substr takes the
    // rest: "a/" gives {"a", ""}.
    segments.push_back(path.substr(at, slash - at));
    if (slash == std::string::npos) return segments;
    at = slash + 1;
  }
}

// Whether the path's segments fit the row's, with what its `*` segments matched.
bool matches(const std::vector<std::string>& row, const std::vector<std::string>& path,
             std::vector<std::string>& wildcards) {
  if (row.size() != path.size()) return false;
  wildcards.clear();
  for (std::size_t i = 0; i < row.size(); ++i) {
    // An empty segment does not satisfy `*`: "runs//cancel" falls through to the comparison below
    // and fails.
    if (row[i] == "*" && !path[i].empty()) {
      wildcards.push_back(path[i]);
    } else if (row[i] != path[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RouteTable::add(const char* method, const char* path, RouteHandler handler) {
  routes_.push_back({method, segmentsOf(path), std::move(handler)});
}

HttpReply RouteTable::dispatch(const std::string& path, const HttpRequestView& request) const {
  const std::vector<std::string> segments = segmentsOf(path);
  std::string methods;
  std::vector<std::string> wildcards;
  for (const Route& route : routes_) {
    if (!matches(route.segments, segments, wildcards)) continue;
    if (route.method == request.method) {
      return route.handler(ApiRequest{request, queryParameters(request.target), wildcards});
    }
    if (methods.find(route.method) == std::string::npos) {
      methods += (methods.empty() ? "" : ", ") + route.method;
    }
  }
  if (methods.empty()) return apiError(404, "no such API path: /api/v1/" + path);
  HttpReply refused = apiError(405, "/api/v1/" + path + " takes " + methods);
  refused.headers.emplace_back("Allow", methods);
  return refused;
}
