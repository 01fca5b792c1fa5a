// The route table: which row answers, and the 404 and 405 that follow from the rows.
#include "web/frame/route_table.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

// Leaves the status as HttpReply sets it, which the 200 cases rely on, and puts what dispatch
// handed over into the body: GET runs/7 with ?a=1 gives GET ["7"] {"a":"1"}.
HttpReply echo(const ApiRequest& request) {
  HttpReply reply;
  reply.body = request.http.method + " " + nlohmann::json(request.wildcards).dump() + " " +
               nlohmann::json(request.query).dump();
  return reply;
}

TEST(RouteTable, TheRowsDecideThePathsTheirMethodsAndTheRefusals) {
  RouteTable routes;
  routes.add("GET", "codes", echo);
  routes.add("POST", "codes", echo);
  routes.add("POST", "codes/add", echo);
  // The star takes exactly one non-empty segment: runs/7 matches, while runs/ and runs/7/8 are
  // 404s.
  routes.add("GET", "runs/*", echo);
  routes.add("POST", "runs/*/cancel", echo);
  const struct {
    const char* method;
    std::string path;
    int status;
    std::string body;   // what the row's handler saw, or the error's message
    std::string allow;  // the Allow header of a 405
  } cases[] = {
      {"GET", "codes", 200, R"(GET [] {"a":"1"})", ""},
      {"POST", "codes", 200, R"(POST [] {"a":"1"})", ""},
      {"PUT", "codes", 405, "/api/v1/codes takes GET, POST", "GET, POST"},
      {"GET", "codes/add", 405, "/api/v1/codes/add takes POST", "POST"},
      {"GET", "runs/7", 200, R"(GET ["7"] {"a":"1"})", ""},
      {"POST", "runs/current/cancel", 200, R"(POST ["current"] {"a":"1"})", ""},
      {"POST", "runs/7", 405, "/api/v1/runs/7 takes GET", "GET"},
      {"GET", "runs/", 404, "no such API path: /api/v1/runs/", ""},
      {"GET", "runs/7/8", 404, "no such API path: /api/v1/runs/7/8", ""},
      {"GET", "codes/", 404, "no such API path: /api/v1/codes/", ""},
      {"GET", "", 404, "no such API path: /api/v1/", ""},
      // A path that is no UTF-8 is still told of in a JSON answer.
      {"GET",
       "co\xFF"
       "des",
       404,
       "no such API path: /api/v1/co\xEF\xBF\xBD"
       "des",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    HttpRequestView request;
    request.method = c.method;
    // The row is looked up by the bare path passed to dispatch; the query can reach the handler
    // only through this target, and the error messages must show its path without the ?a=1.
    request.target = "/api/v1/" + c.path + "?a=1";
    HttpReply reply = routes.dispatch(c.path, request);
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply.body, c.body);
      continue;
    }
    // With exceptions off, a body that is no JSON parses to a discarded value, so the assertion
    // below fails and prints it instead of the parse throwing.
    const auto error = nlohmann::json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(error.is_object()) << reply.body;
    EXPECT_EQ(error["error"], c.body);
    // Stays empty when no Allow header is found, so the 404 cases also check that none names a
    // method.
    std::string allow;
    for (const auto& [name, value] : reply.headers) {
      if (name == "Allow") allow = value;
    }
    EXPECT_EQ(allow, c.allow);
  }
}

}  // namespace
