// FILE READ, FILE WRITE and CODE CLEAR: the code field to and from plain text files.
#pragma once

#include <cstdint>

#include "common/app_state.h"

// The file chooser's texts, exactly as the dialog receives them.
// Pairs of texts, each NUL-terminated; the literal's own NUL is the second one that ends the list.
inline constexpr char kCodeFileFilter[] =
    "CODE file {*.cod}\0*.cod\0TXT file {*.txt}\0*.txt\0ALL file {*.*}\0*.*\0";
inline constexpr char kCodeFileTitle[] = "Select cod or txt file";
inline constexpr char kCodeFileDefaultExtension[] = "cod or txt";
inline constexpr std::uint32_t kChooserStructSize = 76;  // OPENFILENAME_SIZE_VERSION_400A
inline constexpr std::uint32_t kChooserMaxFile = 260;

inline constexpr char kTextFileNotOpen[] = "FILE NOT OPEN";
inline constexpr char kTextOverwriteQuestion[] = "FILE OVERWRITE YES/NO?";
inline constexpr char kTextNoWrite[] = "FILE NOT OPEN \n NO WRITE";
inline constexpr char kTextWriteError[] = "FILE WRITE ERR";

// Runs the Open dialog over appState.fileName; true when the user chose a file.
bool chooseCodeFile(DialogHandle window, std::uint32_t flags);

// FILE READ: the chooser, then the chosen file's name into the file name field and its first
// 102,400 bytes (up to their first NUL as the field shows them) into the code field. A
// cancelled chooser changes nothing; a file that cannot be opened or read shows FILE NOT OPEN
// and leaves the code field as it was.
void readCodeFile(DialogHandle window);
// What FILE READ does once a file is chosen, for the file named at start (--open FILE): its
// name into the file name field, its bytes into the code field, FILE NOT OPEN when it cannot
// be read.
void openCodeFileAtStart(DialogHandle window, const char* path);
// FILE WRITE: the chooser, then the code field's text into the chosen file, after a YES to
// FILE OVERWRITE YES/NO? when the file exists (NO, or a cancelled chooser, writes nothing).
// FILE NOT OPEN / NO WRITE when the file cannot be created, FILE WRITE ERR when not every
// byte was written (the file may then hold part of the text).
void writeCodeFile(DialogHandle window);
// CODE CLEAR: the code field emptied; appState.fileText is cleared on the way.
void clearCodeText(DialogHandle window);
