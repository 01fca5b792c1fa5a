// Source cheats -> our cheats. Each source code is translated exactly into records of our
// interpreter, which runs a code once per CODE SET; a cheat with a code that cannot be made
// exactly so is switched off, its codes kept as written, with the reason.
#pragma once

#include "cheat_lists/cheat_list.h"
#include "cheat_lists/source_cheats.h"

// Which cheats are on: as the list says (a list without switches: none), all, or none. A
// cheat that cannot run is off whatever the choice.
enum class EnableChoice { Source, All, None };

// One cheat. DuckStation's own code types (90, 31/32, 81/82, A6-A8) are translated only for a
// cheat of a DuckStation list; in other lists they are unknown types.
Cheat translateCheat(const SourceCheat& source, CheatListFormat format, EnableChoice enable);

// Every cheat of the list; those with a left-out reason go to leftOut, in order.
CheatList translateCheatList(const SourceCheatList& source, EnableChoice enable);
