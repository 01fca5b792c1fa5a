// The translation table: per source code type, our records or the reason there are none; then
// the checks that the records of the whole cheat run as the source's codes would.
#include "cheat_lists/code_translation.h"

#include <cstdio>

namespace {

// Turns source cheats into cheats made of our own code lines, or into switched-off cheats that
// carry a reason. Each source code is first translated alone into records, a condition, nothing or
// a reason. The records of the cheat are then joined, with pending conditions put before each one,
// and the joined row is checked for what shows only between neighbours, such as a repeater and its
// target. The first reason found stops the translation, and from then on the cheat keeps its
// source text. The on/off choice is applied last, so it cannot switch on a cheat with a reason.
constexpr std::uint32_t kAddressLimit = 0x200000;  // 80000000-801FFFFF
constexpr std::uint32_t kRepeater = 0x50;
constexpr std::size_t kMostComparisonsInARow = 4;  // what one failed comparison can skip

struct Record {
  std::uint32_t type;
  std::uint32_t address;
  std::uint32_t value;
};

std::string hexByte(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

std::string codeLine(const Record& record) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%06X,%04X", static_cast<unsigned>(record.type),
                static_cast<unsigned>(record.address), static_cast<unsigned>(record.value));
  return text;
}

bool isComparison(std::uint32_t type) {
  return (type >= 0xD0 && type <= 0xD3) || (type >= 0xE0 && type <= 0xE3);
}

bool isByteWide(std::uint32_t type) {
  return (type >= 0x30 && type <= 0x32) || (type >= 0xE0 && type <= 0xE3);
}

// Range checks use the last byte touched: a byte write (30) at 1FFFFF still fits, while a 16-bit
// write (80) there ends at 200000 and is refused.
std::uint32_t lastByteOf(const Record& record) {
  return record.address + (isByteWide(record.type) ? 0 : 1);
}

// What one source code gives: records, a condition on the rest of the cheat, nothing, or the
// reason it cannot run.
struct Translated {
  std::vector<Record> records;
  std::optional<Record> condition;  // C0: a D0 before each following record
  bool waitDropped = false;         // C1
  std::string reason;
};

// Empty records with an empty reason are a valid result: the code gives nothing and the cheat goes
// on. The checks run in order, so the type is looked at only once the code is readable, is no end
// marker and has no '?' left.
Translated translateCode(const SourceCode& code, bool duckStationCodes) {
  Translated out;
  if (!code.readable) {
    out.reason = code.text.find('$') != std::string::npos ? "$ code" : "unreadable code";
    return out;
  }
  if (code.endMarker || (code.left == 0 && code.right == 0xFFFF)) return out;
  if (code.leftUnfilled != 0 || code.rightUnfilled != 0) {
    out.reason = "'?' left unfilled";
    return out;
  }
  const std::uint32_t type = code.left >> 24;
  const std::uint32_t address = code.left & 0xFFFFFF;
  const std::uint32_t value = code.right;
  const bool wideValue = code.rightDigits > 4;
  // The limit is tested on the source's value, not on ourValue: a complemented value is already
  // masked to 16 bits and would pass whatever the source held.
  const auto sixteenBit = [&](std::uint32_t ourType, std::uint32_t ourValue) {
    if (value > 0xFFFF) {
      out.reason = "value wider than 16 bits in code type " + hexByte(type);
    } else {
      out.records.push_back({ourType, address, ourValue});
    }
  };
  const auto eightBit = [&](std::uint32_t ourType, std::uint32_t ourValue) {
    if (value > 0xFF) {
      out.reason = "value wider than 8 bits in code type " + hexByte(type);
    } else {
      out.records.push_back({ourType, address, ourValue});
    }
  };

  if (type == 0x30 || type == 0x80 || type == kRepeater || isComparison(type)) {
    sixteenBit(type, value);
  } else if (type == 0xC0) {
    if (value > 0xFFFF) {
      out.reason = "value wider than 16 bits in code type C0";
    } else {
      out.condition = Record{0xD0, address, value};
    }
  } else if (type == 0xC1) {
    out.waitDropped = true;
  } else if (type >= 0xD4 && type <= 0xD7) {
    out.reason = "joker code " + hexByte(type);
  } else if (!duckStationCodes) {
    // The types above this branch are shared by all the formats, those below are read for
    // DuckStation lists alone. A type 31 in a PCSX list therefore ends here.
    out.reason = "code type " + hexByte(type);
  } else if (type == 0x90) {
    // One 32-bit write becomes two 16-bit ones, low half first in memory: the value 12345678 puts
    // 5678 at the address and 1234 two bytes on.
    out.records.push_back({0x80, address, value & 0xFFFF});
    out.records.push_back({0x80, address + 2, value >> 16});
  } else if (type == 0x31) {
    eightBit(0x32, value);
  } else if (type == 0x81) {
    sixteenBit(0x82, value);
  } else if (type == 0x32) {
    // The source names the bits to clear, our AND the bits to keep, hence the complement: 0F
    // becomes F0.
    eightBit(0x31, ~value & 0xFF);
  } else if (type == 0x82) {
    sixteenBit(0x81, ~value & 0xFFFF);
  } else if (type == 0xA6 || type == 0xA7) {
    // The digits written decide here, not the size of the number: 00000001 is a full value,
    // comparing with 0000 and writing 0001, while 0001 is refused.
    if (!wideValue) {
      out.reason = "code type " + hexByte(type) + " without its eight-digit value";
    } else {
      out.records.push_back({0xD0, address, value >> 16});
      out.records.push_back({0x80, address, value & 0xFFFF});
    }
  } else if (type == 0xA8) {
    if (value > 0xFFFF) {
      out.reason = "value wider than 16 bits in code type A8";
    } else {
      // The high byte is compared and the low byte written: 1263 gives an E0 with 12 and a 30 with
      // 63.
      out.records.push_back({0xE0, address, value >> 8});
      out.records.push_back({0x30, address, value & 0xFF});
    }
  } else {
    out.reason = "code type " + hexByte(type);
  }

  for (const Record& record : out.records) {
    // A repeater's address field holds a count and a step, not a place in memory, so checkRecords
    // tests it instead.
    if (record.type != kRepeater && lastByteOf(record) >= kAddressLimit) {
      out.reason = "address outside 80000000-801FFFFF";
    }
  }
  if (out.condition && out.condition->address + 1 >= kAddressLimit) {
    out.reason = "address outside 80000000-801FFFFF";
  }
  return out;
}

// The reason the records, run in a row by our interpreter, would not do what the source's
// codes do; "" when they would.
std::string checkRecords(const std::vector<Record>& records) {
  std::size_t comparisonsInARow = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    comparisonsInARow = isComparison(record.type) ? comparisonsInARow + 1 : 0;
    if (comparisonsInARow > kMostComparisonsInARow) return "more than four comparisons in a row";
    const bool last = i + 1 == records.size();
    if (isComparison(record.type) && last) return "a comparison with no code after it";
    if (record.type != kRepeater) continue;
    if (last) return "a repeater with no code after it";
    // A failed comparison would act on the repeater record and not on the writes it stands for, so
    // the pair is refused.
    if (i > 0 && isComparison(records[i - 1].type)) return "a comparison before a repeater";
    const Record& repeated = records[i + 1];
    if (repeated.type != 0x30 && repeated.type != 0x80) {
      return "a repeater before code type " + hexByte(repeated.type);
    }
    // The parser reads a repeater's address field as the count and the step; a field past
    // the end of memory reads as 0.
    if (record.address >= kAddressLimit) return "a repeater count over 1FFF";
    // The field 000804 means 8 writes, 4 bytes apart. Before an 80 at 1FFFF0 the last byte would
    // be 1FFFF1 + 7 * 4 = 20000D, which is refused; with a count of 4 it is 1FFFFD and fits.
    const std::uint32_t count = record.address >> 8;
    const std::uint32_t step = record.address & 0xFF;
    if (count == 0) return "a repeater of no writes";
    if (lastByteOf(repeated) + (count - 1) * step >= kAddressLimit) {
      return "a repeater reaching past 801FFFFF";
    }
  }
  return "";
}

}  // namespace

Cheat translateCheat(const SourceCheat& source, CheatListFormat format, EnableChoice enable) {
  Cheat cheat;
  cheat.name = source.name;
  cheat.group = source.group;
  cheat.reason = source.reason;
  const bool duckStationCodes = format == CheatListFormat::DuckStation;

  std::vector<Record> records;
  std::vector<Record> conditions;
  bool waitDropped = false;
  // A repeater repeats the one record after it; the source code there must give exactly one.
  bool afterRepeater = false;
  for (const SourceCode& code : source.codes) {
    // Covers a reason the reader already gave, and also ends this loop after the inner one below
    // has stopped with a reason.
    if (!cheat.reason.empty()) break;
    Translated translated = translateCode(code, duckStationCodes);
    cheat.reason = translated.reason;
    if (!cheat.reason.empty()) break;
    // Must stand before the records are added: a 90 gives two records, of which a repeater would
    // repeat just the first, and a C0 or C1 gives none.
    if (afterRepeater && translated.records.size() != 1) {
      cheat.reason = "a repeater before a code it cannot repeat";
      break;
    }
    waitDropped = waitDropped || translated.waitDropped;
    if (translated.condition) conditions.push_back(*translated.condition);
    for (const Record& record : translated.records) {
      if (!conditions.empty() && record.type == kRepeater) {
        cheat.reason = "a C0 condition before a repeater";
        break;
      }
      // A comparison guards just the record after it, so the conditions are put in again for each
      // one: a C0 and two writes become D0, write, D0, write. Several C0 codes pile up and count
      // towards the limit of comparisons in a row.
      records.insert(records.end(), conditions.begin(), conditions.end());
      records.push_back(record);
    }
    afterRepeater = !translated.records.empty() && translated.records.back().type == kRepeater;
  }
  if (cheat.reason.empty()) cheat.reason = checkRecords(records);
  if (waitDropped) cheat.name += " (wait dropped)";

  if (cheat.runnable()) {
    for (const Record& record : records) cheat.codeLines.push_back(codeLine(record));
  } else {
    // All the codes go back to source text, also those already translated, so a cheat never mixes
    // the two forms.
    for (const SourceCode& code : source.codes) cheat.codeLines.push_back(sourceCodeText(code));
  }
  switch (enable) {
    case EnableChoice::Source:
      cheat.enabled = source.enabled.value_or(false);
      break;
    case EnableChoice::All:
      cheat.enabled = true;
      break;
    case EnableChoice::None:
      cheat.enabled = false;
      break;
  }
  cheat.enabled = cheat.enabled && cheat.runnable();
  return cheat;
}

CheatList translateCheatList(const SourceCheatList& source, EnableChoice enable) {
  CheatList list;
  for (const SourceCheat& cheat : source.cheats) {
    if (!cheat.leftOutReason.empty()) {
      // Built just to have cheatLabel form the label from group and name.
      Cheat named{cheat.name, cheat.group, false, {}, cheat.leftOutReason};
      list.leftOut.push_back({cheatLabel(named), cheat.leftOutReason});
      continue;
    }
    list.cheats.push_back(translateCheat(cheat, source.format, enable));
  }
  return list;
}
