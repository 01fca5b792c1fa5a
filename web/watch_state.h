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
  // The entries of a watch-list file; false with "NAME:LINE: message", the list unchanged.
  bool open(std::string_view text, const std::string& fileName, std::string& error);
  // The list as a watch-list file (one line an entry, LF).
  std::string fileText() const;
  const std::vector<WatchEntry>& entries() const { return entries_; }
  const std::string& fileName() const { return fileName_; }

  // The values a period read and left, per entry of `used` (the entries the period ran with).
  void recordPeriod(const std::vector<WatchEntry>& used, const std::vector<std::uint32_t>& values);

  // {"name", "entries": [{"address", "size", "name", "frozen", "current", "hex", "values"}]}.
  nlohmann::json toJson() const;

 private:
  using Key = std::pair<std::uint32_t, unsigned>;  // address, bytes
  std::vector<WatchEntry> entries_;
  std::map<Key, std::deque<std::uint32_t>> values_;
  std::string fileName_ = "zekucode.watch";
};
