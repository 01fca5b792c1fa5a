// The Watch part's list over the watch-list reader and writer.
#include "web/parts/watch_state.h"

#include <nlohmann/json.hpp>

#include "memory_tools/value_text.h"

using nlohmann::json;

namespace {

// Keeps the watch list and the recent values of its entries, and turns both into JSON. Entries
// from the page are first written as watch-list lines, so that page and file input pass through
// the same reader. The list is replaced, and the revision raised, only once the reader has
// accepted the whole text. Values are kept apart from the entries, by address and byte count, and
// joined to them when the JSON is made. There is no lock here; the caller guards the object.
std::int64_t numberOf(std::uint32_t pattern, ValueType type) {
  // Parsed into 64 bits, which hold both a negative number and an unsigned one as large as
  // 4294967295.
  return std::stoll(decimalValueText(pattern, type));
}

}  // namespace

bool WatchState::entryLine(const json& item, const std::string& where, std::string& line,
                           std::string& error) {
  // The address is hex: a JSON number would give other digits. Size and frozen value are
  // decimal, so a JSON integer is that number.
  const auto textOf = [&](const char* field, bool integerTaken) -> std::optional<std::string> {
    const auto found = item.find(field);
    // A missing or null field counts as empty text, whereas nullopt below marks a wrong type.
    if (found == item.end() || found->is_null()) return std::string();
    if (found->is_string()) return found->get<std::string>();
    if (integerTaken && found->is_number_integer()) return found->dump();
    return std::nullopt;
  };
  if (!item.is_object()) {
    error = where + ": must be an object";
    return false;
  }
  const auto address = textOf("address", false);
  const auto size = textOf("size", true);
  const auto name = textOf("name", false);
  const auto frozen = textOf("frozen", true);
  if (!address || !size || !name || !frozen) {
    error = where + ": address, size, name and frozen are texts (frozen may be null)";
    return false;
  }
  // The line is split by blanks, '=' and line ends, so a field holding one of these could be read
  // as another field or a further entry.
  if (name->find_first_of("=\r\n") != std::string::npos ||
      (address->find_first_of(" \t\r\n") != std::string::npos) ||
      size->find_first_of(" \t\r\n") != std::string::npos ||
      frozen->find_first_of("\r\n") != std::string::npos) {
    error = where + ": no line breaks, no '=' in the name, no blanks in address and size";
    return false;
  }
  // Address "02000000", size "16s", name "HP" and frozen 99 give "02000000 16s HP = 99".
  line = *address + " " + *size + " " + *name;
  if (!frozen->empty()) line += " = " + *frozen;
  line += "\n";
  return true;
}

bool WatchState::replace(const json& entries, std::string& error) {
  if (!entries.is_array()) {
    error = "entries: must be an array";
    return false;
  }
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string line;
    if (!entryLine(entries[i], "entries[" + std::to_string(i) + "]", line, error)) return false;
    text += line;
  }
  WatchListProblem problem;
  const auto read = readWatchList(text, problem);
  if (!read) {
    error = "entries[" + std::to_string(problem.line - 1) + "]: " + problem.message;
    return false;
  }
  // values_ is left alone, so an entry that keeps its address and size keeps its plot through an
  // edit.
  entries_ = *read;
  ++revision_;
  return true;
}

bool WatchState::add(const json& entry, std::string& error) {
  std::string line;
  if (!entryLine(entry, "entry", line, error)) return false;
  // Read with the entries before it, so that a frozen value it overlaps is told of as a file's
  // line would be; only the new line can be the wrong one.
  WatchListProblem problem;
  const auto read = readWatchList(fileText() + line, problem);
  if (!read) {
    error = "entry: " + problem.message;
    return false;
  }
  entries_ = *read;
  ++revision_;
  return true;
}

bool WatchState::open(std::string_view text, const std::string& fileName, std::string& error) {
  WatchListProblem problem;
  const auto read = readWatchList(text, problem);
  const std::string name = fileName.empty() ? "the watch list" : fileName;
  if (!read) {
    error = name + ":" + std::to_string(problem.line) + ": " + problem.message;
    return false;
  }
  entries_ = *read;
  ++revision_;
  // Text opened without a name takes over the entries but leaves the former file name.
  fileName_ = fileName.empty() ? fileName_ : fileName;
  return true;
}

std::string WatchState::fileText() const {
  std::string text;
  for (const WatchEntry& entry : entries_) text += watchListLine(entry) + "\n";
  return text;
}

void WatchState::recordPeriod(const std::vector<WatchEntry>& used,
                              const std::vector<std::uint32_t>& values) {
  for (std::size_t i = 0; i < used.size() && i < values.size(); ++i) {
    // Signedness is not in the key: changing an entry between signed and unsigned keeps its raw
    // patterns, which toJson then reads by the new type.
    std::deque<std::uint32_t>& kept = values_[{used[i].address, used[i].type.bytes}];
    kept.push_back(values[i]);
    // One value is added at a time, so dropping one is enough: the 121st pushes out the oldest.
    if (kept.size() > kValuesKept) kept.pop_front();
  }
}

json WatchState::toJson() const {
  json entries = json::array();
  for (const WatchEntry& entry : entries_) {
    json value = {{"address", hexValueText(entry.address, 4).substr(2)},
                  {"size", watchSizeText(entry.type)},
                  {"name", entry.name},
                  {"frozen", entry.frozenValue ? json(numberOf(*entry.frozenValue, entry.type))
                                               : json(nullptr)},
                  {"current", nullptr},
                  {"hex", nullptr}};
    // Uses find because an entry no period has read yet has no key; its current and hex stay null
    // and its values an empty array.
    const auto kept = values_.find({entry.address, entry.type.bytes});
    json recent = json::array();
    if (kept != values_.end() && !kept->second.empty()) {
      for (const std::uint32_t v : kept->second) recent.push_back(numberOf(v, entry.type));
      value["current"] = recent.back();
      // Made from the raw pattern, not from the signed number, at the entry's own width and
      // without the text's first two characters.
      value["hex"] = hexValueText(kept->second.back(), entry.type.bytes).substr(2);
    }
    value["values"] = recent;
    entries.push_back(value);
  }
  return {{"name", fileName_}, {"revision", revision_}, {"entries", entries}};
}
