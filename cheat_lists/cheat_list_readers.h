// Other tools' cheat lists -> source cheats: the encoding, the format and the four readers.
// Every reader takes any text: what it cannot make sense of is passed over or becomes an
// unreadable code, never an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cheat_lists/source_cheats.h"

// The list's bytes as UTF-8: a leading byte-order mark dropped, and bytes that are no
// well-formed UTF-8 read as Shift-JIS.
std::string cheatListText(std::string_view bytes);

// Which of the four formats the text is written in, told from its content; nothing for a text
// that is none of them.
std::optional<CheatListFormat> detectCheatListFormat(std::string_view text);

// Reads the text as a list of that format.
SourceCheatList readCheatList(std::string_view text, CheatListFormat format);

// The readers of each format, for readCheatList.
SourceCheatList readRetroArchList(std::string_view text);
SourceCheatList readDuckStationList(std::string_view text);
SourceCheatList readEpsxeList(std::string_view text);
SourceCheatList readPcsxList(std::string_view text);
