// Code text -> code table: the 13-character code window, the line-end search and the repeater.
// A repeater can ask for millions of records; the table takes the first 8000 inside the image.
#include "code_list/code_text_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "code_list/code_field.h"
#include "common/app_state.h"

namespace {

using namespace code_line;

constexpr std::uint32_t kAddressLimit = static_cast<std::uint32_t>(kMemoryImageSize);

// The code text as the parser sees it. Everything at or after the first NUL reads as NUL:
// the caller does not clear the buffer, and the tail of an earlier, longer text must never
// turn into codes.
struct TextReader {
  const char* chars;
  std::size_t length;

  char at(std::size_t position) const { return position < length ? chars[position] : '\0'; }

  // A field is read from its own characters alone, so the type never takes in the address
  // digits and the address never takes in the separator. One that runs past the text reads
  // NULs there.
  template <std::size_t kFieldLength>
  unsigned long field(std::size_t position) const {
    if (position + kFieldLength <= length) return readCodeField<kFieldLength>(chars + position);
    return fieldPastTheEnd<kFieldLength>(position);
  }

  // Out of line, so that the copy it makes costs the lines inside the text nothing.
  template <std::size_t kFieldLength>
  [[gnu::noinline]] unsigned long fieldPastTheEnd(std::size_t position) const {
    char copy[kFieldLength];
    for (std::size_t i = 0; i < kFieldLength; ++i) {
      copy[i] = at(position + i);
    }
    return readCodeField<kFieldLength>(copy);
  }
};

struct CodeFields {
  std::uint32_t type;
  unsigned long rawAddress;
  std::uint32_t value;
};

// The three fields of the window at `lineStart`: decoded at once when the window lies inside
// the text and all its field characters are hex digits, each read on its own otherwise.
[[gnu::always_inline]] inline CodeFields readCodeFields(const TextReader& text,
                                                        std::size_t lineStart) {
  static_assert(kTypeOffset == 0 && kAddressOffset == 2 && kValueOffset == 9 &&
                kWindowLength == 13);
  if (lineStart + kWindowLength <= text.length) {
    CodeFields fields{};
    std::uint32_t address = 0;
    if (decodeCodeWindow(text.chars + lineStart, lineStart + 16 <= text.length, fields.type,
                         address, fields.value)) {
      fields.rawAddress = address;
      return fields;
    }
  }
  return {static_cast<std::uint32_t>(text.field<kTypeLength>(lineStart + kTypeOffset)),
          text.field<kAddressLength>(lineStart + kAddressOffset),
          static_cast<std::uint32_t>(text.field<kValueLength>(lineStart + kValueOffset))};
}

struct PendingRepeater {
  bool pending = false;
  std::uint32_t count = 0;
  std::uint32_t addressStep = 0;
  std::uint32_t valueStep = 0;
};

void addSaturating(std::uint32_t& total, std::uint32_t amount) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  total = amount > kMax - total ? kMax : total + amount;
}

// Stores the run (type, address + k*addressStep, value + k*valueStep), k = 0 .. runLength-1,
// and marks the blocks of the records stored.
// The address starts inside the image and never wraps (below 2^21 plus under 2^24 steps of
// at most 0xFF), so the records inside the image are exactly the first ones of the run;
// the rest is counted, not walked, as a chain of repeaters can produce millions.
void storeRun(CodeTable& table, ParseReport& report, std::uint32_t type, std::uint32_t address,
              std::uint32_t value, std::uint32_t addressStep, std::uint32_t valueStep,
              std::uint32_t runLength) {
  std::uint32_t insideImage = runLength;
  if (addressStep != 0) {
    const std::uint32_t stepsInside = (kAddressLimit - address + addressStep - 1) / addressStep;
    insideImage = std::min(runLength, stepsInside);
  }
  addSaturating(report.droppedOverAddressLimit, runLength - insideImage);

  const std::uint32_t room = static_cast<std::uint32_t>(kCodeTableCapacity) - table.count;
  const std::uint32_t stored = std::min(insideImage, room);
  for (std::uint32_t k = 0; k < stored; ++k) {
    const std::uint32_t recordAddress = address + k * addressStep;
    table.records[table.count++] = {type, recordAddress, value + k * valueStep};
    appState.dirtyBlockMap[recordAddress / kBlockSize] = 1;
  }
  addSaturating(report.droppedOverTableLimit, insideImage - stored);
}

[[gnu::always_inline]] inline void parseCodeLine(const TextReader& text, std::size_t lineStart,
                                                 PendingRepeater& repeater, CodeTable& table,
                                                 ParseReport& report, CodeWindowReading& reading) {
  const auto [type, rawAddress, value] = readCodeFields(text, lineStart);
  const std::uint32_t address =
      rawAddress >= kAddressLimit ? 0 : static_cast<std::uint32_t>(rawAddress);
  reading.type = type;
  reading.rawAddress = static_cast<std::uint32_t>(rawAddress);
  reading.value = value;
  reading.expanded = repeater.pending;

  // Most lines: no repeater waits and the line is none, so it yields its own record alone.
  if (!repeater.pending && type != kRepeaterType) {
    if (table.count == kCodeTableCapacity) {
      addSaturating(report.droppedOverTableLimit, 1);
      return;
    }
    table.records[table.count++] = {type, address, value};
    appState.dirtyBlockMap[address / kBlockSize] = 1;
    return;
  }

  PendingRepeater taken = repeater;
  repeater.pending = false;
  if (!taken.pending) {
    taken.count = 0;
  }

  // The line yields its own record and then `taken.count` copies, the first copy equal to it.
  const std::uint32_t produced = 1 + taken.count;
  const std::uint32_t lastValue =
      taken.count == 0 ? value : value + (taken.count - 1) * taken.valueStep;
  const std::uint32_t movedAddress = address + taken.count * taken.addressStep;

  // A repeater line's last record leaves the table as the next pending repeater. It is decided
  // by the line's own last record, stored or not, so it is held back before the limits apply.
  const bool becomesRepeater = type == kRepeaterType;
  const std::uint32_t toStore = becomesRepeater ? produced - 1 : produced;
  if (toStore > 0) {
    storeRun(table, report, type, address, value, 0, 0, 1);
    storeRun(table, report, type, address, value, taken.addressStep, taken.valueStep, toStore - 1);
  }
  reading.becameRepeater = becomesRepeater;
  if (becomesRepeater) {
    repeater.pending = true;
    repeater.count = movedAddress >> 8;
    repeater.addressStep = movedAddress & 0xFF;
    repeater.valueStep = lastValue;
  }
}

}  // namespace

std::size_t codeTextLength() {
  const void* terminator = std::memchr(appState.codeText, '\0', kCodeTextSize);
  return terminator == nullptr
             ? kCodeTextSize
             : static_cast<std::size_t>(static_cast<const char*>(terminator) - appState.codeText);
}

namespace {

// The parse, made once with an observer and once without, so that the parse for the table
// alone keeps none of the readings it would tell.
template <bool kObserved>
ParseReport parseWith(CodeWindowObserver* observer) {
  const TextReader text{appState.codeText, codeTextLength()};
  CodeTable& table = appState.codeTable;
  table.count = 0;
  ParseReport report{};
  PendingRepeater repeater;

  std::size_t position = 0;
  for (;;) {
    CodeWindowReading reading{};
    reading.position = position;
    reading.codeLine = text.at(position + kSeparatorOffset) == kSeparator;
    if constexpr (kObserved) {
      if (reading.codeLine) {
        const std::uint32_t countBefore = table.count;
        parseCodeLine(text, position, repeater, table, reading.leftOut, reading);
        reading.recordsStored = table.count - countBefore;
        addSaturating(report.droppedOverTableLimit, reading.leftOut.droppedOverTableLimit);
        addSaturating(report.droppedOverAddressLimit, reading.leftOut.droppedOverAddressLimit);
      }
      observer->window(reading);
    } else if (reading.codeLine) {
      // Nobody asks what each line lost: its losses go straight into the total, which the
      // saturating sums make the same.
      parseCodeLine(text, position, repeater, table, report, reading);
    }

    // The window is taken as it stands, line breaks included; the line ends at the first CR
    // or LF after it, and the character after that break is passed over whatever it is.
    // Past the text's length every character reads as NUL, which ends the text.
    position += kWindowLength;
    while (position < text.length) {
      const char c = text.chars[position++];
      if (c == '\r' || c == '\n') {
        ++position;
        break;
      }
    }
    if (position >= text.length) {
      break;
    }
  }

  return report;
}

}  // namespace

ParseReport parseCodeText(CodeWindowObserver* observer) {
  return observer != nullptr ? parseWith<true>(observer) : parseWith<false>(nullptr);
}
