// RetroArch .cht: "cheats = N" and cheatK_* keys, either a code string or an entry of its own
// memory search (handler 1: a write of 8, 16 or 32 bits at an offset into console memory).
#include <map>
#include <string>

#include "cheat_lists/cheat_list_readers.h"
#include "cheat_lists/list_text.h"

namespace {

// Gathers the cheatK_* lines into one entry per index, then builds the cheats from those entries.
// The first pass only stores text, so the keys of a cheat and the "cheats" count may come in any
// order. The second pass goes through the map by rising index and reads either the memory search
// or the code string. A search entry yields codes or leaves a reason in its cheat, and the cheat
// is listed either way.
constexpr std::uint32_t kCodeAddressLimit = 0x1000000;  // what six address digits can hold

// The memory search's sizes: 3 = 8 bits, 4 = 16 bits, 5 = 32 bits.
constexpr std::uint32_t kSearchSize8 = 3;
constexpr std::uint32_t kSearchSize16 = 4;
constexpr std::uint32_t kSearchSize32 = 5;
constexpr std::uint32_t kSetToValue = 1;

using Entry = std::map<std::string, std::string, std::less<>>;

// A missing key reads as empty text, which numberOf turns into no number and isTrue into false.
// The view points into the entry, so the entry must stay alive and unchanged while it is used.
std::string_view field(const Entry& entry, std::string_view name) {
  const auto found = entry.find(name);
  return found == entry.end() ? std::string_view() : std::string_view(found->second);
}

bool isTrue(std::string_view value) {
  return equalsIgnoringCase(value, "true") || value == "1";
}

SourceCode write(std::uint32_t type, std::uint32_t offset, std::uint32_t value) {
  SourceCode code;
  code.readable = true;
  // The type fills the top byte and the offset the 24 bits below: 0x80 and 0x1234 give 0x80001234.
  // A larger offset would spill into the type, so readSearchEntry checks the range before it calls
  // this.
  code.left = type << 24 | offset;
  code.right = value;
  code.rightDigits = 4;
  return code;
}

// A memory-search entry as the codes that make the same write, or the reason there are none.
void readSearchEntry(const Entry& entry, SourceCheat& cheat) {
  const std::optional<std::uint32_t> offset = numberOf(field(entry, "address"));
  const std::optional<std::uint32_t> size = numberOf(field(entry, "memory_search_size"));
  const std::optional<std::uint32_t> value = numberOf(field(entry, "value"));
  const std::optional<std::uint32_t> cheatType = numberOf(field(entry, "cheat_type"));
  const std::optional<std::uint32_t> repeats = numberOf(field(entry, "repeat_count"));
  // The tests form one chain: the first that fails sets the reason, and the branches that add
  // codes rely on all the tests above them. A missing cheat type or repeat count is accepted.
  if (cheatType && *cheatType != kSetToValue) {
    cheat.reason = "memory search cheat type " + std::to_string(*cheatType);
  } else if (!offset || !size || !value) {
    cheat.reason = "memory search entry without its address, size or value";
  } else if (*size != kSearchSize8 && *size != kSearchSize16 && *size != kSearchSize32) {
    cheat.reason = "memory search size " + std::to_string(*size);
  } else if (isTrue(field(entry, "big_endian"))) {
    cheat.reason = "big-endian memory search value";
  } else if (repeats && *repeats > 1) {
    cheat.reason = "memory search write repeated " + std::to_string(*repeats) + " times";
  } else if (*offset >= kCodeAddressLimit - 2) {
    // The limit is lowered by two so that the upper half of a 32-bit write, at offset + 2, still
    // fits in 24 bits.
    cheat.reason = "address outside 80000000-801FFFFF";
  } else if ((*size == kSearchSize8 && *value > 0xFF) ||
             (*size == kSearchSize16 && *value > 0xFFFF)) {
    cheat.reason = "memory search value wider than its size";
  } else if (*size == kSearchSize8) {
    cheat.codes.push_back(write(0x30, *offset, *value));
  } else if (*size == kSearchSize16) {
    cheat.codes.push_back(write(0x80, *offset, *value));
  } else {
    // The low half goes to the lower address, as little-endian memory holds it: 0x12345678 at
    // 0x1000 becomes 80001000 5678 and 80001002 1234.
    cheat.codes.push_back(write(0x80, *offset, *value & 0xFFFF));
    cheat.codes.push_back(write(0x80, *offset + 2, *value >> 16));
  }
}

}  // namespace

SourceCheatList readRetroArchList(std::string_view text) {
  std::optional<std::uint32_t> declared;
  std::map<std::uint32_t, Entry> entries;
  for (const std::string_view line : textLines(text)) {
    const std::optional<KeyValue> keyValue = keyValueOf(line);
    if (!keyValue) continue;
    const std::string_view key = keyValue->key;
    const std::string_view value = unquoted(keyValue->value);
    if (key == "cheats") {
      declared = numberOf(value);
      continue;
    }
    if (!key.starts_with("cheat")) continue;
    const std::size_t underscore = key.find('_');
    if (underscore == std::string_view::npos) continue;
    // The index is the text between "cheat" and the first '_', so "cheat12_desc" gives 12;
    // "cheat_desc" gives no number and is skipped.
    const std::optional<std::uint32_t> index = numberOf(key.substr(5, underscore - 5));
    if (!index || key.substr(5, 2) == "0x" || key.substr(5, 2) == "0b") continue;
    // A key given twice for the same index keeps its last value.
    entries[*index][std::string(key.substr(underscore + 1))] = std::string(value);
  }

  SourceCheatList list{CheatListFormat::RetroArch, {}};
  for (const auto& [index, entry] : entries) {
    // The map is sorted, so the first index at or past the declared count ends the loop. Without a
    // readable count every entry is kept.
    if (declared && index >= *declared) break;
    SourceCheat cheat;
    cheat.name = oneLine(trimmedText(field(entry, "desc")));
    if (cheat.name.empty()) cheat.name = "cheat " + std::to_string(index);
    cheat.enabled = isTrue(field(entry, "enable"));
    if (field(entry, "handler") == "1") {
      readSearchEntry(entry, cheat);
    } else if (!trimmedText(field(entry, "code")).empty()) {
      cheat.codes = readCodeText(field(entry, "code"));
    }
    list.cheats.push_back(std::move(cheat));
  }
  return list;
}
