// The program's entry and the dialog procedure every host delivers its messages to.
#pragma once

#include <cstdint>

#include "common/app_state.h"

// Window messages and ids the dialog procedure knows (the Windows values).
inline constexpr std::uint32_t kMsgInitDialog = 0x0110;  // WM_INITDIALOG
inline constexpr std::uint32_t kMsgCommand = 0x0111;     // WM_COMMAND
inline constexpr std::uint32_t kMsgTimer = 0x0113;       // WM_TIMER
inline constexpr std::uintptr_t kAutoRunTimerId = 1110;

#include <cstddef>

// The option that names a code file to load at start, ahead of the port argument.
inline constexpr char kOpenOption[] = "--open";

// Keeps the command-line text (everything after the program's name and any --open FILE, whole)
// and the file to open at start (nullptr: none), and runs the modal dialog "DIALOG1". Returns
// 0, whatever the dialog returned.
int programEntry(const char* commandLine, const char* fileToOpen = nullptr);

// Splits a leading "--open FILE" off a command-line text as Windows hands it over: FILE is the
// next word, or the text between double quotes (a file name with blanks). Copies FILE into
// file (cut to fileSize - 1 characters; empty when there is no option or no FILE after it) and
// returns the text after it and its blanks; without the option, returns commandLine itself.
const char* splitOpenOption(const char* commandLine, char* file, std::size_t fileSize);

// The dialog procedure: WM_INITDIALOG sets up the fields (and opens the file named at start)
// and checks the adapter; CODE SET and timer 1110 run CODE SET; the other buttons run their
// commands; IDCANCEL ends the dialog with 0. Returns 0 for every message, as a procedure does
// for what it leaves to the dialog manager; to WM_INITDIALOG that 0 also says not to set the
// default focus.
std::intptr_t mainDialogProc(DialogHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
