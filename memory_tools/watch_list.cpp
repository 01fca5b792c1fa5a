// The watch-list text format, and the frozen values put into the memory image.
#include "memory_tools/watch_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/little_endian.h"

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(kBlanks);
  // With a non-blank character found here, the search from the back below finds one too.
  if (from == std::string_view::npos) return {};
  return text.substr(from, text.find_last_not_of(kBlanks) - from + 1);
}

// The first blank-separated word of `text`, taken off its front.
std::string_view takeWord(std::string_view& text) {
  text = trimmed(text);
  // No blank found gives npos, the largest size, so the word runs to the end. Once the text is
  // used up the word is empty, which readEntry reports as a missing SIZE.
  const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// "16s" loses its s, matches "16" and gives 2 bytes, signed. The digits are compared as text, so
// "016" and "16S" are refused.
bool readSize(std::string_view word, ValueType& type) {
  const bool isSigned = !word.empty() && word.back() == 's';
  if (isSigned) word.remove_suffix(1);
  for (const unsigned bits : {8u, 16u, 32u}) {
    if (word == std::to_string(bits)) {
      type = {bits / 8, isSigned};
      return true;
    }
  }
  return false;
}

// One entry line (no line end, not a comment); false with the message.
bool readEntry(std::string_view line, WatchEntry& entry, std::string& message) {
  std::string_view rest = line;
  const std::string_view address = takeWord(rest);
  if (!readHexWord(address, entry.address)) {
    message = "ADDRESS '" + std::string(address) + "' is not a hexadecimal number";
    return false;
  }
  // offsetOf does not check its result, so this test is what keeps the later reads and writes of
  // an entry inside the image.
  if (entry.address < kConsoleMemoryBase ||
      entry.address - kConsoleMemoryBase >= kMemoryImageSize) {
    message = "ADDRESS " + std::string(address) + " lies outside console memory 80000000-801FFFFF";
    return false;
  }
  const std::string_view size = takeWord(rest);
  if (size.empty()) {
    message = "missing SIZE after the address (8, 16 or 32, with s for signed: 16s)";
    return false;
  }
  if (!readSize(size, entry.type)) {
    message = "SIZE '" + std::string(size) + "' is not 8, 16 or 32 (with s for signed: 16s)";
    return false;
  }
  // Alignment also keeps a wide value from running past the end of the image: the last 32-bit
  // address accepted is 801FFFFC.
  if (entry.address % entry.type.bytes != 0) {
    message = "a " + std::to_string(entry.type.bytes * 8) +
              "-bit value needs an address that is a" + " multiple of " +
              std::to_string(entry.type.bytes);
    return false;
  }
  // The last '=' divides name from value, so "a=b = 5" is the name "a=b" frozen at 5. Without one,
  // equals is npos and substr takes the whole rest as the name.
  const std::size_t equals = rest.rfind('=');
  entry.name = std::string(trimmed(rest.substr(0, equals)));
  entry.frozenValue.reset();
  if (equals != std::string_view::npos) {
    const std::string_view valueText = trimmed(rest.substr(equals + 1));
    std::uint32_t value = 0;
    // A '=' with nothing after it fails here, as an empty text is not a number.
    if (!readValueText("VALUE", valueText, entry.type.bytes * 8, entry.type.isSigned, value,
                       message)) {
      return false;
    }
    entry.frozenValue = value;
  }
  return true;
}

// The ranges are half open: 32 bits at 80000000 overlap a byte at 80000003, but not one at
// 80000004.
bool overlap(const WatchEntry& a, const WatchEntry& b) {
  return a.address < b.address + b.type.bytes && b.address < a.address + a.type.bytes;
}

std::uint32_t offsetOf(const WatchEntry& entry) {
  return entry.address - kConsoleMemoryBase;
}

}  // namespace

std::optional<std::vector<WatchEntry>> readWatchList(std::string_view text,
                                                     WatchListProblem& problem) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first line's address. substr stops at the end
  // of a text shorter than the mark.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<WatchEntry> entries;
  unsigned lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without a line end has no LF to step over, hence the limit. A text that ends in
    // LF yields no extra empty line.
    text.remove_prefix(std::min(end + 1, text.size()));
    // One CR goes with the line end; a second one before it is refused below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](std::string message) {
      problem = {lineNumber, std::move(message)};
      return std::nullopt;
    };
    // The length 2 is given because the NUL would otherwise end the set of characters. Comments
    // are not skipped yet, so they are held to this rule too.
    if (line.find_first_of("\r\0", 0, 2) != std::string_view::npos) {
      return fail("a CR or NUL inside the line");
    }
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    WatchEntry entry;
    entry.line = lineNumber;
    std::string message;
    if (!readEntry(content, entry, message)) return fail(message);
    // Each frozen entry is checked against the frozen ones before it; an entry that is not frozen
    // may share bytes with any other.
    if (entry.frozenValue) {
      for (const WatchEntry& earlier : entries) {
        if (earlier.frozenValue && overlap(earlier, entry)) {
          return fail("frozen over the frozen entry of line " + std::to_string(earlier.line));
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string watchSizeText(ValueType type) {
  return std::to_string(type.bytes * 8) + (type.isSigned ? "s" : "");
}

// The fields stand in the order in which readEntry takes them. The value is written in decimal
// with its sign, so FD at 8 bits signed becomes "-3", which readValueText turns back into FD.
std::string watchListLine(const WatchEntry& entry) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(entry.address));
  std::string line = std::string(address) + " " + watchSizeText(entry.type);
  if (!entry.name.empty()) line += " " + entry.name;
  if (entry.frozenValue) line += " = " + decimalValueText(*entry.frozenValue, entry.type);
  return line;
}

std::uint32_t markWatchedBlocks(const std::vector<WatchEntry>& entries, bool frozenOnly,
                                std::uint8_t* blockMap) {
  std::uint32_t marked = 0;
  for (const WatchEntry& entry : entries) {
    if (frozenOnly && !entry.frozenValue) continue;
    // The block of the first byte stands for the whole value, which holds while kBlockSize is a
    // multiple of the value's size, since addresses are aligned.
    std::uint8_t& block = blockMap[offsetOf(entry) / kBlockSize];
    // Blocks already marked by the caller are not counted, so the map must start cleared for the
    // count to cover every block of the entries.
    if (block == 0) ++marked;
    block = 1;
  }
  return marked;
}

std::uint32_t watchedValue(const WatchEntry& entry, const std::uint8_t* image) {
  return static_cast<std::uint32_t>(getLittleEndian(image + offsetOf(entry), entry.type.bytes));
}

std::uint32_t applyFrozenValues(const std::vector<WatchEntry>& entries, std::uint8_t* image,
                                std::uint8_t* blockMap) {
  // Unlike markWatchedBlocks, earlier marks are dropped, so the map tells what this call changed.
  std::memset(blockMap, 0, kBlockCount);
  std::uint32_t marked = 0;
  for (const WatchEntry& entry : entries) {
    // Comparing before writing keeps a block whose values already hold out of the map and the
    // count.
    if (!entry.frozenValue || watchedValue(entry, image) == *entry.frozenValue) continue;
    // Since readWatchList refuses overlapping frozen entries, writing one value does not disturb
    // another, and the order of its entries does not matter.
    putLittleEndian(image + offsetOf(entry), *entry.frozenValue, entry.type.bytes);
    std::uint8_t& block = blockMap[offsetOf(entry) / kBlockSize];
    if (block == 0) ++marked;
    block = 1;
  }
  return marked;
}
