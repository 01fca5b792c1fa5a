// Reading the JSON bodies and query strings of API requests: each reader says what is wrong
// with a field in the words the CLI uses for the same value, so nothing half-read reaches a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "memory_tools/block_range.h"

// The body as a JSON object; false with "the request body is not a JSON object: ..." otherwise.
bool parseJsonObject(const std::string& body, nlohmann::json& object, std::string& error);

// A field that must be a string: addresses, lengths, bytes and ports are hex digits, which a
// JSON number would give other digits of. False with "FIELD: missing" or "FIELD: must be a
// string".
bool readTextField(const nlohmann::json& object, const char* field, std::string& text,
                   std::string& error);
// An optional one: nullopt when absent or null, false on a wrong type.
bool readOptionalTextField(const nlohmann::json& object, const char* field,
                           std::optional<std::string>& text, std::string& error);
// An optional decimal field (a value, a size, seconds): a string, or a JSON integer taken as
// the decimal text it is.
bool readOptionalValueField(const nlohmann::json& object, const char* field,
                            std::optional<std::string>& text, std::string& error);
// A whole number of JSON (a revision); false with "FIELD: missing" or "FIELD: must be an
// integer".
bool readCountField(const nlohmann::json& object, const char* field, std::uint64_t& value,
                    std::string& error);
bool readBoolField(const nlohmann::json& object, const char* field, bool fallback, bool& value,
                   std::string& error);

// ADDRESS and LENGTH in hex inside console memory, as dump reads them; `what` prefixes the
// message ("memory read").
bool readRangeFields(const char* what, const nlohmann::json& object, MemoryRange& range,
                     std::string& error);

// The body of a replacement of a list two tabs can change: a JSON object with the revision
// the list was made on and the field `items` ("cheats"); false with the message of a 400.
bool readListReplacement(const std::string& body, const char* items, nlohmann::json& object,
                         std::uint64_t& revision, std::string& error);

// A repeat period's body, {"every": "0.5"} or {"every": null}: decimal seconds as set --every
// takes them (readEveryPeriod); a zero period for null.
bool readRepeatPeriod(const std::string& body, std::chrono::milliseconds& period,
                      std::string& error);

// The query of a request target ("a=1&b=x"), percent-decoded; nothing is looked up by it.
std::map<std::string, std::string> queryParameters(const std::string& target);
// The path of a request target, without the query.
std::string targetPath(const std::string& target);
