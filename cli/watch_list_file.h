// A watch list read from its file (or standard input) for a command: the messages name the
// command, the file and the bad line.
#pragma once

#include <optional>
#include <vector>

#include "memory_tools/watch_list.h"

// The list's entries; nullopt after a message "COMMAND: ...", with the exit status to end with
// in `status`. An empty list is refused: a command given a list means to use its entries.
std::optional<std::vector<WatchEntry>> loadWatchList(const char* command, const char* path,
                                                     int& status);
