// JSON and query readers of the API.
#include "web/frame/api_fields.h"

#include <nlohmann/json.hpp>

#include "common/app_state.h"
#include "memory_tools/console_values.h"

// Turns request bodies and query strings into checked values for the API's routes. A body is
// parsed once into an object, then each field reader looks up one name in it and reports failure
// by returning false with a message in `error`. Text and value fields share one lookup, so null
// and absent count alike and NUL characters are refused for both. Range and period fields are
// first read as text and then handed to the console's own parsers. The query functions take the
// raw request target and cannot fail.
bool parseJsonObject(const std::string& body, nlohmann::json& object, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests, instead of throwing.
  object = nlohmann::json::parse(body, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    error = "the request body is not a JSON object";
    return false;
  }
  return true;
}

namespace {

// `integerTaken` is the one difference between the two public readers: with it the JSON number 10
// becomes the text "10", while 0.5 unquoted is refused either way because it is no integer. An
// empty string counts as present.
bool readOptionalField(const nlohmann::json& object, const char* field, bool integerTaken,
                       std::optional<std::string>& text, std::string& error) {
  text.reset();
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) return true;
  if (found->is_string()) {
    text = found->get<std::string>();
  } else if (integerTaken && found->is_number_integer()) {
    text = found->dump();
  } else {
    error = std::string(field) + ": must be a string";
    return false;
  }
  // Callers pass the text on through c_str(), which ends at the first NUL; without this check
  // "80", a NUL and more characters would be read as plain "80".
  if (text->find('\0') != std::string::npos) {
    error = std::string(field) + ": holds a NUL character";
    return false;
  }
  return true;
}

}  // namespace

bool readOptionalTextField(const nlohmann::json& object, const char* field,
                           std::optional<std::string>& text, std::string& error) {
  return readOptionalField(object, field, false, text, error);
}

bool readOptionalValueField(const nlohmann::json& object, const char* field,
                            std::optional<std::string>& text, std::string& error) {
  return readOptionalField(object, field, true, text, error);
}

bool readCountField(const nlohmann::json& object, const char* field, std::uint64_t& value,
                    std::string& error) {
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) {
    error = std::string(field) + ": missing";
    return false;
  }
  // The parser stores a whole number from 0 up as unsigned, so -1, 1.0 and "1" all fail here, as
  // does a number too large for 64 bits, which is parsed as floating point.
  if (!found->is_number_unsigned()) {
    error = std::string(field) + ": must be an integer";
    return false;
  }
  value = found->get<std::uint64_t>();
  return true;
}

bool readTextField(const nlohmann::json& object, const char* field, std::string& text,
                   std::string& error) {
  std::optional<std::string> read;
  if (!readOptionalTextField(object, field, read, error)) return false;
  if (!read) {
    error = std::string(field) + ": missing";
    return false;
  }
  text = *read;
  return true;
}

// Only an absent or null field gives `fallback`; 0, 1 or "true" is an error. `value` is left
// untouched on failure.
bool readBoolField(const nlohmann::json& object, const char* field, bool fallback, bool& value,
                   std::string& error) {
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) {
    value = fallback;
    return true;
  }
  if (!found->is_boolean()) {
    error = std::string(field) + ": must be true or false";
    return false;
  }
  value = found->get<bool>();
  return true;
}

bool readRangeFields(const char* what, const nlohmann::json& object, MemoryRange& range,
                     std::string& error) {
  std::string address;
  std::string length;
  if (!readTextField(object, "address", address, error) ||
      !readTextField(object, "length", length, error)) {
    // The field readers know only the field name, so the prefix is added here, as in "memory read:
    // address: missing"; readConsoleRange is given `what` itself.
    error = std::string(what) + ": " + error;
    return false;
  }
  return readConsoleRange(what, address.c_str(), length.c_str(), range, error);
}

bool readListReplacement(const std::string& body, const char* items, nlohmann::json& object,
                         std::uint64_t& revision, std::string& error) {
  if (!parseJsonObject(body, object, error) ||
      !readCountField(object, "revision", revision, error)) {
    return false;
  }
  // Only presence is tested, so a null or a value of another type gets through and its shape is
  // left to the caller.
  if (!object.contains(items)) {
    error = std::string(items) + ": missing";
    return false;
  }
  return true;
}

bool readRepeatPeriod(const std::string& body, std::chrono::milliseconds& period,
                      std::string& error) {
  nlohmann::json object;
  std::optional<std::string> every;
  if (!parseJsonObject(body, object, error) ||
      !readOptionalValueField(object, "every", every, error)) {
    return false;
  }
  // Zero stands for no repeating, and an absent "every" gives it just as null does. It is set
  // before the text is parsed, so a refused period leaves zero too.
  period = std::chrono::milliseconds(0);
  if (!every) return true;
  std::uint32_t milliseconds = 0;
  if (!readEveryPeriod("every", every->c_str(), milliseconds, error)) return false;
  period = std::chrono::milliseconds(milliseconds);
  return true;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so decoded characters are not looked at again: "%41" gives 4 * 16 + 1 = 65,
// "A", and "%2B" stays a plus while a bare "+" becomes a space. A "%" without two hex digits after
// it is kept as it is.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hexDigit(text[i + 1]) >= 0 &&
        hexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

}  // namespace

std::map<std::string, std::string> queryParameters(const std::string& target) {
  std::map<std::string, std::string> parameters;
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return parameters;
  std::size_t at = mark + 1;
  // `at` may equal the size, as after a closing "?" or "&"; that gives one empty pair, which is
  // skipped, and then ends the loop.
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (!pair.empty()) {
      // Names and values are split before decoding, so "%26" and "%3D" can stand inside a value. A
      // name given twice keeps its last value, and one without "=" gets an empty value.
      parameters[percentDecoded(pair.substr(0, equals))] =
          equals == std::string::npos ? "" : percentDecoded(pair.substr(equals + 1));
    }
    at = end + 1;
  }
  return parameters;
}

std::string targetPath(const std::string& target) {
  // Without a "?" find gives npos and the whole target is returned. The path is not
  // percent-decoded.
  return target.substr(0, target.find('?'));
}
