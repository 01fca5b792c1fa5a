// The checks of every request before a handler sees it.
#include "web/request_guard.h"

#include "web/frame/api_replies.h"
#include "web/listen_address.h"
#include "web/session_token.h"

namespace {

// Only ASCII letters are folded, whatever the locale, so "LocalHost:8080" and "localhost:8080"
// compare equal; every other byte stays as it is.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The authorities the page may be reached by: the listening address, and localhost when that
// is a loopback address.
bool isOwnAuthority(const std::string& authority, const GuardSettings& settings) {
  const std::string given = lowered(authority);
  if (given == lowered(authorityText(settings.listenHost, settings.port))) return true;
  return isLoopbackHost(settings.listenHost) &&
         given == "localhost:" + std::to_string(settings.port);
}

bool changesState(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// The slash after "/api" matters: "/apix" is a page path, while "/api" alone still counts as the
// API.
bool isApiPath(const std::string& target) {
  return target.rfind("/api/", 0) == 0 || target == "/api";
}

}  // namespace

std::optional<HttpReply> refuseRequest(const HttpRequestView& request,
                                       const GuardSettings& settings) {
  if (!isOwnAuthority(request.host, settings)) {
    return apiError(403, "the Host header names another server");
  }
  if (changesState(request.method) && !request.origin.empty()) {
    const std::string prefix = "http://";
    const bool own = request.origin.rfind(prefix, 0) == 0 &&
                     isOwnAuthority(request.origin.substr(prefix.size()), settings);
    if (!own) return apiError(403, "a request from another site's page");
  }
  if (isApiPath(request.target) && !tokensEqual(request.token, settings.token)) {
    return apiError(401, "the workbench's token is missing or wrong");
  }
  return std::nullopt;
}

HeaderVerdict screenHeaders(const HttpRequestView& headers, const GuardSettings& settings) {
  HeaderVerdict verdict;
  verdict.refusal = refuseRequest(headers, settings);
  verdict.holdsToken = !verdict.refusal && tokensEqual(headers.token, settings.token);
  return verdict;
}
