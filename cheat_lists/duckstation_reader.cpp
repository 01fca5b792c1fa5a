// DuckStation .cht: "[Group\Name]" cheats with "Key = Value" lines and code lines, the older
// "#group=" headers, and options that fill the '?' digits of a value.
#include <cctype>
#include <string>

#include "cheat_lists/cheat_list_readers.h"
#include "cheat_lists/list_text.h"

namespace {

// Reads a DuckStation list line by line into source cheats. A bracketed header closes the cheat
// before it and opens the next; key lines and code lines then go to the open cheat, while
// old-style '#' headers go to it or wait for the next one. Values with '?' digits stay open until
// the cheat is closed, because options may stand after the codes. Closing then adds one cheat per
// option, one set to the low end of a range, or the cheat as it is.
struct Option {
  std::string label;
  std::uint32_t value;
};

struct Reading {
  SourceCheat cheat;
  // Stands when the list names no type, so such a cheat is read as Gameshark codes.
  std::string type = "Gameshark";
  std::vector<Option> options;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
};

bool isKeyName(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    // The cast matters: isalnum is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed.
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

// "Group\Sub\Name": the group "Group / Sub" and the name "Name".
void setName(std::string_view written, SourceCheat& cheat) {
  const std::size_t last = written.rfind('\\');
  std::string_view name = written;
  if (last != std::string_view::npos) {
    name = written.substr(last + 1);
    std::string group;
    std::string_view rest = written.substr(0, last);
    while (!rest.empty()) {
      const std::size_t cut = rest.find('\\');
      const std::string_view part = trimmedText(rest.substr(0, cut));
      // Blank parts are dropped, so "A\\B\Name" gives the group "A / B" without an empty step.
      if (!part.empty()) group += (group.empty() ? "" : " / ") + std::string(part);
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    cheat.group = oneLine(group);
  }
  cheat.name = oneLine(trimmedText(name));
}

// Puts `value` into the '?' digits of the code's value, lowest digit first; false when it
// does not fit.
bool fill(SourceCode& code, std::uint32_t value) {
  for (int k = 0; k < 8; ++k) {
    if ((code.rightUnfilled >> k & 1) == 0) continue;
    code.right = (code.right & ~(0xFu << (4 * k))) | (value & 0xFu) << (4 * k);
    value >>= 4;
  }
  code.rightUnfilled = 0;
  return value == 0;
}

bool hasUnfilledValue(const SourceCheat& cheat) {
  for (const SourceCode& code : cheat.codes) {
    if (code.rightUnfilled != 0) return true;
  }
  return false;
}

SourceCheat filled(const SourceCheat& cheat, std::string name, std::uint32_t value) {
  SourceCheat copy = cheat;
  copy.name = std::move(name);
  for (SourceCode& code : copy.codes) {
    // Codes after a misfit are still filled, but the first reason stays. The same value goes into
    // each code that has '?' digits.
    if (code.rightUnfilled != 0 && !fill(code, value) && copy.reason.empty()) {
      copy.reason = "option value " + std::to_string(value) + " wider than its '?' digits";
    }
  }
  return copy;
}

void finish(Reading& reading, SourceCheatList& list) {
  SourceCheat& cheat = reading.cheat;
  // Another type is passed on with a left-out reason instead of being dropped, so
  // translateCheatList can report it.
  if (!equalsIgnoringCase(reading.type, "Gameshark")) {
    cheat.leftOutReason = "type " + oneLine(reading.type);
    list.cheats.push_back(std::move(cheat));
    return;
  }
  if (!hasUnfilledValue(cheat)) {
    list.cheats.push_back(std::move(cheat));
  } else if (!reading.options.empty()) {
    for (const Option& option : reading.options) {
      // Each option fills its own copy, so the '?' digits in the original stay open for the next
      // option.
      list.cheats.push_back(filled(cheat, cheat.name + ": " + option.label, option.value));
    }
  } else if (reading.range) {
    const auto [low, high] = *reading.range;
    const std::string name = cheat.name + " (" + std::to_string(low) + " to " +
                             std::to_string(high) + ", set to " + std::to_string(low) + ")";
    list.cheats.push_back(filled(cheat, name, low));
  } else {
    // With neither options nor a range the '?' digits stay, and translateCode later refuses the
    // cheat with its own reason.
    list.cheats.push_back(std::move(cheat));
  }
}

void readKey(const KeyValue& keyValue, Reading& reading) {
  const std::string_view key = keyValue.key;
  const std::string_view value = keyValue.value;
  if (equalsIgnoringCase(key, "Type")) {
    reading.type = std::string(value);
  } else if (equalsIgnoringCase(key, "Option")) {
    // Splits at the last colon, so a label may hold colons itself: "Speed: fast:5" gives "Speed:
    // fast" and 5.
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos) return;
    const std::optional<std::uint32_t> number = numberOf(value.substr(colon + 1));
    if (number) {
      reading.options.push_back({oneLine(trimmedText(value.substr(0, colon))), *number});
    }
  } else if (equalsIgnoringCase(key, "OptionRange")) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return;
    const std::optional<std::uint32_t> low = numberOf(value.substr(0, colon));
    const std::optional<std::uint32_t> high = numberOf(value.substr(colon + 1));
    if (low && high) reading.range = {*low, *high};
  }
  // Activation: both ways of starting a cheat come down to one run per CODE SET here.
  // Description, Author and keys of newer versions say nothing about the codes.
}

}  // namespace

SourceCheatList readDuckStationList(std::string_view text) {
  SourceCheatList list{CheatListFormat::DuckStation, {}};
  std::optional<Reading> current;
  std::string pendingGroup;
  std::optional<std::string> pendingType;
  for (const std::string_view rawLine : textLines(text)) {
    const std::string_view line = trimmedText(rawLine);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '#') {
      // The older format's header lines stand before the cheat they describe, or at the top
      // of its body.
      const std::optional<KeyValue> header = keyValueOf(line.substr(1));
      if (!header) continue;
      // Once the open cheat has a code, a header line belongs to the next cheat. A group also
      // waits when the open cheat already has one, so a group written in the brackets is not
      // replaced.
      const bool forCurrent = current && current->cheat.codes.empty();
      if (equalsIgnoringCase(header->key, "group")) {
        if (forCurrent && current->cheat.group.empty()) {
          current->cheat.group = oneLine(header->value);
        } else {
          pendingGroup = oneLine(header->value);
        }
      } else if (equalsIgnoringCase(header->key, "type")) {
        if (forCurrent) {
          current->type = std::string(header->value);
        } else {
          pendingType = std::string(header->value);
        }
      }
      continue;
    }
    if (line.front() == '[' && line.back() == ']') {
      if (current) finish(*current, list);
      current.emplace();
      setName(line.substr(1, line.size() - 2), current->cheat);
      // A waiting group or type serves one cheat: it is cleared below even when the brackets
      // already named a group.
      if (current->cheat.group.empty()) current->cheat.group = pendingGroup;
      if (pendingType) current->type = *pendingType;
      pendingGroup.clear();
      pendingType.reset();
      continue;
    }
    if (!current) continue;
    const std::optional<KeyValue> keyValue = keyValueOf(line);
    // The key test keeps codes from being taken for keys: with a '=' in the comment behind a code,
    // the part before it holds blanks and fails.
    if (keyValue && isKeyName(keyValue->key)) {
      readKey(*keyValue, *current);
      continue;
    }
    const std::string_view code = trimmedText(line.substr(0, line.find_first_of(";#")));
    if (code.empty()) continue;
    for (SourceCode& read : readCodeText(code)) current->cheat.codes.push_back(std::move(read));
  }
  // The last cheat has no header after it to close it.
  if (current) finish(*current, list);
  return list;
}
