// The answers of the API's routes: JSON, a 400 with the reader's words, and a run just queued.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "web/frame/run_queue.h"
#include "web/http_exchange.h"

HttpReply jsonReply(const nlohmann::json& value, int status = 200);
// {"error": MESSAGE} with the status. A message may quote what the request sent, so bytes that
// are no UTF-8 are shown replaced.
HttpReply apiError(int status, const std::string& message);
// {"error": MESSAGE} with 400.
HttpReply badRequest(const std::string& message);
// A download: the bytes with Content-Disposition naming the file.
HttpReply fileReply(std::string bytes, const std::string& contentType, const std::string& fileName);

// The 409 of a replacement made on an older revision of a list: the list as it is now (as its
// GET answers it), with "the LIST list was changed in another tab", so that the page can show
// it and the change be made again on it.
HttpReply staleListReply(nlohmann::json current, const std::string& list);

// What the API shows of a run: {"id", "kind", "state", "blocksDone", ...}.
nlohmann::json runJson(const RunSnapshot& run);
// The run of that id as queued just now: 202 with it.
HttpReply runAccepted(const RunQueue& runs, std::uint64_t id);
// The run of that id, or null when there is none (null: no run).
nlohmann::json runJsonOrNull(const RunQueue& runs, std::optional<std::uint64_t> id);
