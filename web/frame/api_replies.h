// The answers of the API's routes: JSON, a 400 with the reader's words, and a run just queued.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "web/frame/run_queue.h"
#include "web/http_exchange.h"

HttpReply jsonReply(const nlohmann::json& value, int status = 200);
// {"error": MESSAGE} with 400.
HttpReply badRequest(const std::string& message);
// A download: the bytes with Content-Disposition naming the file.
HttpReply fileReply(std::string bytes, const std::string& contentType, const std::string& fileName);

// What the API shows of a run: {"id", "kind", "state", "blocksDone", ...}.
nlohmann::json runJson(const RunSnapshot& run);
// The run of that id as queued just now: 202 with it.
HttpReply runAccepted(const RunQueue& runs, std::uint64_t id);
// The run of that id, or null when there is none (null: no run).
nlohmann::json runJsonOrNull(const RunQueue& runs, std::optional<std::uint64_t> id);
