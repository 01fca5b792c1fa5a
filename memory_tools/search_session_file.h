// The session file of a code search: a saved file of our own kind whose payload holds the value
// type, the range, the candidates, the first and last scan of every block still in use and the
// steps undo can take back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "memory_tools/saved_file.h"
#include "memory_tools/search_session.h"

inline constexpr SavedFileMagic kSearchSessionMagic = {'Z', 'K', 'S', 'E', 'A', 'R', '\r', '\n'};
inline constexpr std::uint32_t kSearchSessionVersion = 1;

// The session as the file's payload (the envelope of saved_file.h goes around it); decoding it
// gives a session equal to this one.
std::vector<std::uint8_t> encodeSearchSession(const SearchSession& session);
// Nullopt, with the reason, for a payload that does not hold a whole, consistent session.
std::optional<SearchSession> decodeSearchSession(std::span<const std::uint8_t> payload,
                                                 std::string& error);

// Written to a new file and renamed over `path`. False, with a reason, when that fails or `path`
// names something other than a regular file.
bool saveSearchSession(const std::string& path, const SearchSession& session, std::string& error);
// Ok with the session, or why the file is not a session this version can use: a payload that
// passes the checksum but does not decode counts as damaged.
SavedFileCheck loadSearchSession(const std::string& path, std::optional<SearchSession>& session,
                                 std::string& error);
