// Who may talk to the workbench: the Host header must name the listening address (against DNS
// rebinding), a state-changing request may come from no page but ours, and every API request
// carries the token. Pure: it looks only at the request's texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "web/http_exchange.h"

struct GuardSettings {
  std::string listenHost;  // the address listened on, without brackets
  std::uint16_t port = 0;  // the port actually bound
  std::string token;
};

// The answer for a request that may not go on (403 for a foreign Host or Origin, 401 without
// the right token on /api/), or nothing when it may. Static files need no token: they are the
// same for everyone and hold nothing secret; the page reads the token from its address.
std::optional<HttpReply> refuseRequest(const HttpRequestView& request,
                                       const GuardSettings& settings);

// The same over a request's headers, before its body is read, and whether it carried the token.
HeaderVerdict screenHeaders(const HttpRequestView& headers, const GuardSettings& settings);
