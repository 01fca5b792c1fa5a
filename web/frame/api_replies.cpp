// The API's answers.
#include "web/frame/api_replies.h"

#include "web/attachment_name.h"

using nlohmann::json;

// Builds the replies the API's routes send back. JSON answers, errors and stale lists included,
// pass through one serializer, while downloads carry their bytes unchanged. Runs are turned into
// JSON from a snapshot taken out of the queue, either as the 202 for a new run or as a value to
// put inside a larger answer.
HttpReply jsonReply(const json& value, int status) {
  HttpReply reply;
  reply.status = status;
  // A name from a list of another tool may hold bytes that are no UTF-8; they are shown
  // replaced, never refused.
  reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return reply;
}

HttpReply apiError(int status, const std::string& message) {
  return jsonReply({{"error", message}}, status);
}

HttpReply badRequest(const std::string& message) {
  return apiError(400, message);
}

HttpReply fileReply(std::string bytes, const std::string& contentType,
                    const std::string& fileName) {
  HttpReply reply;
  reply.contentType = contentType;
  reply.body = std::move(bytes);
  reply.headers.emplace_back("Content-Disposition", attachmentDisposition(fileName));
  return reply;
}

HttpReply staleListReply(json current, const std::string& list) {
  // `current` is a copy of its own, so the message can be added beside the list's fields; it must
  // be a JSON object, since a member cannot be set by name on an array.
  current["error"] = "the " + list + " list was changed in another tab";
  return jsonReply(current, 409);
}

json runJson(const RunSnapshot& run) {
  json value = {{"id", run.id},
                {"kind", run.kind},
                {"state", runStateName(run.state)},
                {"blocksDone", run.blocksDone},
                {"blocksTotal", run.blocksTotal},
                {"secondsLeft", run.secondsLeft},
                {"waitingForPort", run.waitingForPort},
                {"hasData", run.hasData}};
  // The result is stored as JSON text and parsed again so that it nests as a value, not as a
  // quoted string. A cancelled run gets neither "result" nor "error".
  if (run.state == RunState::Done) value["result"] = json::parse(run.resultJson, nullptr, false);
  if (run.state == RunState::Failed) value["error"] = run.error;
  return value;
}

HttpReply runAccepted(const RunQueue& runs, std::uint64_t id) {
  // The id must still be in the queue, because the snapshot is dereferenced at once; runJsonOrNull
  // takes ids that may be gone.
  return jsonReply(runJson(*runs.find(id)), 202);
}

json runJsonOrNull(const RunQueue& runs, std::optional<std::uint64_t> id) {
  if (!id) return nullptr;
  const auto run = runs.find(*id);
  return run ? runJson(*run) : json(nullptr);
}
