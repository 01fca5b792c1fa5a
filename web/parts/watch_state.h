// The Watch part's list: watch-list entries as the page edits them, checked by the watch-list
// reader itself, the recent values of each for its plot, and the list's file text.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory_tools/watch_list.h"

class WatchState {
 public:
  // Values kept per entry for its plot.
  static constexpr std::size_t kValuesKept = 120;

  // Replaces the entries with the page's: [{"address", "size", "name", "frozen"}] (size as a
  // watch list writes it, "16s"; frozen null or a value). Each becomes a watch-list line and
  // the list is read as a file would be, so the page is told what a file's line would be told:
  // "entries[2]: SIZE '12' is not 8, 16 or 32 ...". False, the list unchanged, otherwise.
  bool replace(const nlohmann::json& entries, std::string& error);
  // Appends one entry, checked as one of replace's ("entry: ..." when it is wrong).
  bool add(const nlohmann::json& entry, std::string& error);
  // The entries of a watch-list file; false with "NAME:LINE: message", the list unchanged.
  bool open(std::string_view text, const std::string& fileName, std::string& error);
  // The list as a watch-list file (one line an entry, LF).
  std::string fileText() const;
  const std::vector<WatchEntry>& entries() const { return entries_; }
  const std::string& fileName() const { return fileName_; }
  // Counts from 1, one up with every change of the entries or their frozen values (replace,
  // add, open); a period's values leave it.
  std::uint64_t revision() const { return revision_; }

  // The values a period read and left, per entry of `used` (the entries the period ran with).
  void recordPeriod(const std::vector<WatchEntry>& used, const std::vector<std::uint32_t>& values);

  // {"name", "revision", "entries": [{"address", "size", "name", "frozen", "current", "hex",
  // "values"}]}.
  nlohmann::json toJson() const;

 private:
  // The watch-list line of one entry of the page's; false with the field that is wrong.
  static bool entryLine(const nlohmann::json& item, const std::string& where, std::string& line,
                        std::string& error);

  using Key = std::pair<std::uint32_t, unsigned>;  // address, bytes
  std::vector<WatchEntry> entries_;
  std::map<Key, std::deque<std::uint32_t>> values_;
  std::string fileName_ = "zekucode.watch";
  std::uint64_t revision_ = 1;
};
